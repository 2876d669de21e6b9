// The host state that owns the one running engine, under a first-come, first-served
// asynchronous lock that orders engine_start, engine_write, engine_stop and stop_engine.
#pragma once

#include <asio.hpp>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/stdin_writer.hpp"
#include "platform/async_lock.hpp"
#include "platform/child_process.hpp"

namespace corvane::engine {

inline constexpr std::string_view ENGINE_CLOSED_TEXT = "This engine connection has closed.";

struct RunningEngine {
    platform::ChildProcess child;  // ended on release
    std::string id;
    std::shared_ptr<StdinWriter> stdin;

    RunningEngine(platform::ChildProcess child, std::string id, std::shared_ptr<StdinWriter> stdin)
        : child(std::move(child)), id(std::move(id)), stdin(std::move(stdin)) {}
    RunningEngine(RunningEngine&&) = default;
    RunningEngine& operator=(RunningEngine&&) = delete;
    // Dropping the record closes the engine's standard input.
    ~RunningEngine() {
        if (stdin) stdin->close();
    }
};

class EngineHost {
public:
    asio::awaitable<platform::AsyncLock::Guard> lock() { return lock_.lock(); }

    // Only while holding the lock:
    RunningEngine* running() { return slot_ ? &*slot_ : nullptr; }
    void store(RunningEngine engine);
    std::optional<RunningEngine> take();

    // The next engine id: "1", "2", … for this host, never reused; drawn only for a
    // process that has started.
    std::string draw_engine_id();

    // Without the lock: closes the running engine's standard input (only when it is the
    // engine `id`, if given), so that an engine_write waiting on a pipe the engine no
    // longer reads gives the lock up. Called by whatever is about to end that engine.
    void abandon_input(std::optional<std::string_view> id = std::nullopt);

private:
    platform::AsyncLock lock_;
    std::optional<RunningEngine> slot_;
    std::atomic<std::uint64_t> next_engine_id_{1};

    // A copy of the slot's id and writer, readable without the lock.
    std::mutex current_mutex_;
    std::string current_id_;
    std::shared_ptr<StdinWriter> current_stdin_;
};

// Ends whatever engine runs (the client's exit, a restart): takes the lock, ends the
// engine's process tree and empties the slot. Never fails.
asio::awaitable<void> stop_engine(EngineHost& host);

}  // namespace corvane::engine
