#include "platform/tree_pipe_reader.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/deferred.hpp>
#include <asio/experimental/parallel_group.hpp>

namespace corvane::platform {

namespace {

// Which turned readable first, 0 the pipe or 1 the tree's end, and its wait's error.
asio::awaitable<std::tuple<std::size_t, asio::error_code>> first_readable(asio::posix::stream_descriptor& pipe,
                                                                          asio::posix::stream_descriptor& tree_end) {
    auto [order, pipe_error, tree_error] =
        co_await asio::experimental::make_parallel_group(
            pipe.async_wait(asio::posix::descriptor_base::wait_read, asio::experimental::deferred),
            tree_end.async_wait(asio::posix::descriptor_base::wait_read, asio::experimental::deferred))
            .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
    co_return std::tuple{order[0], order[0] == 0 ? pipe_error : tree_error};
}

}  // namespace

TreePipeReader::TreePipeReader(const asio::any_io_executor& executor, UniqueFd pipe, UniqueFd tree_end)
    : pipe_(executor, pipe.release()) {
    if (!tree_end) return;
    tree_end_.emplace(executor, tree_end.release());
    asio::error_code ignored;
    pipe_.non_blocking(true, ignored);
    if (ignored) tree_end_.reset();
}

asio::awaitable<std::tuple<asio::error_code, std::size_t>> TreePipeReader::read_some(asio::mutable_buffer buffer) {
    using asio::experimental::as_tuple;
    if (!tree_end_) co_return co_await pipe_.async_read_some(buffer, as_tuple(asio::use_awaitable));
    for (;;) {
        asio::error_code error;
        std::size_t count = pipe_.read_some(buffer, error);
        if (!error || error == asio::error::eof) {
            // Handed over through the executor, as an asynchronous read's completion is, so a
            // pipe that never runs dry still lets other work on this thread run; deferred, as
            // a continuation of this task, so that no other worker is woken for it.
            co_await asio::defer(pipe_.get_executor(), asio::use_awaitable);
            co_return std::tuple{error, count};
        }
        if (error == asio::error::interrupted) continue;
        if (error != asio::error::would_block && error != asio::error::try_again) co_return std::tuple{error, 0};
        // Empty after the tree's end: whoever still holds the write end is no part of it.
        if (tree_ended_) co_return std::tuple{asio::error_code(asio::error::eof), 0};
        // On the run time's several workers both waits could end, and the reading with them (the
        // descriptors go with their reader), while the thread that began the group still told
        // the waits that one had ended: a strand of its own lets that thread finish first.
        auto [first, wait_error] = co_await asio::co_spawn(asio::make_strand(pipe_.get_executor()),
                                                           first_readable(pipe_, *tree_end_), asio::use_awaitable);
        if (first == 0) {
            if (wait_error) co_return std::tuple{wait_error, 0};
        } else if (wait_error) {
            // The end can no longer be watched: the end of the stream alone ends the reading.
            tree_end_.reset();
            co_return co_await pipe_.async_read_some(buffer, as_tuple(asio::use_awaitable));
        } else {
            tree_ended_ = true;
        }
    }
}

}  // namespace corvane::platform
