// The host state that owns the one running engine, under a first-come, first-served
// asynchronous lock that orders engine_start, engine_write, engine_stop and stop_engine.
#pragma once

#include <asio.hpp>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "common/async_lock.hpp"
#include "engine/stdin_writer.hpp"
#include "platform/child_process.hpp"

namespace corvane::engine {

struct RunningEngine {
    platform::ChildProcess child;  // ended on release
    std::string id;
    std::shared_ptr<StdinWriter> input;  // the engine's standard input

    RunningEngine(platform::ChildProcess child, std::string id, std::shared_ptr<StdinWriter> input)
        : child(std::move(child)), id(std::move(id)), input(std::move(input)) {}
    RunningEngine(RunningEngine&&) = default;
    RunningEngine& operator=(RunningEngine&&) = delete;
    // Dropping the record closes the engine's standard input.
    ~RunningEngine() {
        if (input) input->close();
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

    // What an engine_write waiting on a pipe that its engine no longer reads must not do is
    // keep the lock from whatever comes to end that engine. So an ender announces itself
    // before it waits for the lock: the standard input of the engine it will end (`id`, or
    // any engine) is closed at once, and so is that of an engine stored while the notice
    // stands; the waiting write then gives up and releases the lock. The notice is
    // withdrawn once the lock is held, or when it is dropped.
    class EndingNotice {
    public:
        EndingNotice(EngineHost* host, std::optional<std::string> id) : host_(host), id_(std::move(id)) {}
        EndingNotice(EndingNotice&& other) noexcept
            : host_(std::exchange(other.host_, nullptr)), id_(std::move(other.id_)) {}
        EndingNotice& operator=(EndingNotice&&) = delete;
        ~EndingNotice() { withdraw(); }
        void withdraw();

    private:
        EngineHost* host_;
        std::optional<std::string> id_;
    };
    [[nodiscard]] EndingNotice announce_ending(std::optional<std::string> id = std::nullopt);

private:
    platform::AsyncLock lock_;
    std::optional<RunningEngine> slot_;
    std::atomic<std::uint64_t> next_engine_id_{1};

    // Readable without the lock: a copy of the slot's id and writer, and the enders waiting.
    std::mutex current_mutex_;
    std::string current_id_;
    std::shared_ptr<StdinWriter> current_stdin_;
    std::size_t enders_of_any_ = 0;
    std::multiset<std::string> enders_of_id_;
};

// Ends whatever engine runs (the client's exit, a restart): takes the lock, ends the
// engine's process tree and empties the slot. Never fails.
asio::awaitable<void> stop_engine(EngineHost& host);

}  // namespace corvane::engine
