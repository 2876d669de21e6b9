// The shell layer's own window test program: a test page and test commands, never part of
// the product. The window tests drive it through WebDriver.
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "context/asset_table.hpp"
#include "platform/runtime.hpp"
#include "shell/web_app.hpp"

namespace corvane::context {
AssetTable shell_test_assets();
}

using namespace corvane;
using command::Json;

namespace {

shell::WebApp app;
platform::Runtime runtime(4, 4);
std::shared_ptr<command::Channel> kept_channel;
std::mutex send_order;

void answer(command::Invocation& call, const Result<command::Json>& result) {
    if (result) call.responder->resolve(*result);
    else call.responder->reject(result.error());
}

// Sends `count` messages from `threads` worker threads at once; each message carries the
// position of its send in the one global order, so the page can check delivery order.
void burst(command::Invocation call) {
    auto channel = call.page->channel(call.args.value("events", Json()));
    if (!channel) return call.responder->reject(channel.error());
    const int count = call.args.value("count", 0);
    const int threads = std::max(1, call.args.value("threads", 1));
    auto next = std::make_shared<int>(0);
    auto remaining = std::make_shared<std::atomic<int>>(threads);
    auto responder = call.responder;
    for (int t = 0; t < threads; ++t) {
        asio::post(runtime.io(), [=, channel = *channel] {
            for (;;) {
                std::lock_guard lock(send_order);
                if (*next >= count) break;
                command::Json message = {{"seq", (*next)++}, {"thread", t}};
                (void)channel->send(message.dump());
            }
            if (remaining->fetch_sub(1) == 1) responder->resolve(count);
        });
    }
}

bool handle(command::Invocation call) {
    const auto& name = call.command;
    if (name == "test_echo") {
        answer(call, call.args);
    } else if (name == "test_fail") {
        answer(call, fail(call.args.value("text", std::string("failed"))));
    } else if (name == "test_on_worker") {
        // Answers from a worker thread, and says whether it ran there.
        asio::post(runtime.io(), [call] { call.responder->resolve(runtime.on_worker_thread()); });
    } else if (name == "test_burst") {
        burst(std::move(call));
    } else if (name == "test_emit") {
        app.emit(call.args.value("event", std::string()), call.args.value("payload", Json()));
        answer(call, Json(nullptr));
    } else if (name == "test_keep_channel") {
        auto channel = call.page->channel(call.args.value("events", Json()));
        if (!channel) return answer(call, channel.failure()), true;
        kept_channel = *channel;
        answer(call, Json(nullptr));
    } else if (name == "test_send") {
        // Sends each of `payloads` on the channel `events`, in order.
        auto channel = call.page->channel(call.args.value("events", Json()));
        if (!channel) return answer(call, channel.failure()), true;
        for (const auto& payload : call.args.value("payloads", Json::array())) (void)(*channel)->send(payload.dump());
        answer(call, Json(nullptr));
    } else if (name == "test_send_kept") {
        if (!kept_channel) return answer(call, fail("no channel kept")), true;
        auto sent = kept_channel->send(Json({{"kept", true}}).dump());
        answer(call, sent ? Result<command::Json>(Json(true)) : Result<command::Json>(sent.failure()));
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main() {
    static const context::AssetProvider assets(context::shell_test_assets());
    shell::WebAppConfig config;
    config.identifier = "ai.corvane.shell-test";
    config.window = {"main", "Shell test", {800, 600}, {400, 300}, "index.html", std::nullopt};
    config.content_security_policy =
        "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
        "font-src 'self'; connect-src " +
        std::string(shell::ipc_sources);
    // Only ever run by the window tests, through WebDriver.
    config.automation = true;
    // Its tests reload the page through the driver.
    config.page_reloads = true;
    config.events = {"shell-test-event", "another-event"};
    config.serve = [](std::string_view path) -> std::optional<shell::ServedFile> {
        auto asset = assets.resolve(path);
        if (!asset) return std::nullopt;
        return shell::ServedFile{asset->content_type, asset->bytes};
    };
    app.set_invoke_handler(handle);
    if (auto opened = app.open(std::move(config)); !opened) {
        std::fprintf(stderr, "Unable to start the shell test: %s\n", opened.error().c_str());
        return 101;
    }
    app.run([](shell::RunEvent) {});
}
