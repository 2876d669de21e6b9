// The host's entry point: registers state and hooks, builds the application context on a
// thread of its own, opens the application and runs its event loop until it exits.
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "context/app_context.hpp"
#include "main/dispatcher.hpp"
#include "command/host.hpp"
#include "main/startup.hpp"
#include "platform/runtime.hpp"
#include "shell/web_app.hpp"

namespace corvane::context {
AssetTable product_assets();
}

int main() {
    using namespace corvane;
    host::prepare_process();

    static shell::WebApp app;
    static platform::Runtime runtime;
    static command::Host host{app, runtime, host::default_browser_launcher()};

    host::register_state(app);
    app.set_setup_hook([] { return host::setup_tray(host); });
    app.set_window_event_handler([](shell::WindowEvent event) { return host::on_window_event(host, event); });
    app.set_invoke_handler([](command::Invocation call) { return host::invoke_handler(host, std::move(call)); });
    app.set_relaunch(host::relaunch_self);

    static const context::AssetProvider assets(context::product_assets());
    auto built = host::build_context_on_large_stack(assets);
    if (auto opened = app.open(std::move(built.shell_config)); !opened) {
        std::fprintf(stderr, "Unable to start Corvane: %s\n", opened.error().c_str());
        return 101;
    }
    app.run([](shell::RunEvent event) { host::on_run_event(host, event); });
}
