#include "dashboard/dashboard_open.hpp"

#include <exception>

#include "command/command_args.hpp"
#include "dashboard/dashboard_wait.hpp"
#include "platform/canonical_path.hpp"
#include "platform/environment.hpp"
#include "platform/file_io.hpp"
#include "platform/file_kind.hpp"
#include "platform/process_spawn.hpp"
#include "release/app_log.hpp"

namespace corvane::dashboard {

Result<std::vector<std::string>> dashboard_args(const std::optional<std::string>& session) {
    std::vector<std::string> args{"dashboard"};
    if (session && !session->empty()) {
        if (session->starts_with('-') || session->find('\0') != std::string::npos) {
            return fail(std::string(INVALID_SESSION_TEXT));
        }
        args.emplace_back("--session");
        args.push_back(*session);
    }
    return args;
}

asio::awaitable<Result<void>> dashboard_open(command::Host& host, const std::string& executable, const std::string& cwd,
                                             const std::optional<std::string>& session) {
    auto args = dashboard_args(session);
    if (!args) co_return args.failure();
    auto engine = platform::canonical_path(executable);
    if (!engine) co_return fail("Cannot locate engine: " + engine.error());
    auto workspace = platform::canonical_path(cwd);
    if (!workspace) co_return fail("Cannot locate workspace: " + workspace.error());
    if (!platform::is_regular_file(*engine) || !platform::is_folder(*workspace))
        co_return fail(std::string(CHOOSE_ENGINE_TEXT));

    auto folder = release::prepared_log_folder();
    if (!folder) co_return folder.failure();
    auto log_path = *folder / DASHBOARD_LOG_NAME;
    auto writer = release::open_log_for_append(log_path);
    if (!writer) co_return writer.failure();
    // Only what this run writes is examined, however much older output the log holds.
    auto reader = platform::open_for_reading_at_end(log_path);
    if (!reader) co_return fail(platform::path_to_utf8(log_path) + ": " + reader.error());

    platform::SpawnOptions options;
    options.program = *engine;
    options.args = std::move(*args);
    options.cwd = *workspace;
    auto env = platform::Environment::from_process();
    env.unset(DESKTOP_MARKER_VARIABLE);
    options.environment = std::move(env);
    options.stdin_stream = platform::Stdio::null_device();
    options.stdout_stream = platform::Stdio::descriptor(writer->get());
    options.stderr_stream = platform::Stdio::descriptor(writer->get());
    // The dashboard outlives the client. Its guard keeps whatever it leaves behind from
    // becoming the client's orphan, so the client never takes it for one to end.
    options.end_on_release = false;
    options.guard_tree = true;
    options.tree_life = platform::TreeLife::outlives_host;
    auto child = platform::spawn_process(options);
    if (!child) co_return fail("Cannot open dashboard: " + child.error());
    writer->reset();  // the dashboard holds its own copies

    DashboardWaitLimits limits{host.engine_tools.dashboard_startup_timeout, host.engine_tools.dashboard_poll_interval};
    DashboardStartup startup{std::move(*child), std::move(*reader), std::move(log_path)};
    // The startup stays in this frame while the wait runs; the job only refers to it, so
    // the job object that the await expression builds owns nothing.
    auto* handed = &startup;
    try {
        co_return co_await host.runtime.run_blocking(
            [handed, limits] { return wait_for_dashboard(std::move(*handed), limits); });
    } catch (const std::exception& error) {
        co_return fail(std::string("The dashboard readiness wait failed: ") + error.what());
    }
}

asio::awaitable<Result<command::Json>> dashboard_open_command(command::Host& host, command::Invocation& call) {
    auto args = command::read_args(call, command::TextArg{"executable"}, command::TextArg{"cwd"},
                                   command::OptionalTextArg{"session"});
    if (!args) co_return args.failure();
    const auto& [executable, cwd, session] = *args;
    auto opened = co_await dashboard_open(host, executable, cwd, session);
    if (!opened) co_return opened.failure();
    co_return command::Json(nullptr);
}

}  // namespace corvane::dashboard
