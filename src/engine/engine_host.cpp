/*
 * Owns the engine slot and mirrors its id and writer under a plain mutex, so that an ender can
 * close the standard input without waiting for the asynchronous lock. store and take need that
 * lock; announce_ending must work without it.
 */
#include "engine/engine_host.hpp"

#include "platform/process_tree.hpp"

namespace corvane::engine {

void EngineHost::store(RunningEngine engine) {
    std::shared_ptr<StdinWriter> to_close;
    {
        std::lock_guard guard(current_mutex_);
        current_id_ = engine.id;
        current_stdin_ = engine.input;
        // An ender that announced itself earlier found no such engine to close, so its notice is
        // honoured here.
        if (enders_of_any_ > 0 || enders_of_id_.contains(engine.id)) to_close = engine.input;
    }
    slot_.emplace(std::move(engine));
    if (to_close) to_close->close();
}

std::optional<RunningEngine> EngineHost::take() {
    {
        std::lock_guard guard(current_mutex_);
        current_id_.clear();
        current_stdin_.reset();
    }
    std::optional<RunningEngine> engine;
    if (slot_) engine.emplace(std::move(*slot_));
    // A moved-from optional still holds a value; without the reset, running() would answer an
    // emptied record.
    slot_.reset();
    return engine;
}

std::string EngineHost::draw_engine_id() { return std::to_string(next_engine_id_.fetch_add(1)); }

EngineHost::EndingNotice EngineHost::announce_ending(std::optional<std::string> id) {
    std::shared_ptr<StdinWriter> to_close;
    {
        std::lock_guard guard(current_mutex_);
        if (id) enders_of_id_.insert(*id);
        else ++enders_of_any_;
        if (current_stdin_ && (!id || *id == current_id_)) to_close = current_stdin_;
    }
    if (to_close) to_close->close();
    return EndingNotice(this, std::move(id));
}

void EngineHost::EndingNotice::withdraw() {
    if (!host_) return;
    std::lock_guard guard(host_->current_mutex_);
    // Erases one entry by iterator; erasing by value would also drop the notices of other enders
    // waiting for the same id.
    if (id_) host_->enders_of_id_.erase(host_->enders_of_id_.find(*id_));
    else --host_->enders_of_any_;
    host_ = nullptr;
}

asio::awaitable<void> stop_engine(EngineHost& host) {
    auto notice = host.announce_ending();
    auto guard = co_await host.lock();
    notice.withdraw();
    if (auto engine = host.take()) co_await platform::kill_process_tree(engine->child);
}

}  // namespace corvane::engine
