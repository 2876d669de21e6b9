/*
 * Runs the engine's updater as a child process and waits for its exit with no time limit of its
 * own. The command handler reads two text arguments and hands them to release_update, which
 * resolves both paths, opens the log and builds the command before it spawns, so a failure in any
 * of those steps starts no process. The exit status then decides between success, answered as JSON
 * null, and a fixed failure text.
 */
#include "release/release_update.hpp"

#include <vector>

#include "command/command_args.hpp"
#include "platform/canonical_path.hpp"
#include "platform/process_spawn.hpp"
#include "release/app_log.hpp"
#include "release/engine_command.hpp"

namespace corvane::release {

namespace {

constexpr std::string_view UNBUFFERED_NAME = "PYTHONUNBUFFERED";

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    }
    return true;
}

}  // namespace

void set_unbuffered_env(platform::Environment& env, platform::PathStyle style) {
    if (style == platform::PathStyle::windows) {
        // Matching names are gathered first and unset afterwards, so the environment is not
        // changed while its entries are being walked.
        std::vector<std::string> spellings;
        for (const auto& [name, value] : env.entries()) {
            if (same_name_ignoring_case(name, UNBUFFERED_NAME)) spellings.push_back(name);
        }
        for (const auto& name : spellings) env.unset(name);
    }
    // Elsewhere only this exact spelling is replaced: a variable named pythonunbuffered is a
    // different one there and stays.
    env.set(std::string(UNBUFFERED_NAME), "1");
}

bool update_finished(const platform::ExitStatus& status) {
    if (!status.exited()) return false;
    for (int code : UPDATE_FINISHED_CODES) {
        if (status.code == code) return true;
    }
    return false;
}

asio::awaitable<Result<void>> release_update(const std::string& executable, const std::string& cwd) {
    auto engine = platform::canonical_path(executable);
    if (!engine) co_return engine.failure();
    auto workspace = platform::canonical_path(cwd);
    if (!workspace) co_return workspace.failure();
    auto folder = prepared_log_folder();
    if (!folder) co_return folder.failure();
    auto log = open_log_for_append(*folder / UPDATE_LOG_NAME);
    if (!log) co_return log.failure();

    EngineCommand command = engine_command(*engine);
    command.cwd = *workspace;
    // Appended, so that whatever arguments engine_command has already put in stay in front of the
    // subcommand.
    command.args.emplace_back("update");
    command.args.emplace_back("--yes");
    auto env = platform::Environment::from_process();
    set_unbuffered_env(env, platform::native_path_style);
    command.environment = std::move(env);
    command.stdin_stream = platform::Stdio::null_device();
    // The child gets its own copies of the log descriptor; ours closes when this returns.
    command.stdout_stream = platform::Stdio::descriptor(log->get());
    command.stderr_stream = platform::Stdio::descriptor(log->get());
    // The updater runs to its end whatever happens to the command, but nothing of its tree
    // outlives the client, or the updater itself once it has exited.
    command.end_on_release = false;
    command.guard_tree = true;
    auto child = platform::spawn_process(command);
    if (!child) co_return child.failure();
    // Must come after the spawn, which still needs the descriptor number given above; from here on
    // the log is not held open for the whole wait.
    log->reset();

    auto status = co_await child->wait();
    if (!status) co_return status.failure();
    // Exit code 1, for example, ends here. The updater's own words are in the log only, so the
    // text sends the reader there.
    if (!update_finished(*status)) co_return fail(std::string(UPDATE_NOT_FINISHED_TEXT));
    co_return Result<void>{};
}

asio::awaitable<Result<command::Json>> release_update_command(command::Host& /*host*/, command::Invocation& call) {
    auto args = command::read_args(call, command::TextArg{"executable"}, command::TextArg{"cwd"});
    if (!args) co_return args.failure();
    const auto& [executable, cwd] = *args;
    auto updated = co_await release_update(executable, cwd);
    if (!updated) co_return updated.failure();
    co_return command::Json(nullptr);
}

}  // namespace corvane::release
