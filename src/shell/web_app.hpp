// Our application shell on GTK 3 and WebKitGTK: one native window with a web view that
// shows the front end from the application's own origin, the command bridge, ordered
// channels, broadcast events, the run loop and restart.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/app_config.hpp"
#include "command/app_handle.hpp"
#include "command/command.hpp"
#include "command/window.hpp"

namespace corvane::shell {

// The configuration records live with the command vocabulary, so that what builds them
// (the compiled-in context) needs no window layer.
using command::app_origin;
using command::app_scheme;
using command::ipc_scheme;
using command::ipc_sources;
using command::ServedFile;
using command::WebAppConfig;
using command::WindowConfig;

enum class RunEvent { ready, exit_requested, exit };
enum class WindowEvent { close_requested };

class WebApp final : public command::AppHandle {
public:
    WebApp();
    ~WebApp() override;

    // Opens the display with the application's configuration; the failure text is the
    // window system's.
    Result<void> open(WebAppConfig config);

    // Answers whether it handled the call; unhandled calls are refused as not found.
    void set_invoke_handler(std::function<bool(command::Invocation)> handler);
    // Returns true to keep the window open (the close is then the handler's business).
    void set_window_event_handler(std::function<bool(WindowEvent)> handler);
    void set_setup_hook(std::function<Result<void>()> hook);
    // Starts the new instance after a restart request; called once clean-up is done.
    void set_relaunch(std::function<void()> relaunch);
    // Called on the GTK thread when the page's web process has ended; `reload` (callable from
    // any thread, once) shows the front end again in a new one. Without a handler it reloads
    // at once.
    void set_page_lost_handler(std::function<void(std::function<void()> reload)> handler);

    // Runs the event loop on this thread until the application exits; never returns.
    [[noreturn]] void run(std::function<void(RunEvent)> on_run_event);

    // AppHandle
    command::StateRegistry& states() override { return states_; }
    void emit(const std::string& event, const command::Json& payload) override;
    void exit(int code) override;
    void request_restart() override;
    void run_on_main(std::function<void()> fn) override;
    command::Window* main_window() override;
    Result<void> set_clipboard_text(std::string text) override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    command::StateRegistry states_;
};

}  // namespace corvane::shell
