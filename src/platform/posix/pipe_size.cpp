/*
 * Reads the system's limit for pipe buffers and grows single pipes, reporting the size in effect.
 */
#include "platform/pipe_size.hpp"

#include <fcntl.h>

#include <climits>
#include <fstream>
#include <utility>

namespace corvane::platform {

std::size_t largest_pipe_buffer() {
    static const std::size_t largest = [] {
        std::size_t bytes = 0;
        // An unreadable file leaves zero, kept for later calls too.
        std::ifstream("/proc/sys/fs/pipe-max-size") >> bytes;
        return bytes;
    }();
    return largest;
}

std::size_t enlarge_pipe(NativePipe fd, std::size_t bytes) {
    int current = ::fcntl(fd, F_GETPIPE_SZ);
    if (current < 0) return 0;
    // Never shrinks a pipe; a refused request falls through to the current size.
    if (std::cmp_greater(bytes, current) && std::cmp_less_equal(bytes, INT_MAX)) {
        int enlarged = ::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(bytes));
        if (enlarged > 0) return static_cast<std::size_t>(enlarged);
    }
    return static_cast<std::size_t>(current);
}

}  // namespace corvane::platform
