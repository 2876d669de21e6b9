// Figures of the command bridge and the relay in the real window: the host's own
// dispatcher and engine host behind the shell's bridge, a page that drives them, and a
// script message handler that does nothing, as the baseline of a page-to-host post.
// Prints one line per figure and exits; never asserted.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "command/host.hpp"
#include "context/asset_table.hpp"
#include "main/dispatcher.hpp"
#include "main/startup.hpp"
#include "platform/runtime.hpp"
#include "shell/web_app.hpp"

namespace corvane::context {
AssetTable window_bench_assets();
}

using namespace corvane;
using command::Json;

namespace {

shell::WebApp app;
platform::Runtime runtime;
// Built from app and runtime, so it must stay below them: globals in one file are constructed in
// order of declaration and destroyed in reverse.
command::Host bench_host{app, runtime, nullptr};
// Set once in main before the window opens, read by script() and by the bench_setup answer, and
// removed on the exit event.
std::filesystem::path folder;

std::string script(const std::string& name, const std::string& body) {
    auto path = folder / name;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    // Linux refuses to execute a file that is still open for writing.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path.string();
}

// Resident bytes of a process.
std::size_t resident_bytes(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    std::size_t size = 0, resident = 0;
    // The first two fields of statm are the total and the resident size, both in pages, hence the
    // factor below: 25600 pages of 4096 bytes are 100 MiB. If the process has already gone, both
    // stay 0 and so does the answer.
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Resident bytes of this process's web helpers (the engine's not counted).
std::size_t web_resident_bytes() {
    std::size_t total = 0;
    const std::string parent = std::to_string(::getpid());
    DIR* proc = ::opendir("/proc");
    // A null entry ends the loop both at the end of the directory and when /proc could not be
    // opened, in which case the total is 0.
    while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string pid, comm, state, ppid;
        // The fields of stat start with pid, name in parentheses, state and parent pid. With this
        // process as 4200, a line starting "4242 (WebKitWebProces) S 4200" counts. Only direct
        // children match, and a process that ended after the directory was read leaves the fields
        // empty and is passed over.
        stat >> pid >> comm >> state >> ppid;
        if (ppid == parent && comm.starts_with("(WebKit")) total += resident_bytes(std::stoi(pid));
    }
    if (proc) ::closedir(proc);
    return total;
}

// Samples the resident memory of the host and of its web helpers every 5 ms between
// start and stop; answers the peaks above the start, in MiB.
struct MemoryWatch {
    std::atomic<bool> running{false};
    std::size_t host_start = 0, web_start = 0;
    std::atomic<std::size_t> host_peak{0}, web_peak{0};
    std::thread sampler;

    void start() {
        // The starting figures are taken before the thread runs, so the peaks begin at them and
        // can only rise. Call stop() before another start(): assigning to a std::thread that is
        // still joinable terminates the program.
        host_start = host_peak = resident_bytes(::getpid());
        web_start = web_peak = web_resident_bytes();
        running = true;
        sampler = std::thread([this] {
            // While this loop runs, the sampler is the only writer of the peaks, so a plain load,
            // compare and store loses no update.
            while (running) {
                host_peak = std::max<std::size_t>(host_peak, resident_bytes(::getpid()));
                web_peak = std::max<std::size_t>(web_peak, web_resident_bytes());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    Json stop() {
        running = false;
        // Joining before the peaks are read means no sample is still being taken; it can wait out
        // one 5 ms sleep. Without an earlier start() there is nothing to join and both figures are
        // 0.
        if (sampler.joinable()) sampler.join();
        // The sizes are unsigned, so min() keeps the difference from wrapping below zero. A start
        // of 100 MiB and a peak of 130 MiB give 30.0.
        auto mib = [](std::size_t peak, std::size_t start) { return double(peak - std::min(peak, start)) / (1 << 20); };
        return {{"host", mib(host_peak, host_start)}, {"web", mib(web_peak, web_start)}};
    }
} memory;

// Answers the bench's own commands on the spot and returns true for them; every other command goes
// to the host's dispatcher, whose result is returned as it is.
bool handle(command::Invocation call) {
    // Captures call by reference, so it must not be used once call has been moved, which happens
    // only in the last branch.
    auto answer = [&](Json value) { call.responder->resolve(value); };
    if (call.command == "bench_setup") {
        // Both scripts use exec, so the shell is replaced and the started process is the program
        // itself. sink reads its input to the end and drops it; flood writes lines without end
        // until it is stopped or its output closes.
        answer({{"cwd", folder.string()},
                {"sink", script("sink", "exec cat >/dev/null")},
                {"flood", script("flood", "exec yes")}});
    } else if (call.command == "bench_memory_start") {
        memory.start();
        answer(nullptr);
    } else if (call.command == "bench_memory_stop") {
        answer(memory.stop());
    } else if (call.command == "bench_report") {
        for (const auto& line : call.args["lines"]) std::printf("%s\n", line.get<std::string>().c_str());
        // Standard output is block-buffered when it is not a terminal, so the figures are pushed
        // out before the exit is asked for.
        std::fflush(stdout);
        answer(nullptr);
        app.exit(0);
    } else {
        return desktop::invoke_handler(bench_host, std::move(call));
    }
    return true;
}

void on_sink(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
    // The null has to be made in the message's own script context. The reply does not take over
    // this reference, so it is released below.
    JSCValue* nothing = jsc_value_new_null(jsc_value_get_context(message));
    webkit_script_message_reply_return_value(reply, nothing);
    g_object_unref(nothing);
}

// Searches depth first and stops at the first web view; a widget that is neither a web view nor a
// container ends its branch with null.
WebKitWebView* find_view(GtkWidget* widget) {
    if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    WebKitWebView* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child && !found; child = child->next) found = find_view(GTK_WIDGET(child->data));
    // The list belongs to the caller but the widgets in it do not, so only the list is freed.
    g_list_free(children);
    return found;
}

// The baseline handler: answers null without looking at the message.
Result<void> install_sink() {
    // Runs as the setup hook and finds the view through GTK's list of top-level windows, so the
    // window must exist by then; otherwise it fails with "no web view".
    GList* windows = gtk_window_list_toplevels();
    WebKitWebView* view = nullptr;
    for (GList* window = windows; window && !view; window = window->next) view = find_view(GTK_WIDGET(window->data));
    g_list_free(windows);
    if (!view) return fail("no web view");
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    // Connected before the handler is registered, so no message can arrive without a receiver. The
    // detail after "::" must equal the name registered on the next line.
    g_signal_connect(manager, "script-message-with-reply-received::benchSink", G_CALLBACK(on_sink), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "benchSink", nullptr);
    return {};
}

}  // namespace

int main() {
    desktop::prepare_process();
    // A writable array, not a pointer to a literal, because mkdtemp replaces the X characters in
    // place.
    char pattern[] = "/tmp/corvane-window-bench-XXXXXX";
    folder = ::mkdtemp(pattern);
    desktop::register_state(app);

    // Static, so the serve function below can use it without a capture and it lasts as long as the
    // window runs.
    static const context::AssetProvider assets(context::window_bench_assets());
    shell::WebAppConfig config;
    config.identifier = "ai.corvane.window-bench";
    config.window = {"main", "Bench", {800, 600}, {400, 300}, "index.html", std::nullopt};
    config.content_security_policy =
        "default-src 'self'; script-src 'self'; connect-src " + std::string(shell::ipc_sources);
    config.serve = [](std::string_view path) -> std::optional<shell::ServedFile> {
        auto asset = assets.resolve(path);
        if (!asset) return std::nullopt;
        return shell::ServedFile{asset->content_type, asset->bytes};
    };
    app.set_invoke_handler(handle);
    app.set_setup_hook(install_sink);
    if (auto opened = app.open(std::move(config)); !opened) {
        std::fprintf(stderr, "Unable to start the window bench: %s\n", opened.error().c_str());
        return 101;
    }
    app.run([](shell::RunEvent event) {
        if (event == shell::RunEvent::exit) {
            // The host handles the exit before the folder goes, so the scripts are still there
            // while it does.
            desktop::on_run_event(bench_host, event);
            std::filesystem::remove_all(folder);
        }
    });
}
