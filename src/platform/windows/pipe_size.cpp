/*
 * Reports the one fixed size that child pipes are made with; nothing here resizes a pipe.
 */
#include "platform/pipe_size.hpp"

#include "platform/windows/job_process.hpp"

namespace corvane::platform {

std::size_t largest_pipe_buffer() { return CHILD_PIPE_BUFFER_BYTES; }

std::size_t enlarge_pipe(NativePipe pipe, std::size_t /*bytes*/) {
    // An empty or invalid handle gives 0.
    return pipe && pipe != INVALID_HANDLE_VALUE ? CHILD_PIPE_BUFFER_BYTES : 0;
}

}  // namespace corvane::platform
