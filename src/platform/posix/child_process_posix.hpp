// The POSIX backend's child process (platform/child_process.hpp, which alone includes this):
// its pid, a pidfd that names it for good (no pid-reuse races), and the host's ends of its
// pipes. Exits are collected through the pidfd only, never by waiting for any child, because
// GLib and WebKit reap their own children.
//
// A guarded child is the tree guard (see tree_guard_protocol.hpp) running the program:
// its pid and pidfd are the guard's, its exit status is the program's (the guard reports
// it), and the tree has ended once the guard has: the guard exits when the program's whole
// tree is gone. Closing the lifeline ends that tree.
#pragma once

#include <sys/types.h>

#include <asio.hpp>
#include <chrono>
#include <optional>

#include "common/result.hpp"
#include "platform/exit_status.hpp"
#include "platform/pipe_stream.hpp"
#include "platform/unique_fd.hpp"

namespace corvane::platform {

using ProcessId = pid_t;

// A descriptor that turns readable once a child's tree has ended.
using EndNotice = UniqueFd;

// The host's ends of a guard: the lifeline that keeps the tree alive, the report pipe that
// tells the program's exit, and whether the tree may outlive the host. The POSIX backend's
// own: its spawn_process makes a guarded ChildProcess with it.
struct GuardLink {
    UniqueFd lifeline;
    UniqueFd report;
    bool outlives_host = false;
};

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(ProcessId pid, UniqueFd pidfd, PipeEnd stdin_pipe, PipeEnd stdout_pipe, PipeEnd stderr_pipe,
                 bool end_on_release, std::optional<GuardLink> guard = std::nullopt);
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Letting go of a process whose tree has not ended: when `end_on_release` is on, the
    // process alone is killed; a guarded child's whole tree is ended in any case, unless it
    // outlives the host. Either way a detached waiter collects the exit, so no zombie stays.
    ~ChildProcess();

    bool valid() const { return pid_ > 0; }
    ProcessId pid() const { return pid_; }
    // The POSIX backend's own (its spawning and tree ending use it; portable code does not).
    int pidfd() const { return pidfd_.get(); }
    bool guarded() const { return guard_.has_value(); }

    // A descriptor of its own that turns readable once the process has ended (for a
    // guarded child: once its whole tree has), for waits that must not own the process.
    Result<EndNotice> end_notice() const;

    // The host's end of a piped stream; empty when the stream was no pipe or was taken.
    PipeEnd take_stdin() { return std::move(stdin_); }
    PipeEnd take_stdout() { return std::move(stdout_); }
    PipeEnd take_stderr() { return std::move(stderr_); }

    void set_end_on_release(bool end) { end_on_release_ = end; }
    bool end_on_release() const { return end_on_release_; }

    // The exit status once it has been collected.
    const std::optional<ExitStatus>& exit_status() const { return status_; }
    // Whether nothing of the tree is left: the process was collected, and for a guarded
    // child its guard too.
    bool tree_ended() const { return guard_ ? guard_ended_ : status_.has_value(); }
    // A guarded child whose guard was ended by a signal: what it held came to the host.
    // The POSIX backend's own, as pidfd().
    bool guard_killed() const { return guard_killed_; }

    // Collects the exit status if the process has ended, without waiting.
    std::optional<ExitStatus> try_wait();

    // Suspends the calling task (never its thread) until the process ends, and collects its
    // status. Once collected, every later call answers the same status at once.
    asio::awaitable<Result<ExitStatus>> wait();

    // Suspends the calling task until the tree has ended (see tree_ended), at most `limit`;
    // answers whether it has.
    asio::awaitable<bool> wait_for_tree_end(std::chrono::milliseconds limit);

    // Sends `signal` to this process alone. A process that has already ended counts as done.
    // The POSIX backend's own: portable code ends a child by terminate or kill_process_tree.
    Result<void> send_signal(int signal);
    // Kills this process alone (SIGKILL); already ended counts as done. For a guarded child
    // it ends the whole tree instead: killing the guard alone would set the tree free.
    Result<void> terminate();
    // A guarded child: lets go of the lifeline, so the guard ends the tree and then exits.
    void end_tree() {
        if (guard_) guard_->lifeline.reset();
    }

private:
    void release();
    // True once the status is collected, false while the process runs.
    Result<bool> collect_exit();
    // True once the process (the guard, for a guarded child) has been collected.
    Result<bool> collect_process();
    // A guarded child: takes the program's exit from the report, if it came.
    void read_report();

    ProcessId pid_ = -1;
    UniqueFd pidfd_;
    PipeEnd stdin_;
    PipeEnd stdout_;
    PipeEnd stderr_;
    bool end_on_release_ = true;
    std::optional<GuardLink> guard_;
    bool guard_ended_ = false;
    bool guard_killed_ = false;
    std::optional<ExitStatus> status_;
};

static_assert(ChildProcessContract<ChildProcess, ProcessId, EndNotice>);

}  // namespace corvane::platform
