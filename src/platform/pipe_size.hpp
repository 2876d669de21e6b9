// Pipe buffers larger than the system's default, where the system allows it.
#pragma once

#include <cstddef>

namespace corvane::platform {

// The largest pipe buffer an unprivileged process may ask for (/proc/sys/fs/pipe-max-size),
// read once; 0 when it cannot be read.
std::size_t largest_pipe_buffer();

// Asks for a buffer of `bytes` for the pipe `fd` (either end) and answers the size it has
// afterwards; a refusal (not a pipe, over the user's pipe allowance) keeps the old size,
// silently: a larger buffer only saves wake-ups, nothing depends on it. 0 for no pipe.
std::size_t enlarge_pipe(int fd, std::size_t bytes = largest_pipe_buffer());

}  // namespace corvane::platform
