/*
 * Follows one child from its start to the collection of its exit, with the pidfd as the handle for
 * waiting and signalling. An unguarded child has one end: its own exit gives both the status and
 * the end of the tree. A guarded child has two: the program's exit arrives through the report
 * pipe, and the guard's exit, collected through the pidfd, marks the end of the tree. The waits
 * loop over non-blocking collection and suspend on a descriptor in between. Release ends what must
 * end and leaves an uncollected process to a detached thread.
 */
#include "platform/child_process.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>

#include <cerrno>
#include <csignal>
#include <thread>
#include <utility>

#include "platform/child_registry.hpp"
#include "platform/os_error.hpp"
#include "platform/pidfd.hpp"
#include "platform/tree_guard_protocol.hpp"

namespace corvane::platform {

namespace {

// si_status holds the exit code after a normal exit and the signal number otherwise: a process
// killed by signal 9 gives code 0, signal 9, so code 0 alone does not mean success.
ExitStatus status_of(const siginfo_t& info) {
    if (info.si_code == CLD_EXITED) return ExitStatus{info.si_status, 0};
    return ExitStatus{0, info.si_status};
}

// The same split for the packed status that the guard reports: on Linux 256 unpacks to exit code
// 1, and 9 to signal 9.
ExitStatus status_of_wait_status(int status) {
    if (WIFEXITED(status)) return ExitStatus{WEXITSTATUS(status), 0};
    return ExitStatus{0, WTERMSIG(status)};
}

// Collects the exit of a process nobody waits for any more, on a thread of its own.
void reap_when_ended(pid_t pid, UniqueFd pidfd) {
    try {
        std::thread([pid, fd = std::move(pidfd)] {
            siginfo_t info{};
            while (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(fd.get()), &info, WEXITED) < 0 &&
                   errno == EINTR) {
            }
            // Once collected, the pid can be given to another process; left in the registry, it
            // would make a sweep pass over an orphan with that number.
            children::note_collected(pid);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the process stays a zombie until the host exits.
    }
}

// Suspends until `fd` turns readable or `limit` passes; true when it turned readable. A
// descriptor that cannot be watched counts as readable, so callers look and move on.
asio::awaitable<bool> readable_within(int fd, std::optional<std::chrono::milliseconds> limit) {
    // The descriptor object gets a copy, so closing it leaves the caller's alone.
    int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) co_return true;
    auto executor = co_await asio::this_coro::executor;
    asio::posix::stream_descriptor watched(executor, copy);
    // as_tuple makes an error part of the result instead of an exception, so a failed watch also
    // finishes as the first branch and counts as readable.
    auto ready =
        watched.async_wait(asio::posix::descriptor_base::wait_read, asio::experimental::as_tuple(asio::use_awaitable));
    if (!limit) {
        (void)co_await std::move(ready);
        co_return true;
    }
    using namespace asio::experimental::awaitable_operators;
    asio::steady_timer deadline(executor, *limit);
    // The first branch to finish decides, and the other is cancelled.
    auto first = co_await (std::move(ready) || deadline.async_wait(asio::experimental::as_tuple(asio::use_awaitable)));
    co_return first.index() == 0;
}

}  // namespace

ChildProcess::ChildProcess(pid_t pid, UniqueFd pidfd, PipeEnd stdin_pipe, PipeEnd stdout_pipe, PipeEnd stderr_pipe,
                           bool end_on_release, std::optional<GuardLink> guard)
    : pid_(pid),
      pidfd_(std::move(pidfd)),
      stdin_(std::move(stdin_pipe)),
      stdout_(std::move(stdout_pipe)),
      stderr_(std::move(stderr_pipe)),
      end_on_release_(end_on_release),
      guard_(std::move(guard)) {}

// The source gets pid -1, so its destructor finds nothing to end or collect. The optionals are
// exchanged because a moved-from optional would still hold a value.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pidfd_(std::move(other.pidfd_)),
      stdin_(std::move(other.stdin_)),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)),
      end_on_release_(other.end_on_release_),
      guard_(std::exchange(other.guard_, std::nullopt)),
      guard_ended_(std::exchange(other.guard_ended_, false)),
      guard_killed_(std::exchange(other.guard_killed_, false)),
      status_(std::exchange(other.status_, std::nullopt)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The child held so far must be ended and handed on before its pid and pidfd are
        // overwritten, or nobody would collect it.
        release();
        pid_ = std::exchange(other.pid_, -1);
        pidfd_ = std::move(other.pidfd_);
        stdin_ = std::move(other.stdin_);
        stdout_ = std::move(other.stdout_);
        stderr_ = std::move(other.stderr_);
        end_on_release_ = other.end_on_release_;
        guard_ = std::exchange(other.guard_, std::nullopt);
        guard_ended_ = std::exchange(other.guard_ended_, false);
        guard_killed_ = std::exchange(other.guard_killed_, false);
        status_ = std::exchange(other.status_, std::nullopt);
    }
    return *this;
}

ChildProcess::~ChildProcess() { release(); }

// The pipes close first, then the ending is asked for, then the exit is collected or left to the
// waiter. With a guard, `end_on_release_` plays no part. The object is empty afterwards, so a
// second call does nothing.
void ChildProcess::release() {
    stdin_.reset();
    stdout_.reset();
    stderr_.reset();
    if (valid() && !tree_ended()) {
        if (guard_) {
            if (!guard_->outlives_host) end_tree();
        } else if (end_on_release_ && !status_) {
            (void)terminate();
        }
        auto collected = collect_process();
        // The waiter takes the pidfd itself, so this must come before the reset below. A process
        // that was just killed has often not ended yet at this point.
        if (!collected || !*collected) reap_when_ended(pid_, std::move(pidfd_));
    }
    pidfd_.reset();
    guard_.reset();
    guard_ended_ = false;
    guard_killed_ = false;
    pid_ = -1;
    status_.reset();
}

Result<EndNotice> ChildProcess::end_notice() const {
    if (!valid()) return fail(os_error_text(ECHILD));
    int copy = ::fcntl(pidfd_.get(), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return fail(os_error_text(errno));
    return UniqueFd(copy);
}

// Needs a non-blocking read end: EAGAIN is how "nothing reported yet" shows, and a blocking pipe
// would stall the caller's thread. Reports of other kinds are read and passed over until the exit
// comes.
void ChildProcess::read_report() {
    if (!guard_ || !guard_->report || status_) return;
    for (;;) {
        tree_guard::Report report;
        ssize_t got = ::read(guard_->report.get(), &report, sizeof report);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN) return;
        if (!std::cmp_equal(got, sizeof report)) {
            // The guard has gone; whatever it did not report, the wait for it tells.
            guard_->report.reset();
            return;
        }
        if (report.kind == tree_guard::Report::exited) {
            status_ = status_of_wait_status(report.value);
            guard_->report.reset();
            return;
        }
    }
}

Result<bool> ChildProcess::collect_process() {
    // A process can be collected only once; a second waitid would fail with ECHILD. For a guarded
    // child a known status is not enough, since the guard may still be running.
    if (guard_ ? guard_ended_ : status_.has_value()) return true;
    if (!valid()) return fail(os_error_text(ECHILD));
    siginfo_t info{};
    int rc;
    do {
        rc = ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd_.get()), &info, WEXITED | WNOHANG);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) return fail(os_error_text(errno));
    // With WNOHANG, waitid also succeeds when nothing has ended, and then si_pid stays 0.
    if (info.si_pid == 0) return false;
    children::note_collected(pid_);
    if (!guard_) {
        status_ = status_of(info);
        return true;
    }
    guard_ended_ = true;
    guard_killed_ = info.si_code != CLD_EXITED;
    // The report may have arrived after the caller's last look. Without this read, the guard's own
    // exit would be taken for the program's.
    read_report();
    // A guard that ended without a report (killed, say) answers its own end for the program.
    if (!status_) status_ = status_of(info);
    return true;
}

// The report is read before the guard is tried, so a guarded program's status is available while
// the rest of its tree still runs.
Result<bool> ChildProcess::collect_exit() {
    if (status_) return true;
    read_report();
    if (status_) return true;
    auto collected = collect_process();
    if (!collected) return collected.failure();
    return status_.has_value();
}

// A failure to collect looks like a running process here; wait() passes the failure on.
std::optional<ExitStatus> ChildProcess::try_wait() {
    (void)collect_exit();
    return status_;
}

asio::awaitable<Result<ExitStatus>> ChildProcess::wait() {
    for (;;) {
        auto collected = collect_exit();
        if (!collected) co_return collected.failure();
        if (*collected) co_return *status_;
        // A guarded child's report pipe turns readable with the program's exit, or ends with
        // the guard; the pidfd turns readable when the process (the guard) ends.
        const bool report_open = guard_ && guard_->report;
        (void)co_await readable_within(report_open ? guard_->report.get() : pidfd_.get(), std::nullopt);
    }
}

// Asks collect_process and not collect_exit, because a guarded program's exit does not end its
// tree. A limit of 0 still looks once before answering false.
asio::awaitable<bool> ChildProcess::wait_for_tree_end(std::chrono::milliseconds limit) {
    if (!valid()) co_return true;
    const auto give_up = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto collected = collect_process();
        if (!collected) co_return false;
        if (*collected) co_return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero()) co_return false;
        (void)co_await readable_within(pidfd_.get(), left);
    }
}

// For a guarded child the pidfd is the guard's, so the signal reaches the guard and not the
// program.
Result<void> ChildProcess::send_signal(int signal) {
    if (!valid() || tree_ended()) return {};
    if (::pidfd_send_signal(pidfd_.get(), signal, nullptr, 0) < 0 && errno != ESRCH) return fail(os_error_text(errno));
    return {};
}

// Success means that the ending was asked for, not that it is complete; wait_for_tree_end tells
// when the tree has gone.
Result<void> ChildProcess::terminate() {
    if (guard_) {
        end_tree();
        return {};
    }
    return send_signal(SIGKILL);
}

}  // namespace corvane::platform
