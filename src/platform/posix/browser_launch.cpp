#include "platform/browser_launch.hpp"

#include <asio/experimental/awaitable_operators.hpp>

#include "platform/process_spawn.hpp"

namespace corvane::platform {

std::string xdg_open_failure_text(const ExitStatus& status, const std::string& url) {
    if (!status.exited()) return "xdg-open was ended by signal " + std::to_string(status.signal) + ".";
    // xdg-open's own exit codes (xdg-utils): 3 when no program for the link was found.
    const std::string yourself = " Open this address in a browser yourself: " + url;
    switch (status.code) {
        case 3: return "no web browser is set up on this computer (xdg-open exited with code 3)." + yourself;
        case 4: return "the browser could not open the link (xdg-open exited with code 4)." + yourself;
        default: return "xdg-open exited with code " + std::to_string(status.code) + "." + yourself;
    }
}

asio::awaitable<Result<void>> open_link_with_xdg_open(std::string url, std::chrono::milliseconds settle) {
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
    if (!child) co_return child.failure();

    asio::steady_timer settled(co_await asio::this_coro::executor, settle);
    using namespace asio::experimental::awaitable_operators;
    auto ended = co_await (child->wait() || settled.async_wait(asio::use_awaitable));
    // Still running: handed over. Letting go of the child hands it to a waiter.
    if (ended.index() == 1) co_return Result<void>{};
    const auto& status = std::get<0>(ended);
    if (!status) co_return status.failure();
    if (!status->success()) co_return fail(xdg_open_failure_text(*status, url));
    co_return Result<void>{};
}

}  // namespace corvane::platform
