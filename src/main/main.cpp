// The host's entry point: registers state and hooks, builds the application context on a
// thread of its own, opens the application and runs its event loop until it exits.
#include <cstdio>
#include <optional>
#include <string>

#include "command/host.hpp"
#include "common/callback_guard.hpp"
#include "context/app_context.hpp"
#include "main/dispatcher.hpp"
#include "main/relaunch.hpp"
#include "main/startup.hpp"
#include "platform/runtime.hpp"
#include "shell/web_app.hpp"

namespace corvane::context {
AssetTable product_assets();
}

// The window tests' build of the program lets WebDriver control its web view; the product
// has no such switch.
#ifdef CORVANE_WEBDRIVER_BUILD
constexpr bool webdriver_control = true;
#else
constexpr bool webdriver_control = false;
#endif

namespace {

int start() {
    using namespace corvane;
    // Only the window tests' build is driven, through the inspector socket its driver names.
    if (!webdriver_control) desktop::clear_remote_control_switches();
    desktop::prepare_process();

    static shell::WebApp app;
    // Made after the context thread: the run time's threads would otherwise take the
    // memory that thread needs, and fail where a failure could not be reported.
    static std::optional<platform::Runtime> runtime;
    static std::optional<command::Host> host;

    desktop::register_state(app);
    app.set_setup_hook([] { return desktop::setup_tray(*host); });
    app.set_window_event_handler([](shell::WindowEvent event) { return desktop::on_window_event(*host, event); });
    app.set_invoke_handler([](command::Invocation call) { return desktop::invoke_handler(*host, std::move(call)); });
    app.set_relaunch(desktop::relaunch_self);
    app.set_page_lost_handler([](std::function<void()> reload) { desktop::on_page_lost(*host, std::move(reload)); });

    static const context::AssetProvider assets(context::product_assets());
    auto built = desktop::build_context_on_large_stack(assets);
    built.shell_config.automation = webdriver_control;
    desktop::place_web_storage(built.shell_config);
    desktop::start_runtime(runtime);
    // Built in braces: Host is an aggregate, and clang before 16 cannot initialise one from
    // parentheses, as emplace would.
    host.emplace(command::Host{app, *runtime, desktop::default_browser_launcher()});
    if (auto opened = app.open(std::move(built.shell_config)); !opened) {
        std::fprintf(stderr, "Unable to start Corvane: %s\n", opened.error().c_str());
        return corvane::desktop::startup_failure_code;
    }
    app.run([](shell::RunEvent event) { desktop::on_run_event(*host, event); });
}

}  // namespace

int main() {
    try {
        return start();
    } catch (...) {
        std::fprintf(stderr, "Unable to start Corvane: %s\n", corvane::platform::current_exception_text().c_str());
        return corvane::desktop::startup_failure_code;
    }
}
