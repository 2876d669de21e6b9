#include "engine/engine_host.hpp"

#include "platform/process_tree.hpp"

namespace corvane::engine {

void EngineHost::store(RunningEngine engine) {
    {
        std::lock_guard guard(current_mutex_);
        current_id_ = engine.id;
        current_stdin_ = engine.stdin;
    }
    slot_.emplace(std::move(engine));
}

std::optional<RunningEngine> EngineHost::take() {
    {
        std::lock_guard guard(current_mutex_);
        current_id_.clear();
        current_stdin_.reset();
    }
    std::optional<RunningEngine> engine;
    if (slot_) engine.emplace(std::move(*slot_));
    slot_.reset();
    return engine;
}

std::string EngineHost::draw_engine_id() { return std::to_string(next_engine_id_.fetch_add(1)); }

void EngineHost::abandon_input(std::optional<std::string_view> id) {
    std::shared_ptr<StdinWriter> writer;
    {
        std::lock_guard guard(current_mutex_);
        if (!current_stdin_ || (id && *id != current_id_)) return;
        writer = current_stdin_;
    }
    writer->close();
}

asio::awaitable<void> stop_engine(EngineHost& host) {
    host.abandon_input();
    auto guard = co_await host.lock();
    if (auto engine = host.take()) co_await platform::kill_process_tree(engine->child);
}

}  // namespace corvane::engine
