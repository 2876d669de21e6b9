// Internal to the shell: the state behind WebApp, shared by its source files.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <optional>

#include "bridge/call_message.hpp"
#include "bridge/page_link.hpp"
#include "shell/gtk_window.hpp"
#include "shell/web_app.hpp"

namespace corvane::shell {

struct WebApp::Impl final : bridge::PageScripts {
    WebApp* owner = nullptr;
    WebAppConfig config;

    std::function<bool(command::Invocation)> invoke_handler;
    std::function<bool(WindowEvent)> window_event_handler;
    std::function<Result<void>()> setup_hook;
    std::function<void()> relaunch;
    std::function<void(RunEvent)> on_run_event;
    std::function<void(std::function<void()> reload)> page_lost_handler;

    WebKitWebContext* context = nullptr;
    WebKitUserContentManager* content_manager = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    std::unique_ptr<GtkWindowOps> window_ops;
    std::string bridge_script;
    std::string page_key;     // the bridge script's secret, in front of every call it makes
    std::string page_policy;  // the policy with the bridge script's hash

    int exit_code = 0;
    bool restart_requested = false;
    bool loop_running = false;
    // Set while a load of the front end by the host itself is on its way: the only
    // navigation the view takes.
    bool host_load_pending = false;
    // The page's chooser: one at a time.
    bool chooser_open = false;

    // The page's channels, listeners and the messages on their way to it; set up by open().
    std::optional<bridge::PageLink> link;

    Result<void> create_window();
    void install_bridge();
    void on_message(JSCValue* value, WebKitScriptMessageReply* reply);
    // Whether `sender` is the main window's view showing a page of the application origin:
    // the only page whose calls are answered.
    bool shows_app_page(WebKitWebView* sender) const;
    void dispatch_call(bridge::CallMessage message, const std::shared_ptr<command::Responder>& responder);
    void dispatch_builtin(const command::Invocation& call);

    // bridge::PageScripts
    void post(std::function<void()> work) override;
    bool has_page() const override { return view != nullptr; }
    void call_page(bridge::PageCall call, std::size_t bytes) override;

    // Loads the front end, with `fragment` (no #) telling the page why when not empty.
    void load_front_end(std::string_view fragment);
    // The web process ended: the page is shown again in a new one, after the handler.
    void page_ended(WebKitWebProcessTerminationReason reason);
    [[noreturn]] void finish_and_exit();
};

// Built-in page commands.
void open_file_dialog(WebApp::Impl& impl, const command::Json& args, std::shared_ptr<command::Responder> responder);

}  // namespace corvane::shell
