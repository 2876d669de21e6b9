// Hooks the shell calls on the event-loop thread: state registration, the set-up hook,
// the window-event handler and the run-event handler.
#include "main/startup.hpp"

#include "companion/companion_state.hpp"
#include "companion/tray_menu.hpp"
#include "engine/engine_host.hpp"
#include "main/clipboard_write.hpp"
#include "main/close_policy.hpp"
#include "main/preferences.hpp"
#include "platform/app_folders.hpp"
#include "platform/child_registry.hpp"
#include "platform/environment.hpp"
#include "platform/process_tree.hpp"

namespace corvane::desktop {

void register_state(shell::WebApp& app) {
    app.states().manage<engine::EngineHost>();
    app.states().manage<companion::Companion>();
    app.states().manage<ClipboardGather>();
}

Result<void> setup_tray(command::Host& host) { return companion::setup_tray(host.app); }

bool on_window_event(command::Host& host, shell::WindowEvent event) {
    if (event != shell::WindowEvent::close_requested) return false;
    const bool tray_available = host.app.states().get<companion::Companion>().tray_available.load();
    return hide_instead_of_close(
        tray_available, [] { return load_preferences(); }, host.app.main_window());
}

void on_run_event(command::Host& host, shell::RunEvent event) {
    // Only the final exit matters: no engine may outlive the client, not even across a
    // restart, so the event-loop thread waits here until the engine's tree is gone, and
    // then until every other tree that ends with the client is (probes, release checks,
    // updates). Every wait is bounded: a tree cannot hold the exit.
    if (event != shell::RunEvent::exit) return;
    host.runtime.block_on(engine::stop_engine(host.app.states().get<engine::EngineHost>()));
    platform::children::end_trees_of_host(platform::GUARD_ANSWER_LIMIT);
}

void on_page_lost(command::Host& host, std::function<void()> reload) {
    // The new page starts with no engine: the one the old page drove has nobody to answer it.
    auto& engines = host.app.states().get<engine::EngineHost>();
    asio::co_spawn(
        host.runtime.io(),
        [&engines, reload = std::move(reload)]() -> asio::awaitable<void> {
            co_await engine::stop_engine(engines);
            reload();
        },
        asio::detached);
}

void place_web_storage(shell::WebAppConfig& config) {
    const auto env = platform::Environment::from_process();
    auto folder = [&](const char* variable, const char* fallback) {
        auto base = platform::xdg_base_folder(env, variable, fallback);
        // Without a home folder WebKit's own default is used.
        return base ? (*base / config.identifier / "webview").string() : std::string();
    };
    config.data_folder = folder("XDG_DATA_HOME", ".local/share");
    config.cache_folder = folder("XDG_CACHE_HOME", ".cache");
}

}  // namespace corvane::desktop
