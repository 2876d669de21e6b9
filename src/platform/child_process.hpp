// A started child process (spawn_process starts them): the process, the host's ends of its
// piped streams, and the end of its whole tree. Each backend implements the one contract
// below: child_process_posix.hpp (a pidfd, and the tree guard for a guarded child) and
// child_process_windows.hpp (a job that holds the tree).
#pragma once

#include <asio.hpp>
#include <chrono>
#include <concepts>
#include <optional>

#include "common/result.hpp"
#include "platform/exit_status.hpp"
#include "platform/pipe_stream.hpp"

namespace corvane::platform {

// What every backend's ChildProcess answers, by these names and types; portable code calls
// nothing else of it. `Id` is the backend's ProcessId; `Notice` its EndNotice, a handle that
// turns ready once the process has ended, for waits that must not own the process.
template <typename Child, typename Id, typename Notice>
concept ChildProcessContract =
    std::movable<Child> && std::default_initializable<Child> && !std::copyable<Child> && std::movable<Notice> &&
    requires(Child child, const Child& held, bool end, std::chrono::milliseconds limit) {
    { held.valid() } -> std::same_as<bool>;
    { held.pid() } -> std::same_as<Id>;
    // Whether the program runs under a guard of its tree (SpawnOptions::guard_tree).
    { held.guarded() } -> std::same_as<bool>;
    // A notice of its own, ready once the process (a guarded child's tree) has ended.
    { held.end_notice() } -> std::same_as<Result<Notice>>;
    // The host's end of a piped stream; empty when the stream was no pipe or was taken.
    { child.take_stdin() } -> std::same_as<PipeEnd>;
    { child.take_stdout() } -> std::same_as<PipeEnd>;
    { child.take_stderr() } -> std::same_as<PipeEnd>;
    // Whether letting go of an unguarded child that runs ends its program.
    { child.set_end_on_release(end) } -> std::same_as<void>;
    { held.end_on_release() } -> std::same_as<bool>;
    // The exit status once it has been collected.
    { held.exit_status() } -> std::same_as<const std::optional<ExitStatus>&>;
    // Whether nothing of the tree is left.
    { held.tree_ended() } -> std::same_as<bool>;
    // The exit status if the program has ended, without waiting.
    { child.try_wait() } -> std::same_as<std::optional<ExitStatus>>;
    // Suspends the calling task (never its thread) until the program ends.
    { child.wait() } -> std::same_as<asio::awaitable<Result<ExitStatus>>>;
    // Suspends the calling task until the tree has ended, at most `limit`; answers whether it has.
    { child.wait_for_tree_end(limit) } -> std::same_as<asio::awaitable<bool>>;
    // Ends the whole tree (a guarded child) or the program alone; already ended counts as done.
    { child.terminate() } -> std::same_as<Result<void>>;
    // Sets the ending of the whole tree going, without waiting for it.
    { child.end_tree() } -> std::same_as<void>;
};

}  // namespace corvane::platform

// The backend's ChildProcess, ProcessId and EndNotice.
#ifdef CORVANE_PLATFORM_WINDOWS
#include "platform/windows/child_process_windows.hpp"
#else
#include "platform/posix/child_process_posix.hpp"
#endif
