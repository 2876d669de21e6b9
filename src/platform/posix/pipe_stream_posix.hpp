// The POSIX backend's pipe (platform/pipe_stream.hpp, which alone includes this): a
// descriptor, made non-blocking by Asio and watched by its reactor.
#pragma once

#include <asio.hpp>

#include "platform/unique_fd.hpp"

namespace corvane::platform {

using NativePipe = int;
using PipeEnd = UniqueFd;
using PipeStream = asio::posix::stream_descriptor;

static_assert(PipeContract<PipeEnd, PipeStream, NativePipe>);

}  // namespace corvane::platform
