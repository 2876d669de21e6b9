#include "platform/browser_launch.hpp"

#include "platform/process_spawn.hpp"

namespace corvane::platform {

Result<void> launch_browser_with_xdg_open(const std::string& url) {
    SpawnOptions options;
    options.program = "xdg-open";
    options.args = {url};
    options.search_path = true;
    options.stdin_stream = Stdio::null_device();
    // The browser outlives the client; its guard keeps it from becoming the client's orphan.
    options.end_on_release = false;
    options.guard_tree = true;
    options.tree_life = TreeLife::outlives_host;
    auto child = spawn_process(options);
    if (!child) return child.failure();
    return {};  // letting go of the child hands it to a waiter
}

}  // namespace corvane::platform
