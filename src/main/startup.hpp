// The pieces of start-up and shutdown that main assembles.
#pragma once

#include <optional>

#include "command/host.hpp"
#include "context/app_context.hpp"
#include "platform/runtime.hpp"
#include "shell/web_app.hpp"

namespace corvane::desktop {

// Removes WebKit's remote inspector switches (WEBKIT_INSPECTOR_SERVER,
// WEBKIT_INSPECTOR_HTTP_SERVER and the rest of that family) from the environment, so that no
// process can drive the page through an inspector socket. Call before any thread starts.
void clear_remote_control_switches();

// Process-wide settings made before anything else runs (signals, own executable path).
void prepare_process();

// Registers the host's state with the shell, once each.
void register_state(shell::WebApp& app);

// Every start-up failure ends the process with this code and one line on standard error.
inline constexpr int startup_failure_code = 101;

// Builds the context on a named thread with an 8 MiB stack and waits for it; a failure
// (no thread, or an exception while building) ends the process.
context::ApplicationContext build_context_on_large_stack(const context::AssetProvider& assets);

// Creates the async run time's threads; a failure ends the process.
void start_runtime(std::optional<platform::Runtime>& runtime);

Result<void> setup_tray(command::Host& host);
bool on_window_event(command::Host& host, shell::WindowEvent event);
void on_run_event(command::Host& host, shell::RunEvent event);
// The page's web process ended: the engine it drove is stopped, then the page comes back.
void on_page_lost(command::Host& host, std::function<void()> reload);

// The web view's storage folders: under the XDG data and cache folders (a relative value
// counts as unset), in a folder named after the application.
void place_web_storage(shell::WebAppConfig& config);

std::function<asio::awaitable<Result<void>>(std::string)> default_browser_launcher();

}  // namespace corvane::desktop
