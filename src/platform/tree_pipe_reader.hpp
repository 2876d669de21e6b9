// Reading a pipe that a process tree writes. The reading ends like the end of the stream
// once the tree has ended and the pipe holds nothing more, even when a process outside the
// tree (one that was handed the descriptor) still keeps the write end open. Each backend
// implements the contract below: tree_pipe_reader_posix.hpp, tree_pipe_reader_windows.hpp.
#pragma once

#include <asio.hpp>
#include <concepts>
#include <cstddef>
#include <tuple>

#include "platform/child_process.hpp"
#include "platform/pipe_stream.hpp"

namespace corvane::platform {

// What every backend's TreePipeReader answers. It is made of the pipe and the tree's end
// notice (ChildProcess::end_notice; an empty one when there is none, and then only the end
// of the stream ends the reading). read_some answers as a stream's async_read_some: the
// count read; asio::error::eof at the end; or the read error.
template <typename Reader>
concept TreePipeReaderContract = std::constructible_from<Reader, const asio::any_io_executor&, PipeEnd, EndNotice> &&
    requires(Reader reader, asio::mutable_buffer buffer) {
    { reader.read_some(buffer) } -> std::same_as<asio::awaitable<std::tuple<asio::error_code, std::size_t>>>;
};

}  // namespace corvane::platform

// The backend's TreePipeReader.
#ifdef CORVANE_PLATFORM_WINDOWS
#include "platform/windows/tree_pipe_reader_windows.hpp"
#else
#include "platform/posix/tree_pipe_reader_posix.hpp"
#endif
