/*
 * Ends one engine by its id. The announcement closes that engine's input first, which frees the
 * lock from a stuck write; the id is compared again under the lock, because another engine may
 * have taken the slot meanwhile.
 */
#include "command/command_args.hpp"
#include "engine/engine_commands.hpp"
#include "platform/process_tree.hpp"

namespace corvane::engine {

asio::awaitable<void> engine_stop(EngineHost& engines, std::string_view engine_id) {
    auto notice = engines.announce_ending(std::string(engine_id));
    auto guard = co_await engines.lock();
    notice.withdraw();
    RunningEngine* engine = engines.running();
    if (!engine || engine->id != engine_id) co_return;
    // `engine` points into the slot that take empties, so only `stopped` is used from here.
    auto stopped = engines.take();
    co_await platform::kill_process_tree(stopped->child);
}

asio::awaitable<Result<Json>> engine_stop_command(command::Host& host, command::Invocation& call) {
    auto engine_id = command::read_text(call, "engineId");
    if (!engine_id) co_return engine_id.failure();
    co_await engine_stop(host.app.states().get<EngineHost>(), *engine_id);
    co_return Json(nullptr);
}

}  // namespace corvane::engine
