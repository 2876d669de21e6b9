// A started child process: its pid, a pidfd that names it for good (no pid-reuse races),
// and the host's ends of its pipes. Exits are collected through the pidfd only, never by
// waiting for any child, because GLib and WebKit reap their own children.
//
// A guarded child is the tree guard (see tree_guard_protocol.hpp) running the program:
// its pid and exit status are the guard's, and the guard exits with the program's status
// once the program's whole tree has ended. Closing the lifeline ends that tree.
#pragma once

#include <sys/types.h>

#include <asio.hpp>
#include <optional>

#include "platform/result.hpp"
#include "platform/unique_fd.hpp"

namespace corvane::platform {

struct ExitStatus {
    int code = 0;    // the exit code, when the process exited
    int signal = 0;  // the signal that ended it, or 0 when it exited

    bool exited() const { return signal == 0; }
    bool success() const { return signal == 0 && code == 0; }
};

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(pid_t pid, UniqueFd pidfd, UniqueFd stdin_pipe, UniqueFd stdout_pipe, UniqueFd stderr_pipe,
                 bool end_on_release, UniqueFd lifeline = UniqueFd());
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Letting go of a process whose exit has not been collected: when `end_on_release` is
    // on, the process alone is killed, and a guarded child's whole tree is ended in any
    // case; either way a detached waiter collects its exit, so no zombie stays behind.
    ~ChildProcess();

    bool valid() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    int pidfd() const { return pidfd_.get(); }
    bool guarded() const { return guarded_; }

    // A descriptor of its own that turns readable once the process has ended (for a
    // guarded child: once its whole tree has), for waits that must not own the process.
    Result<UniqueFd> end_notice() const;

    // The host's end of a piped stream; empty when the stream was no pipe or was taken.
    UniqueFd take_stdin() { return std::move(stdin_); }
    UniqueFd take_stdout() { return std::move(stdout_); }
    UniqueFd take_stderr() { return std::move(stderr_); }

    void set_end_on_release(bool end) { end_on_release_ = end; }
    bool end_on_release() const { return end_on_release_; }

    // The exit status once it has been collected.
    const std::optional<ExitStatus>& exit_status() const { return status_; }

    // Collects the exit status if the process has ended, without waiting.
    std::optional<ExitStatus> try_wait();

    // Suspends the calling task (never its thread) until the process ends, and collects its
    // status. Once collected, every later call answers the same status at once.
    asio::awaitable<Result<ExitStatus>> wait();

    // Sends `signal` to this process alone. A process that has already ended counts as done.
    Result<void> send_signal(int signal);
    // Kills this process alone (SIGKILL); already ended counts as done. For a guarded child
    // it ends the whole tree instead: killing the guard alone would set the tree free.
    Result<void> terminate();
    // A guarded child: lets go of the lifeline, so the guard ends the tree and then exits.
    void end_tree() { lifeline_.reset(); }

private:
    void release();
    // True once the status is collected, false while the process runs.
    Result<bool> collect_exit();

    pid_t pid_ = -1;
    UniqueFd pidfd_;
    UniqueFd stdin_;
    UniqueFd stdout_;
    UniqueFd stderr_;
    bool end_on_release_ = true;
    bool guarded_ = false;
    UniqueFd lifeline_;  // a guarded child's: the host's only end of the guard's lifeline
    std::optional<ExitStatus> status_;
};

}  // namespace corvane::platform
