// Pipe buffers larger than the system's default, where the system allows it. On Windows the
// host makes every pipe of a child itself, with the buffer it is to have (job_process.cpp),
// so there is nothing to enlarge afterwards.
#pragma once

#include <cstddef>

#include "platform/pipe_stream.hpp"

namespace corvane::platform {

// The largest pipe buffer an unprivileged process may ask for, read once; 0 when it cannot
// be read. POSIX: /proc/sys/fs/pipe-max-size; Windows: the buffer a child's pipe is made with.
std::size_t largest_pipe_buffer();

// Asks for a buffer of `bytes` for `pipe` (either end) and answers the size it has
// afterwards; a refusal (not a pipe, over the user's pipe allowance) keeps the old size,
// silently: a larger buffer only saves wake-ups, nothing depends on it. 0 for no pipe.
// Windows: the pipe's making fixed its buffer, which `bytes` cannot change.
std::size_t enlarge_pipe(NativePipe pipe, std::size_t bytes = largest_pipe_buffer());

}  // namespace corvane::platform
