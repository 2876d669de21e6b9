// Pipe buffers on Windows: the host makes every pipe of a child itself, with the buffer it
// is to have (see job_process.cpp), so there is nothing to enlarge afterwards.
#pragma once

#include <windows.h>

#include <cstddef>

namespace corvane::platform {

// The buffer every pipe of a child is made with.
inline constexpr std::size_t CHILD_PIPE_BUFFER_BYTES = 64 * 1024;

inline std::size_t largest_pipe_buffer() { return CHILD_PIPE_BUFFER_BYTES; }

// The pipe's buffer, which its making fixed; `bytes` cannot change it. 0 for no pipe.
inline std::size_t enlarge_pipe(HANDLE pipe, std::size_t /*bytes*/ = 0) {
    return pipe && pipe != INVALID_HANDLE_VALUE ? CHILD_PIPE_BUFFER_BYTES : 0;
}

}  // namespace corvane::platform
