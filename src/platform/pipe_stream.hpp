// The host's end of a child's pipe, and the Asio stream that reads or writes it. Domain code
// names only these, so that each backend has its own kind of pipe: a descriptor
// (pipe_stream_posix.hpp) or a named pipe's handle (pipe_stream_windows.hpp).
#pragma once

#include <asio.hpp>
#include <concepts>
#include <cstddef>

namespace corvane::platform {

// What each backend's pipe types answer. `End`, the host's end of a pipe: owned, moved
// around, empty when there is none; get() and release() give the system's own pipe
// (`Native`). `Stream`, the Asio stream made of an end, which it takes over.
template <typename End, typename Stream, typename Native>
concept PipeContract = std::movable<End> && std::default_initializable<End> && !std::copyable<End> &&
                       std::movable<Stream> && std::constructible_from<Stream, const asio::any_io_executor&, Native> &&
                       requires(End end, const End& held, Stream& stream, asio::mutable_buffer into,
                                asio::const_buffer from, asio::error_code& error) {
    static_cast<bool>(held);
    { held.get() } -> std::same_as<Native>;
    { end.release() } -> std::same_as<Native>;
    { stream.read_some(into, error) } -> std::same_as<std::size_t>;
    { stream.write_some(from, error) } -> std::same_as<std::size_t>;
};

}  // namespace corvane::platform

// CMake's CORVANE_PLATFORM_BACKEND defines the one backend's name; every facility's header
// includes this one, so this checks them all.
#if defined(CORVANE_PLATFORM_WINDOWS) == defined(CORVANE_PLATFORM_POSIX)
#error "One platform backend: CMake's CORVANE_PLATFORM_BACKEND defines it"
#endif

// The backend's PipeEnd, PipeStream and NativePipe.
#ifdef CORVANE_PLATFORM_WINDOWS
#include "platform/windows/pipe_stream_windows.hpp"
#else
#include "platform/posix/pipe_stream_posix.hpp"
#endif

namespace corvane::platform {

// The stream takes the end over; it closes it when it is closed or let go of.
inline PipeStream open_pipe_stream(const asio::any_io_executor& executor, PipeEnd end) {
    return PipeStream(executor, end.release());
}

}  // namespace corvane::platform
