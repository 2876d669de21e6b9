// The POSIX backend's tree pipe reader (platform/tree_pipe_reader.hpp, which alone includes
// this): it reads while it watches the tree's end notice, as a process outside the tree may
// hold the write end open after the tree has ended.
#pragma once

#include <asio.hpp>
#include <cstddef>
#include <optional>
#include <tuple>

#include "platform/unique_fd.hpp"

namespace corvane::platform {

class TreePipeReader {
public:
    // `tree_end` turns readable once the tree has ended (ChildProcess::end_notice); without
    // one, only the end of the stream ends the reading.
    TreePipeReader(const asio::any_io_executor& executor, UniqueFd pipe, UniqueFd tree_end);

    // As the descriptor's async_read_some: the count read; asio::error::eof at the end; or
    // the read error. Interrupted reads are repeated.
    asio::awaitable<std::tuple<asio::error_code, std::size_t>> read_some(asio::mutable_buffer buffer);

private:
    asio::posix::stream_descriptor pipe_;
    std::optional<asio::posix::stream_descriptor> tree_end_;
    bool tree_ended_ = false;
};

static_assert(TreePipeReaderContract<TreePipeReader>);

}  // namespace corvane::platform
