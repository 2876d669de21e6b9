// The writer of an engine's standard input: one hand-over in flight at a time, written to
// the pipe in the background; its outcome is reported by the next use of the writer.
//
// Any thread may close it. That is what keeps an engine that has stopped reading from
// holding the engine lock for good: a hand-over waiting for the pipe gives up at once, so
// a stop or a replacing start can take the lock and end the engine.
#pragma once

#include <asio.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "platform/pipe_stream.hpp"

namespace corvane::engine {

// What a closed writer answers, and what a write to an engine that is gone answers.
inline constexpr std::string_view ENGINE_CLOSED_TEXT = "This engine connection has closed.";

class StdinWriter : public std::enable_shared_from_this<StdinWriter> {
public:
    // The most bytes one hand-over takes.
    static constexpr std::size_t MAX_HAND_OVER_BYTES = 2'097'152;
    // The pipe buffer asked for (where the system allows it): a large message then passes
    // in fewer rounds of filling and draining; more than the usual system maximum would
    // hold kernel memory per engine for little gain.
    static constexpr std::size_t PIPE_BUFFER_BYTES = 1'048'576;

    static std::shared_ptr<StdinWriter> create(const asio::any_io_executor& executor, platform::PipeEnd pipe);

    // Waits until the previous hand-over has reached the pipe. If that write failed, the
    // answer is its system error text and nothing is written (the writer is then usable
    // again). Otherwise copies `bytes` followed by `tail` (together at most
    // MAX_HAND_OVER_BYTES) and starts writing them without waiting. A closed writer answers
    // "This engine connection has closed.".
    asio::awaitable<Result<void>> hand_over(std::string_view bytes, std::string_view tail = {});

    // From any thread: closes the pipe, ends a waiting hand-over and refuses later ones.
    void close();

    StdinWriter(const asio::any_io_executor& executor, platform::PipeEnd pipe);

private:
    asio::awaitable<void> idle();
    void start_write();
    void finished(const asio::error_code& error);

    // The descriptor is touched only on this strand.
    asio::strand<asio::any_io_executor> strand_;
    platform::PipeStream pipe_;

    std::mutex mutex_;
    bool in_flight_ = false;
    bool closed_ = false;
    std::optional<std::string> failure_;  // of the last pipe write, until it is reported
    std::function<void()> waiter_;        // the hand-over waiting for the pipe write
    std::string buffer_;                  // the hand-over being written
};

}  // namespace corvane::engine
