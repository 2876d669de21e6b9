/*
 * Replaces the running engine with a new one. The project folder, home folder, agent choice and
 * environment are settled first, so a failure there leaves the old engine running. Then the lock
 * is taken, the old process tree is ended and the new program launched, from the candidate list or
 * from the agent's own command. Its output pipes go to reader tasks and its input to a StdinWriter
 * stored with the child. The lock is held to the end, so no write can meet a half-built engine; a
 * failure after the old one has ended leaves none running.
 */
#include <algorithm>

#include "agent/agent_launch.hpp"
#include "command/command_args.hpp"
#include "common/utf8.hpp"
#include "engine/engine_candidates.hpp"
#include "engine/engine_commands.hpp"
#include "engine/output_relay.hpp"
#include "platform/canonical_path.hpp"
#include "platform/environment.hpp"
#include "platform/file_kind.hpp"
#include "platform/home_folder.hpp"
#include "platform/pipe_size.hpp"
#include "platform/process_spawn.hpp"
#include "platform/process_tree.hpp"

namespace corvane::engine {

namespace {

// Made canonical before the folder test, so the test, the child's working directory and the "cwd"
// of the answer all rest on one path.
Result<std::string> canonical_project_folder(const std::string& cwd) {
    auto canonical = platform::canonical_path(cwd);
    if (!canonical) return fail("Cannot open project: " + canonical.error());
    if (!platform::is_folder(*canonical)) return fail("Choose a project folder.");
    return canonical;
}

// The options both kinds of launch share; launch_agent replaces the arguments and turns on the
// PATH search.
platform::SpawnOptions engine_launch(const std::string& program, const std::string& folder,
                                     const std::optional<platform::Environment>& environment) {
    platform::SpawnOptions options;
    options.program = program;
    options.args = {"acp"};
    options.environment = environment;
    options.cwd = folder;
    options.stdin_stream = platform::Stdio::pipe();
    options.stdout_stream = platform::Stdio::pipe();
    options.stderr_stream = platform::Stdio::pipe();
    options.end_on_release = true;
    // Whatever the engine starts, daemons included, ends with it, also when the client dies;
    // and once the engine itself has exited, so its output ends and the page hears of it.
    options.guard_tree = true;
    options.tree_life = platform::TreeLife::with_program;
    return options;
}

struct Launched {
    platform::ChildProcess child;
    std::string executable;
};

// The first candidate that is a regular file and starts.
Result<Launched> launch_first(const EngineCandidates& candidates, const std::string& folder,
                              const std::optional<platform::Environment>& environment) {
    std::string failures;
    for (const auto& candidate : candidates) {
        // Passed over in silence: most candidates are guesses, and naming each absent one would
        // bury the real failures.
        if (!platform::is_regular_file(candidate)) continue;
        auto child = platform::spawn_process(engine_launch(candidate, folder, environment));
        if (child) return Launched{std::move(*child), candidate};
        if (!failures.empty()) failures += '\n';
        failures += platform::utf8_lossy(candidate) + ": " + child.error();
    }
    // Empty means that no candidate was a regular file, as each failed start adds at least ": ".
    // Two files that both fail to start give two lines under one heading instead.
    if (failures.empty()) return fail(std::string(ENGINE_NOT_FOUND_TEXT));
    return fail("Could not launch Corvane:\n" + failures);
}

// Another ACP agent: its own command, looked up on the PATH it is given when it is a bare
// name, with its own arguments; never through a shell.
Result<Launched> launch_agent(const agent::AgentChoice& choice, const std::string& folder,
                              const platform::Environment& environment) {
    auto options = engine_launch(choice.command, folder, environment);
    options.args = choice.args;
    options.search_path = true;
    // This lookup serves the error text and the path reported as the executable. The spawn still
    // receives the command as written and searches for itself.
    auto program = platform::resolve_program(choice.command, true, environment.get("PATH"));
    if (!program)
        return fail("Could not start " + agent::agent_label(choice) + ": " + choice.command +
                    " was not found. Check the agent’s command in Settings.");
    auto child = platform::spawn_process(options);
    if (!child) return fail("Could not start " + agent::agent_label(choice) + ": " + child.error());
    return Launched{std::move(*child), *program};
}

}  // namespace

asio::awaitable<Result<Json>> engine_start(EngineHost& engines, platform::Runtime& runtime,
                                           const std::optional<std::string>& executable, const std::string& cwd,
                                           std::shared_ptr<command::Channel> events) {
    auto folder = canonical_project_folder(cwd);
    if (!folder) co_return folder.failure();
    auto env = platform::Environment::from_process();
    auto home = platform::home_folder(env);
    if (!home) co_return fail("Cannot locate your home folder.");
    auto choice = agent::current_agent_choice(env);
    if (!choice) co_return choice.failure();
    // Read before the lock: the secret store may take a moment to answer.
    std::optional<platform::Environment> environment;
    if (!choice->corvane || !choice->env.empty()) {
        environment = agent::agent_environment(*choice, env, agent::agent_secrets());
    }

    // The running engine is ended below in any case: a write stuck on its pipe must not
    // keep the lock from us.
    auto notice = engines.announce_ending();
    auto guard = co_await engines.lock();
    // Must come before store below: while the notice stands, store would close the new engine's
    // input at once.
    notice.withdraw();
    if (auto old = engines.take()) co_await platform::kill_process_tree(old->child);

    // A placeholder; both branches overwrite it, so the empty text is never answered.
    Result<Launched> launched = fail("");
    if (choice->corvane) {
        auto candidates =
            engine_candidates(executable, *folder, *home, env.get("PATH"), env, platform::native_path_style);
        launched = launch_first(candidates, *folder, environment);
    } else {
        // `environment` always holds a value here, since the condition above fills it for every
        // choice that is not Corvane.
        launched = launch_agent(*choice, *folder, *environment);
    }
    if (!launched) co_return launched.failure();

    std::string id = engines.draw_engine_id();
    // A reference into `launched`, which must stay alive until the child is moved into the host.
    auto& child = launched->child;
    auto stdin_pipe = child.take_stdin();
    // Returning here or at the checks below drops `launched`, and the child, set to end on
    // release, goes with it.
    if (!stdin_pipe) co_return fail("Engine stdin is unavailable.");
    // Asks for the smaller of the system's largest buffer and the writer's wish, and ignores the
    // outcome: the size is no condition for starting. It needs the raw handle, so it runs before
    // the pipe is moved into the writer.
    platform::enlarge_pipe(stdin_pipe.get(), std::min(platform::largest_pipe_buffer(), StdinWriter::PIPE_BUFFER_BYTES));
    auto stdout_pipe = child.take_stdout();
    if (!stdout_pipe) co_return fail("Engine stdout is unavailable.");
    auto stderr_pipe = child.take_stderr();
    if (!stderr_pipe) co_return fail("Engine stderr is unavailable.");

    // Without an end notice the readers still end at the end of their streams.
    auto stdout_end = child.end_notice();
    auto stderr_end = child.end_notice();
    // The readers start before this call answers, so events may reach the page ahead of the launch
    // answer that tells it the id.
    runtime.spawn(read_engine_stdout(id, std::move(stdout_pipe), events,
                                     stdout_end ? std::move(*stdout_end) : platform::EndNotice()));
    runtime.spawn(read_engine_stderr(id, std::move(stderr_pipe), events,
                                     stderr_end ? std::move(*stderr_end) : platform::EndNotice()));
    auto writer = StdinWriter::create(runtime.executor(), std::move(stdin_pipe));
    // Moves only the child out of `launched`; its executable is still read for the answer.
    engines.store(RunningEngine(std::move(child), id, std::move(writer)));

    Json launch;
    launch["engineId"] = id;
    // A path need not be valid UTF-8, but the JSON text must be; the lossy form is for the answer
    // only, and the launch used the exact bytes.
    launch["executable"] = platform::utf8_lossy(launched->executable);
    launch["cwd"] = platform::utf8_lossy(*folder);
    co_return launch;
}

asio::awaitable<Result<Json>> engine_start_command(command::Host& host, command::Invocation& call) {
    auto args = command::read_args(call, command::OptionalTextArg{"executable"}, command::TextArg{"cwd"},
                                   command::ChannelArg{"events"});
    if (!args) co_return args.failure();
    // References into `args`, which lives in this coroutine's frame; engine_start takes them by
    // reference and reads them across its waits.
    auto& [executable, cwd, events] = *args;
    co_return co_await engine_start(host.app.states().get<EngineHost>(), host.runtime, executable, cwd,
                                    std::move(events));
}

}  // namespace corvane::engine
