// Recording stand-ins for the shell, so host commands run headless in tests.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "command/app_handle.hpp"
#include "command/command.hpp"
#include "command/host.hpp"
#include "main/dispatcher.hpp"

namespace corvane::testing {

using command::Json;

// The outcome of one call: a value or an error text.
struct Answer {
    // Picks the meaningful field: a resolved call carries `value`, a rejected one carries `error`
    // with a null value.
    bool ok = false;
    command::Json value;
    std::string error;
};

// Keeps the first settlement as the answer and counts them all, so a test can tell a command that
// answers twice from one that answers once.
class RecordingResponder final : public command::Responder {
public:
    void resolve(const command::Json& value) override { settle({true, value, {}}); }
    void reject(const std::string& text) override { settle({false, nullptr, text}); }

    // Waits for the answer; nullopt when none came within the limit (a test failure, never timing).
    std::optional<Answer> wait(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex_);
        // The predicate is checked before blocking, so an answer that came before this call is
        // returned at once.
        if (!cv_.wait_for(lock, limit, [&] { return answer_.has_value(); })) return std::nullopt;
        return answer_;
    }
    int answers() {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    void settle(Answer answer) {
        std::lock_guard lock(mutex_);
        ++count_;
        // A resolve followed by a reject leaves the resolved answer in place while the count
        // reaches 2.
        if (!answer_) answer_ = std::move(answer);
        cv_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    std::optional<Answer> answer_;
    int count_ = 0;
};

// One mutex guards the messages, both flags and the queued callbacks. Holding does not stop send,
// which records as long as the channel is open; it only changes what ready and notify_when_ready
// do.
class RecordingChannel final : public command::Channel {
public:
    Result<void> send(std::string json_text) override {
        std::lock_guard lock(mutex_);
        if (closed_) return fail("The page that owned this channel has gone.");
        messages_.push_back(std::move(json_text));
        cv_.notify_all();
        return {};
    }
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    // While held, the channel says the page lags behind; release lets waiting senders on.
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        std::vector<std::function<void()>> resumed;
        {
            std::lock_guard lock(mutex_);
            held_ = false;
            // Emptying the queue under the lock makes each callback run once; one that registers
            // again during the loop below goes into a fresh list.
            resumed.swap(resume_);
        }
        // Runs unlocked, since a callback that calls send or ready takes the same non-recursive
        // mutex and would deadlock.
        for (auto& resume : resumed) resume();
    }
    bool ready() override {
        std::lock_guard lock(mutex_);
        return !held_;
    }
    void notify_when_ready(std::function<void()> resume) override {
        {
            std::lock_guard lock(mutex_);
            // The flag is tested and the callback queued under one lock, so a release cannot slip
            // in between and leave the callback stranded.
            if (held_) return resume_.push_back(std::move(resume));
        }
        resume();
    }
    std::vector<std::string> messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    // Waits until a message satisfies `done` (given all messages so far).
    bool wait_until(const std::function<bool(const std::vector<std::string>&)>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        // `done` runs with the mutex held, so it must judge the list it is given and not call back
        // into this channel. Only send wakes the wait; close does not.
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, limit, [&] { return done(messages_); });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> messages_;
    bool closed_ = false;
    bool held_ = false;
    std::vector<std::function<void()>> resume_;
};

// A page whose channel arguments are `{"__corvaneChannel": n}`; each n maps to one recording channel.
class RecordingPage final : public command::Page {
public:
    Result<std::shared_ptr<command::Channel>> channel(const command::Json& argument) override {
        if (!argument.is_object() || !argument.contains("__corvaneChannel") ||
            !argument["__corvaneChannel"].is_number_unsigned()) {
            return fail("expected a channel");
        }
        std::lock_guard lock(mutex_);
        // The page side and the test side share the slot, and whichever asks first creates it, so
        // a test may hold or close channel 1 before the command receives it.
        auto& slot = channels_[argument["__corvaneChannel"].get<std::uint64_t>()];
        if (!slot) slot = std::make_shared<RecordingChannel>();
        return std::shared_ptr<command::Channel>(slot);
    }
    std::shared_ptr<RecordingChannel> recorded(std::uint64_t id) {
        std::lock_guard lock(mutex_);
        auto& slot = channels_[id];
        if (!slot) slot = std::make_shared<RecordingChannel>();
        return slot;
    }

private:
    std::mutex mutex_;
    std::map<std::uint64_t, std::shared_ptr<RecordingChannel>> channels_;
};

class RecordingApp final : public command::AppHandle {
public:
    struct Emitted {
        std::string event;
        command::Json payload;
    };
    command::StateRegistry& states() override { return states_; }
    void emit(const std::string& event, const command::Json& payload) override {
        std::lock_guard lock(mutex_);
        emitted.push_back({event, payload});
    }
    void exit(int code) override {
        std::lock_guard lock(mutex_);
        exit_codes.push_back(code);
    }
    void request_restart() override { ++restarts; }
    // Runs inline on the calling thread, so `fn` has finished on return, and a lock held by the
    // caller is still held while it runs.
    void run_on_main(std::function<void()> fn) override { fn(); }
    command::Window* main_window() override { return window; }
    Result<void> set_clipboard_text(std::string text) override {
        if (clipboard_failure) return fail(*clipboard_failure);
        clipboard = std::move(text);
        return {};
    }

    std::vector<Emitted> emitted;
    std::vector<int> exit_codes;
    std::atomic<int> restarts = 0;  // polled by tests while a worker requests
    command::Window* window = nullptr;
    // Empty until the first successful write, which sets it apart from a written empty text.
    std::optional<std::string> clipboard;
    std::optional<std::string> clipboard_failure;  // set: the clipboard refuses with this text

private:
    // Orders emit and exit calls from different threads. Reading the public vectors does not take
    // it, so read them once no worker can still add to them.
    std::mutex mutex_;
    command::StateRegistry states_;
};

// One call through the real dispatcher, answered (or not) by the recording responder.
struct Call {
    // Shared with the invocation, so an answer that comes after invoke has returned still has a
    // place to land.
    std::shared_ptr<RecordingResponder> responder = std::make_shared<RecordingResponder>();
    bool handled = false;
};

inline Call invoke(command::Host& host, const std::string& command, command::Json args,
                   std::shared_ptr<command::Page> page = std::make_shared<RecordingPage>()) {
    Call call;
    command::Invocation invocation{command, std::move(args), call.responder, std::move(page)};
    call.handled = desktop::invoke_handler(host, std::move(invocation));
    return call;
}

// invoke, then wait for the answer.
inline Answer call(command::Host& host, const std::string& command, command::Json args,
                   std::shared_ptr<command::Page> page = std::make_shared<RecordingPage>()) {
    auto pending = invoke(host, command, std::move(args), std::move(page));
    // Returns without waiting, since a command that was not handled would otherwise sit out the
    // 30-second limit.
    if (!pending.handled) return {false, nullptr, "Command " + command + " not found"};
    auto answer = pending.responder->wait();
    return answer ? *answer : Answer{false, nullptr, "<no answer>"};
}

}  // namespace corvane::testing
