// The host's end of a child's pipe, and the Asio stream that reads or writes it. Domain code
// names only these, so that each system's build picks its own kind of pipe: here a
// descriptor, made non-blocking by Asio and watched by its reactor.
#pragma once

#include <asio.hpp>

#include "platform/unique_fd.hpp"

namespace corvane::platform {

using PipeEnd = UniqueFd;
using PipeStream = asio::posix::stream_descriptor;

// The stream takes the end over; it closes it when it is closed or let go of.
inline PipeStream open_pipe_stream(const asio::any_io_executor& executor, PipeEnd end) {
    return PipeStream(executor, end.release());
}

}  // namespace corvane::platform
