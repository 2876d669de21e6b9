#include "engine/output_relay.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <optional>

#include "engine/engine_event.hpp"
#include "engine/line_splitter.hpp"
#include "engine/line_utf8.hpp"
#include "platform/os_error.hpp"
#include "platform/tree_pipe_reader.hpp"

namespace corvane::engine {

namespace {

// Why the line reading ended: the end of the stream, the consumer refused a line, or a
// failure with its text.
struct ReadingEnd {
    enum class Cause { end_of_stream, refused, failed } cause;
    std::string text;
};

// Resumes once the page has taken enough of the events sent: while it lags behind, the
// pipe is not read, so a flooding engine blocks on its own writes instead of filling the
// host's memory. For a channel that is not ready: asking ready() first costs no suspension.
asio::awaitable<void> until_page_keeps_up(command::Channel& events) {
    co_await asio::async_initiate<const asio::use_awaitable_t<>, void()>(
        [&events](auto handler) {
            auto executor = asio::get_associated_executor(handler);
            // std::function needs a copyable target; the handler is move-only.
            auto shared = std::make_shared<decltype(handler)>(std::move(handler));
            events.notify_when_ready([shared, executor] { asio::post(executor, std::move(*shared)); });
        },
        asio::use_awaitable);
}

// Reads `pipe` through one RELAY_READ_BYTES buffer and hands each UTF-8 line to `on_line`
// (which answers whether to go on). The stream also ends once the engine's tree has ended
// and the pipe is empty.
template <class OnLine>
asio::awaitable<ReadingEnd> read_lines(platform::PipeEnd pipe, platform::EndNotice tree_end, command::Channel& events,
                                       OnLine on_line) {
    platform::TreePipeReader stream(co_await asio::this_coro::executor, std::move(pipe), std::move(tree_end));
    LineSplitter splitter;
    std::optional<ReadingEnd> end;
    auto deliver = [&](std::string_view line) {
        if (auto failure = utf8_failure(line)) {
            end = ReadingEnd{ReadingEnd::Cause::failed, std::move(*failure)};
            return false;
        }
        if (!on_line(line)) {
            end = ReadingEnd{ReadingEnd::Cause::refused, {}};
            return false;
        }
        return true;
    };
    char buffer[RELAY_READ_BYTES];
    for (;;) {
        if (!events.ready()) co_await until_page_keeps_up(events);
        // Interrupted reads are repeated inside the descriptor.
        auto [error, count] = co_await stream.read_some(asio::buffer(buffer));
        if (count > 0 && !splitter.feed(std::string_view(buffer, count), deliver)) co_return std::move(*end);
        if (error == asio::error::eof) {
            if (auto last = splitter.finish(); last && !deliver(*last)) co_return std::move(*end);
            co_return ReadingEnd{ReadingEnd::Cause::end_of_stream, {}};
        }
        if (error) co_return ReadingEnd{ReadingEnd::Cause::failed, platform::os_error_text(error.value())};
    }
}

}  // namespace

asio::awaitable<void> read_engine_stdout(std::string engine_id, platform::PipeEnd pipe,
                                         std::shared_ptr<command::Channel> events, platform::EndNotice tree_end) {
    const EngineEventWriter lines(engine_id, "stdout");
    auto end = co_await read_lines(std::move(pipe), std::move(tree_end), *events,
                                   [&](std::string_view line) { return lines.send(*events, line).ok(); });
    if (end.cause == ReadingEnd::Cause::failed) (void)send_engine_event(*events, {engine_id, "stderr", end.text});
    (void)send_engine_event(*events, {engine_id, "exit", ENGINE_DISCONNECTED_TEXT});
}

asio::awaitable<void> read_engine_stderr(std::string engine_id, platform::PipeEnd pipe,
                                         std::shared_ptr<command::Channel> events, platform::EndNotice tree_end) {
    const EngineEventWriter lines(engine_id, "stderr");
    (void)co_await read_lines(std::move(pipe), std::move(tree_end), *events,
                              [&](std::string_view line) { return lines.send(*events, line).ok(); });
}

}  // namespace corvane::engine
