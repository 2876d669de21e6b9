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

#include "command/app_handle.hpp"
#include "command/command.hpp"
#include "command/window.hpp"

namespace corvane::shell {

// The application origin: every page the shell answers for lives under it.
inline constexpr std::string_view app_scheme = "corvane";
inline constexpr std::string_view app_origin = "corvane://app";
// The IPC endpoint's two sources, the only ones the page's connect-src names. No request is
// served there: commands travel over the web view's script message handler alone (docs/bridge.md),
// so the page can reach nothing else.
inline constexpr std::string_view ipc_scheme = "corvane-ipc";
inline constexpr std::string_view ipc_sources = "corvane-ipc: corvane-ipc://localhost";

struct ServedFile {
    std::string content_type;
    std::string bytes;
};

struct WindowConfig {
    std::string label = "main";
    std::string title;
    command::Size inner_size;
    command::Size min_inner_size;
    std::string start_page = "index.html";
    std::optional<std::string> icon_png;  // the window's icon (PNG bytes), set before it is shown
};

enum class RunEvent { ready, exit_requested, exit };
enum class WindowEvent { close_requested };

struct WebAppConfig {
    std::string identifier;
    // The web view's storage (local storage, caches), kept between runs.
    std::string data_folder;
    std::string cache_folder;
    WindowConfig window;
    std::string content_security_policy;
    std::function<std::optional<ServedFile>(std::string_view path)> serve;
    // Switches on the web view's automation (WebDriver); only the window tests' build of the
    // program sets it.
    bool automation = false;
    // Whether the page may load again after its first load (a reload from the driver); only
    // the shell's own test program sets it. Otherwise only the host loads the page.
    bool page_reloads = false;
    // The events the host emits: the only names the page may listen to.
    std::vector<std::string> events;
};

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

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    command::StateRegistry states_;
};

}  // namespace corvane::shell
