// Internal to the shell: the state behind WebApp, shared by its source files.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "bridge/call_message.hpp"
#include "shell/gtk_window.hpp"
#include "shell/web_app.hpp"

namespace corvane::shell {

using bridge::CallMessage;

struct WebApp::Impl {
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
    std::string page_key;  // the bridge script's secret, in front of every call it makes
    std::string page_policy;  // the policy with the bridge script's hash

    int exit_code = 0;
    bool restart_requested = false;
    bool loop_running = false;
    // Set while a load of the front end by the host itself is on its way: the only
    // navigation the view takes.
    bool host_load_pending = false;
    // The page's chooser: one at a time.
    bool chooser_open = false;

    // Page generation: a new one begins whenever the view commits a load. Channels and
    // listeners belong to the generation that created them.
    std::atomic<std::uint64_t> generation{0};

    // Outgoing host-to-page messages, flushed in one batch per idle turn.
    struct Outgoing {
        std::uint64_t generation;
        std::uint64_t callback;
        std::string payload;  // JSON text
    };
    std::mutex outgoing_mutex;
    std::vector<Outgoing> outgoing;
    bool flush_scheduled = false;
    // Bytes sent that the page has not run yet (queued here or in a script on its way).
    // Above the limit, senders that can pause wait until the page has taken them.
    static constexpr std::size_t MAX_WAITING_BYTES = 4 << 20;
    static constexpr std::size_t MAX_SCRIPT_BYTES = 256 << 10;
    std::size_t waiting_bytes = 0;
    std::vector<std::function<void()>> resume_when_taken;

    // Event listeners of the current page (event thread only... guarded for emit from workers).
    struct Listener {
        std::uint64_t id;
        std::uint64_t callback;
        std::string event;
    };
    std::mutex listeners_mutex;
    std::vector<Listener> listeners;
    std::uint64_t next_listener_id = 1;

    Result<void> create_window();
    void install_bridge();
    void on_message(JSCValue* value, WebKitScriptMessageReply* reply);
    // Whether `sender` is the main window's view showing a page of the application origin:
    // the only page whose calls are answered.
    bool shows_app_page(WebKitWebView* sender) const;
    // Whether `text` begins with the page key, which is then taken off.
    bool take_page_key(std::string_view& text) const;
    void dispatch_call(CallMessage message, const std::shared_ptr<command::Responder>& responder);
    void dispatch_builtin(command::Invocation call);
    void enqueue(std::uint64_t generation, std::uint64_t callback, std::string payload);
    void flush_outgoing();
    void evaluate_delivery(const std::string& script, std::size_t bytes);
    bool page_keeps_up();
    void when_page_keeps_up(std::function<void()> resume);
    void taken_by_page(std::size_t bytes);
    void page_committed();
    // Loads the front end, with `fragment` (no #) telling the page why when not empty.
    void load_front_end(std::string_view fragment);
    // The web process ended: the page is shown again in a new one, after the handler.
    void page_ended(WebKitWebProcessTerminationReason reason);
    [[noreturn]] void finish_and_exit();
};

inline constexpr std::string_view NOT_OUR_PAGE_TEXT = "Commands are only answered for the Corvane page.";

// Built-in page commands.
void open_file_dialog(WebApp::Impl& impl, const command::Json& args, std::shared_ptr<command::Responder> responder);

}  // namespace corvane::shell
