// The pieces of start-up and shutdown that main assembles.
#pragma once

#include <optional>

#include "context/app_context.hpp"
#include "command/host.hpp"
#include "platform/runtime.hpp"
#include "shell/web_app.hpp"

namespace corvane::host {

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

std::function<Result<void>(const std::string&)> default_browser_launcher();
// Starts a new instance of this program (resolved at start-up) in a session of its own.
void relaunch_self();

}  // namespace corvane::host
