// The Windows backend's pipe (platform/pipe_stream.hpp, which alone includes this): the host's
// end of a named pipe opened for overlapped use, which Asio drives through its completion
// port (anonymous pipes cannot be: their reads and writes always block).
#pragma once

#include <asio.hpp>

#include <cstddef>
#include <utility>

#include "platform/windows/job_process.hpp"

namespace corvane::platform {

using NativePipe = HANDLE;
using PipeEnd = UniqueHandle;

// A Windows pipe whose writer has gone answers reads with "broken pipe"; callers, like those
// of a POSIX pipe, expect the end of the stream, so reads answer that as asio::error::eof.
class PipeStream : public asio::windows::stream_handle {
    using Handle = asio::windows::stream_handle;

public:
    using Handle::Handle;

    template <typename Buffers, typename Token>
    auto async_read_some(const Buffers& buffers, Token&& token) {
        return asio::async_initiate<Token, void(asio::error_code, std::size_t)>(
            [this](auto handler, const Buffers& buffers) {
                auto executor = asio::get_associated_executor(handler, get_executor());
                // The caller's cancellation slot goes with the read, so a cancelled read ends
                // (a time-out, a group whose other part failed) instead of waiting for data.
                auto slot = asio::get_associated_cancellation_slot(handler);
                Handle::async_read_some(
                    buffers,
                    asio::bind_cancellation_slot(
                        slot, asio::bind_executor(executor, [handler = std::move(handler)](asio::error_code error,
                                                                                           std::size_t count) mutable {
                            std::move(handler)(end_of_stream(error), count);
                        })));
            },
            token, buffers);
    }

    template <typename Buffers>
    std::size_t read_some(const Buffers& buffers, asio::error_code& error) {
        const std::size_t count = Handle::read_some(buffers, error);
        error = end_of_stream(error);
        return count;
    }

private:
    static asio::error_code end_of_stream(asio::error_code error) {
        return error == asio::error::broken_pipe ? asio::error_code(asio::error::eof) : error;
    }
};

static_assert(PipeContract<PipeEnd, PipeStream, NativePipe>);

}  // namespace corvane::platform
