// Reads a child's output through its pipe stream on the stream's executor, in the
// background, until the stream ends or fails.
#pragma once

#include <asio.hpp>
#include <asio/experimental/as_tuple.hpp>

#include <string>

#include "platform/pipe_stream.hpp"

namespace corvane::testing {

// `received` gathers the bytes; `ending` gets what ended the reading (eof at the end).
inline void read_in_background(platform::PipeStream& output, std::string& received, asio::error_code& ending) {
    asio::co_spawn(
        output.get_executor(),
        [&]() -> asio::awaitable<void> {
            char buffer[8192];
            for (;;) {
                auto [error, count] = co_await output.async_read_some(
                    asio::buffer(buffer), asio::experimental::as_tuple(asio::use_awaitable));
                received.append(buffer, count);
                if (error) {
                    ending = error;
                    co_return;
                }
            }
        },
        asio::detached);
}

}  // namespace corvane::testing
