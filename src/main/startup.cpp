#include "main/startup.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/browser_launch.hpp"
#include "platform/own_executable.hpp"
#include "platform/signals.hpp"

namespace corvane::host {

namespace {

constexpr std::size_t context_stack_bytes = 8 * 1024 * 1024;

struct ContextJob {
    const context::AssetProvider* assets;
    std::optional<context::ApplicationContext> result;
};

void* build_context(void* data) {
    auto* job = static_cast<ContextJob*>(data);
    pthread_setname_np(pthread_self(), "app-context");
    const char* automation = std::getenv("CORVANE_AUTOMATION");
    job->result = context::build_application_context(*job->assets, automation && std::strcmp(automation, "1") == 0);
    return nullptr;
}

}  // namespace

void prepare_process() {
    platform::ignore_sigpipe();
    platform::resolve_own_executable();
}

std::function<Result<void>(const std::string&)> default_browser_launcher() {
    return platform::launch_browser_with_xdg_open;
}

context::ApplicationContext build_context_on_large_stack(const context::AssetProvider& assets) {
    ContextJob job{&assets, std::nullopt};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, context_stack_bytes);
    pthread_t thread;
    if (int error = pthread_create(&thread, &attributes, build_context, &job); error != 0) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack: %s (os error %d)\n", strerrordesc_np(error),
                     error);
        std::exit(101);
    }
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
    if (!job.result) {
        std::fprintf(stderr, "the generated application context failed during creation\n");
        std::exit(101);
    }
    return std::move(*job.result);
}

}  // namespace corvane::host
