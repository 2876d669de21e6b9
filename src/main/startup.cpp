/*
 * Carries out the steps of process start-up: environment and signal preparation, building the
 * application context on a thread with a large stack, and starting the async run time. The context
 * builder passes its input and outcome through a ContextJob shared with that thread. Where the
 * context or the run time cannot be made, the process prints the reason and ends, so callers get
 * no error to handle.
 */
#include "main/startup.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/callback_guard.hpp"
#include "platform/browser_launch.hpp"
#include "platform/child_registry.hpp"
#include "platform/own_executable.hpp"
#include "platform/signals.hpp"

namespace corvane::desktop {

namespace {

constexpr std::size_t context_stack_bytes = std::size_t{8} * 1024 * 1024;

// Lives on the stack of the starting thread, which touches it again only after the join, so no
// lock is needed.
struct ContextJob {
    const context::AssetProvider* assets;
    std::optional<context::ApplicationContext> result;
    std::string failure;
};

void* build_context(void* data) {
    auto* job = static_cast<ContextJob*>(data);
    pthread_setname_np(pthread_self(), "app-context");
    // An exception must not leave the thread (that would abort): it is the failed build.
    try {
        job->result = context::build_application_context(*job->assets);
    } catch (...) {
        // An empty result is what marks the failure for the starting thread; the text merely
        // explains it.
        job->result.reset();
        job->failure = platform::current_exception_text();
    }
    return nullptr;
}

[[noreturn]] void startup_failed(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    // Ends at once without running destructors or exit handlers, hence the explicit flush before
    // it.
    std::_Exit(startup_failure_code);
}

}  // namespace

void clear_remote_control_switches() {
    // Names are copied first and removed afterwards, because unsetenv changes the very array the
    // loop walks through. It must not run while other threads use the environment.
    std::vector<std::string> names;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view variable(*entry);
        const std::string_view name = variable.substr(0, variable.find('='));
        if (name.starts_with("WEBKIT_INSPECTOR")) names.emplace_back(name);
    }
    for (const auto& name : names) unsetenv(name.c_str());
}

void prepare_process() {
    platform::ignore_sigpipe();
    platform::resolve_own_executable();
}

std::function<asio::awaitable<Result<void>>(std::string)> default_browser_launcher() {
    return [](std::string url) { return platform::open_link_with_xdg_open(std::move(url)); };
}

context::ApplicationContext build_context_on_large_stack(const context::AssetProvider& assets) {
    ContextJob job{&assets, std::nullopt, {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, context_stack_bytes);
    pthread_t thread;
    // pthread_create returns its error number and does not set errno, so the text is made from
    // that value.
    if (int error = pthread_create(&thread, &attributes, build_context, &job); error != 0) {
        startup_failed(std::string("unable to create thread with 8MiB stack: ") + strerrordesc_np(error) +
                       " (os error " + std::to_string(error) + ")");
    }
    pthread_attr_destroy(&attributes);
    // The join must come before job is read or goes out of scope, as the thread writes into it.
    pthread_join(thread, nullptr);
    if (!job.result) startup_failed("the generated application context failed during creation: " + job.failure);
    return std::move(*job.result);
}

void start_runtime(std::optional<platform::Runtime>& runtime) {
    try {
        // Built in the caller's optional, so the run time outlives this function.
        runtime.emplace();
    } catch (...) {
        startup_failed("Unable to start Corvane: cannot start the async run time: " +
                       platform::current_exception_text());
    }
    // From here on, whatever a dead guard leaves behind comes back to the host to be ended.
    platform::children::become_subreaper();
}

}  // namespace corvane::desktop
