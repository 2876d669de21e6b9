// The Windows backend's tree pipe reader (platform/tree_pipe_reader.hpp, which alone includes
// this). Every writer of a child's pipe is a process of its job (the host keeps no copy of a
// child's end, and its children inherit only their own), so the end of the tree is the end
// of the stream: the reading ends there by itself, and the end notice is taken only as the
// contract has it.
#pragma once

#include <asio.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <cstddef>
#include <tuple>

#include "platform/child_process.hpp"
#include "platform/pipe_stream.hpp"

namespace corvane::platform {

class TreePipeReader {
public:
    TreePipeReader(const asio::any_io_executor& executor, PipeEnd pipe, EndNotice /*tree_end*/)
        : pipe_(open_pipe_stream(executor, std::move(pipe))) {}

    // The count read; asio::error::eof at the end; or the read error.
    asio::awaitable<std::tuple<asio::error_code, std::size_t>> read_some(asio::mutable_buffer buffer) {
        co_return co_await pipe_.async_read_some(buffer, asio::experimental::as_tuple(asio::use_awaitable));
    }

private:
    PipeStream pipe_;
};

static_assert(TreePipeReaderContract<TreePipeReader>);

}  // namespace corvane::platform
