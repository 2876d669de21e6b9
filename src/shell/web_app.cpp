/*
 * Shows a GTK window whose web view takes its pages from the application's own URI scheme,
 * answered in this process by the configured serve function. The order of calls matters: open
 * stores the configuration and builds the page link, run starts the loop, and an idle callback on
 * that loop creates the window and then calls the setup hook. The window and page callbacks share
 * one Impl, where host_load_pending governs navigation and loop_running governs quitting. Closing
 * the window, a terminating signal, exit and a restart request each end the loop, after which
 * finish_and_exit ends the process.
 */
#include "shell/web_app.hpp"

#include <glib-unix.h>
#include <libsoup/soup.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "bridge/content_policy.hpp"
#include "common/callback_guard.hpp"
#include "shell/context_menu.hpp"
#include "shell/glib_owner.hpp"
#include "shell/main_queue.hpp"
#include "shell/web_app_impl.hpp"
#include "shell/window_icon.hpp"

namespace corvane::shell {

namespace {

void finish_with_error(WebKitURISchemeRequest* request, const char* message) {
    GErrorOwner error(g_error_new_literal(g_quark_from_static_string("corvane-shell"), 404, message));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

void answer_request(WebKitURISchemeRequest* request, WebApp::Impl* impl) {
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    // The slash is part of the prefix, so that an origin which merely begins with the same
    // characters does not match.
    const std::string origin_prefix = std::string(app_origin) + "/";
    if (!uri.starts_with(origin_prefix)) {
        finish_with_error(request, "unknown origin");
        return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto file = impl->config.serve(path ? path : "/");
    if (!file) {
        finish_with_error(request, "not found");
        return;
    }
    // g_bytes_new copies the data, and the stream and the response hold their own references, so
    // `file` and the owners here may go while WebKit is still reading.
    GBytesOwner bytes(g_bytes_new(file->bytes.data(), file->bytes.size()));
    auto stream = own_object(g_memory_input_stream_new_from_bytes(bytes.get()));
    auto owned_response =
        own_object(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(file->bytes.size())));
    WebKitURISchemeResponse* response = owned_response.get();
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, file->content_type.c_str());
    // The header map replaces WebKit's own, so the content type must be in it as well.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", file->content_type.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    // The comparison is exact: a page gets the policy only when its type is given as plain
    // "text/html", without a charset parameter.
    if (file->content_type == "text/html") {
        soup_message_headers_append(headers, "Content-Security-Policy", impl->page_policy.c_str());
    }
    // The response takes ownership of the header map, so it is not freed here.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
}

void serve_request(WebKitURISchemeRequest* request, gpointer data) {
    // A text from run_guarded means that the work failed. Each branch of answer_request finishes
    // the request as its last step, so a failure before that leaves it open, and it must be
    // finished here or the page would wait for it.
    if (platform::run_guarded("page request", [&] { answer_request(request, static_cast<WebApp::Impl*>(data)); })) {
        finish_with_error(request, "internal error");
    }
}

bool is_app_uri(const char* uri) {
    const std::string prefix = std::string(app_origin) + "/";
    // The null test comes first, because a string_view cannot be made from a null pointer.
    return uri && std::string_view(uri).starts_with(prefix);
}

// TRUE tells WebKit that the decision has been made here; FALSE leaves it to WebKit's default,
// which goes ahead.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    auto* impl = static_cast<WebApp::Impl*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        // The window only ever shows our own origin, loaded by the host: once the front end
        // is up, nothing the page does (a link, a form, a script, a reload) replaces it, and
        // links leave through open_external.
        const bool host_load = std::exchange(impl->host_load_pending, false);
        // The flag was cleared above whatever the address, so one host load admits one navigation.
        // For example, load_front_end sets it and the start page passes; a later link to another
        // page of our origin finds it false and is ignored, unless page_reloads is set. A foreign
        // address is ignored in both cases.
        if (!is_app_uri(webkit_uri_request_get_uri(request)) || !(host_load || impl->config.page_reloads)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // What the view cannot show would become a download.
        if (!webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

// Cancelling here also covers downloads that did not come through a response decision.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
    // TRUE suppresses the menu. As `show` starts out false, a failure while the items are being
    // filtered means no menu rather than WebKit's full one.
    bool show = false;
    (void)platform::run_guarded("context menu", [&] { show = keep_reader_items(menu); });
    return show ? FALSE : TRUE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* impl = static_cast<WebApp::Impl*>(data);
    (void)platform::run_guarded("page ended", [&] { impl->page_ended(reason); });
}

// Null tells WebKit that there is no new view, so a page's window.open gets no window.
GtkWidget* on_create_web_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // Commit is the moment the new document replaces the old one, so what the link holds for the
    // old page is dropped then and not when the load starts. The link must exist by now, which is
    // why open has to come before run.
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<WebApp::Impl*>(data)->link->page_committed();
}

// Whether the close policy keeps the window (hidden) instead of letting it close. A failed
// handler lets the close go ahead: the user asked for it.
bool keeps_window_open(WebApp::Impl* impl) {
    bool keep_open = false;
    (void)platform::run_guarded("close request", [&] {
        // The assignment happens only once the handler has returned, so a failed handler leaves
        // `keep_open` false; so does having no handler.
        keep_open = impl->window_event_handler && impl->window_event_handler(WindowEvent::close_requested);
    });
    return keep_open;
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    // TRUE stops GTK's default handling, which would destroy the window.
    return keeps_window_open(static_cast<WebApp::Impl*>(data)) ? TRUE : FALSE;
}

void on_window_destroyed(GtkWidget*, gpointer data) {
    auto* impl = static_cast<WebApp::Impl*>(data);
    // The view goes with the window that contains it. Clearing the pointers lets later work, such
    // as a posted reload, see that there is no page left.
    impl->window = nullptr;
    impl->view = nullptr;
    impl->window_ops.reset();
    // The only window is gone: the application exits.
    if (impl->loop_running) {
        // The flag is cleared together with the quit, so that the loop is told to quit once, and
        // not at all when finish_and_exit destroys the window after the loop has ended.
        impl->loop_running = false;
        gtk_main_quit();
    }
}

// The page's window.close() (or the driver's) is a close request like the window's own.
void on_view_close(WebKitWebView*, gpointer data) {
    auto* impl = static_cast<WebApp::Impl*>(data);
    // gtk_widget_destroy sends no delete-event, so the close policy has to be asked here.
    if (impl->window && !keeps_window_open(impl)) gtk_widget_destroy(impl->window);
}

// The driver is given the one existing view, which create_window made with the automation property
// set; no second view is created.
WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<WebApp::Impl*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto info = own<webkit_application_info_unref>(webkit_application_info_new());
    webkit_application_info_set_name(info.get(), "corvane-desktop");
    webkit_application_info_set_version(info.get(), 0, 25, 3);
    webkit_automation_session_set_application_info(session, info.get());
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

// The exit code of every start-up failure.
constexpr int startup_failure_code = 101;

[[noreturn]] void setup_failed(const std::string& text) {
    std::fprintf(stderr, "Failed to setup app: %s\n", text.c_str());
    // _exit does not flush stdio, so the message is flushed by hand.
    std::fflush(stderr);
    _exit(startup_failure_code);
}

// The web engine reserves several GiB of address space in this process and in its web
// process, and aborts without a word when it cannot: a limit below this is told beforehand.
constexpr rlim_t web_engine_address_space = rlim_t{8} << 30;

Result<void> check_address_space() {
    rlimit limit{};
    // Only the soft limit counts, as it is the one enforced. If it cannot be read, start-up goes
    // on. With a limit of 4 GiB the text names 4096 MiB against 8192 MiB, since a shift by 20
    // turns bytes into MiB.
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= web_engine_address_space) {
        return {};
    }
    return fail("the address-space limit of " + std::to_string(limit.rlim_cur >> 20) + " MiB is below the " +
                std::to_string(web_engine_address_space >> 20) + " MiB the web view needs");
}

void start_app(WebApp::Impl* impl) {
    // The limit is checked before any web object is made, because the engine's abort would leave
    // no message. The hook comes last, so it can already use main_window.
    if (auto room = check_address_space(); !room) setup_failed(room.error());
    if (auto created = impl->create_window(); !created) setup_failed(created.error());
    if (impl->setup_hook) {
        if (auto setup = impl->setup_hook(); !setup) {
            setup_failed("error encountered during setup hook: " + setup.error());
        }
    }
}

gboolean on_loop_started(gpointer data) {
    auto* impl = static_cast<WebApp::Impl*>(data);
    // Any failure up to the end of the setup hook ends the process; a failure in the ready handler
    // below does not.
    if (auto text = platform::run_guarded("start-up", [&] { start_app(impl); })) setup_failed(*text);
    if (impl->on_run_event) (void)platform::run_guarded("ready event", [&] { impl->on_run_event(RunEvent::ready); });
    // Removing the source makes this run once; an idle source that stays would start the
    // application again.
    return G_SOURCE_REMOVE;
}

}  // namespace

WebApp::WebApp() : impl_(std::make_unique<Impl>()) { impl_->owner = this; }

WebApp::~WebApp() = default;

Result<void> WebApp::open(WebAppConfig config) {
    impl_->config = std::move(config);
    // Built after the configuration is in its final place, because it is given the events stored
    // there.
    impl_->link.emplace(*impl_, impl_->config.events);
    // Unlike gtk_init, the check returns on failure instead of ending the process, so the caller
    // gets the text.
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = std::getenv("DISPLAY");
        return fail(std::string("cannot open display: ") + (display && *display ? display : "(DISPLAY is not set)"));
    }
    return {};
}

void WebApp::set_invoke_handler(std::function<bool(command::Invocation)> handler) {
    impl_->invoke_handler = std::move(handler);
}
void WebApp::set_window_event_handler(std::function<bool(WindowEvent)> handler) {
    impl_->window_event_handler = std::move(handler);
}
void WebApp::set_setup_hook(std::function<Result<void>()> hook) { impl_->setup_hook = std::move(hook); }
void WebApp::set_relaunch(std::function<void()> relaunch) { impl_->relaunch = std::move(relaunch); }
void WebApp::set_page_lost_handler(std::function<void(std::function<void()> reload)> handler) {
    impl_->page_lost_handler = std::move(handler);
}

Result<void> WebApp::Impl::create_window() {
    // An empty folder is passed as null, which leaves the choice of directory to WebKit.
    auto data_manager = own_object(webkit_website_data_manager_new(
        "base-data-directory", config.data_folder.empty() ? nullptr : config.data_folder.c_str(),
        "base-cache-directory", config.cache_folder.empty() ? nullptr : config.cache_folder.c_str(), nullptr));
    context = webkit_web_context_new_with_website_data_manager(data_manager.get());
    const std::string scheme(app_scheme);
    // The scheme and the bridge are in place before the view exists, so that its first load finds
    // both.
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), this);
    if (config.automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
    }

    content_manager = webkit_user_content_manager_new();
    install_bridge();

    auto owned_settings = own_object(webkit_settings_new());
    WebKitSettings* settings = owned_settings.get();
    // No GPU is assumed: software compositing starts faster and costs less memory.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_developer_extras(settings, config.automation);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

    // The context, the content manager and the automation flag can only be given at construction,
    // so the view is made through g_object_new with all of them at once.
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                        content_manager, "settings", settings, "is-controlled-by-automation",
                                        config.automation ? TRUE : FALSE, nullptr));
    if (!view) return fail("cannot create the web view");
    // The signals are connected before load_front_end below, so that the first navigation already
    // passes on_decide_policy and uses up the host's flag.
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view, "create", G_CALLBACK(on_create_web_view), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), this);
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);

    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!window) return fail("cannot create the window");
    gtk_window_set_title(GTK_WINDOW(window), config.window.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), config.window.inner_size.width, config.window.inner_size.height);
    // The window's own icon, set before it is first mapped: without a window manager the
    // X property is read at map time, and a default set later may never reach it.
    if (config.window.icon_png) {
        auto icon = set_window_icon(GTK_WINDOW(window), *config.window.icon_png);
        if (!icon) std::fprintf(stderr, "Window icon unavailable: %s\n", icon.error().c_str());
    }
    window_ops = std::make_unique<GtkWindowOps>(GTK_WINDOW(window));
    (void)window_ops->set_min_inner_size(config.window.min_inner_size);
    // The container takes over the view's floating reference, so destroying the window releases
    // the view too.
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), this);
    g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), this);

    load_front_end("");
    gtk_widget_show_all(window);
    return {};
}

void WebApp::Impl::load_front_end(std::string_view fragment) {
    // With the start page "index.html" and the fragment "reloaded=memory", the address is the
    // origin followed by "/index.html#reloaded=memory".
    std::string start = std::string(app_origin) + "/" + config.window.start_page;
    if (!fragment.empty()) start.append("#").append(fragment);
    // Set before the load is requested; otherwise on_decide_policy would refuse it unless
    // page_reloads is on.
    host_load_pending = true;
    webkit_web_view_load_uri(view, start.c_str());
}

void WebApp::Impl::page_ended(WebKitWebProcessTerminationReason reason) {
    if (!view) return;
    // The old page's channels and listeners are gone with it.
    link->page_committed();
    const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "reloaded=memory" : "reloaded=ended";
    std::string fragment(why);
    // The reload goes through the main queue because a handler may call it from another thread.
    // The view is tested again when the work runs, as the window may have been closed in between.
    auto reload = [this, fragment] {
        post_to_main([this, fragment] {
            if (view) load_front_end(fragment);
        });
    };
    if (page_lost_handler) page_lost_handler(std::move(reload));
    else reload();
}

namespace {
// A terminating signal ends the client the way Quit does, so its engine is stopped too.
gboolean on_terminating_signal(gpointer data) {
    (void)platform::run_guarded("signal", [&] { static_cast<WebApp*>(data)->exit(0); });
    // The source stays installed, so a further signal is handled here as well instead of falling
    // back to its default action.
    return G_SOURCE_CONTINUE;
}
}  // namespace

[[noreturn]] void WebApp::run(std::function<void(RunEvent)> on_run_event) {
    impl_->on_run_event = std::move(on_run_event);
    // GLib calls these handlers from the main loop and not in signal context, so they may take
    // locks and allocate.
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal_number, on_terminating_signal, this);
    impl_->loop_running = true;
    // Start-up runs inside the loop, so an exit asked for during the setup hook finds a loop to
    // quit.
    g_idle_add(on_loop_started, impl_.get());
    gtk_main();
    impl_->finish_and_exit();
}

[[noreturn]] void WebApp::Impl::finish_and_exit() {
    // Final exit: the handler stops the engine before anything is torn down or relaunched.
    if (on_run_event) (void)platform::run_guarded("exit event", [&] { on_run_event(RunEvent::exit); });
    // The window is still there when the loop was ended by exit or a restart; after a close by the
    // user the pointer is already null.
    if (window) {
        loop_running = false;
        gtk_widget_destroy(window);
    }
    if (restart_requested && relaunch) (void)platform::run_guarded("restart", relaunch);
    // Buffered output is written out now, since _exit would drop it.
    std::fflush(nullptr);
    // WebKit's helper processes end with their pipes; skipping static destructors avoids
    // tearing GTK down under threads that are still running.
    _exit(exit_code);
}

void WebApp::exit(int code) {
    run_on_main([this, code] {
        if (impl_->on_run_event) {
            (void)platform::run_guarded("exit request", [&] { impl_->on_run_event(RunEvent::exit_requested); });
        }
        // Stored after the handler has run, and read only in finish_and_exit. If a second call
        // gets its turn before the loop ends, its code replaces this one, but the loop is not told
        // to quit again.
        impl_->exit_code = code;
        if (impl_->loop_running) {
            impl_->loop_running = false;
            gtk_main_quit();
        }
    });
}

void WebApp::request_restart() {
    run_on_main([this] {
        // Only noted here: the new instance is started by finish_and_exit, after the exit handler
        // and the window's end. No exit_requested event is sent on this path.
        impl_->restart_requested = true;
        impl_->exit_code = 0;
        if (impl_->loop_running) {
            impl_->loop_running = false;
            gtk_main_quit();
        }
    });
}

void WebApp::run_on_main(std::function<void()> fn) { post_to_main(std::move(fn)); }

// Null before create_window has made the window and again after its destruction, so callers must
// test it and not keep it.
command::Window* WebApp::main_window() { return impl_->window_ops.get(); }

Result<void> WebApp::set_clipboard_text(std::string text) {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!clipboard) return fail("The desktop has no clipboard.");
    // GTK keeps its own copy and serves it to whoever pastes.
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
    return {};
}

}  // namespace corvane::shell
