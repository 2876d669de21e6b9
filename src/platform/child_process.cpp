/*
 * Follows a child through its pidfd, from signalling to collecting its exit. collect_exit() is the
 * one place that fills status_; try_wait(), wait() and release() go through it, and send_signal()
 * does nothing once it is set. Letting go of a child that still runs may end it first, then leaves
 * its exit to a detached thread, so the destructor does not block on it.
 */
#include "platform/child_process.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <fcntl.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <thread>

#include "platform/os_error.hpp"
#include "platform/pidfd.hpp"

namespace corvane::platform {

namespace {

ExitStatus status_of(const siginfo_t& info) {
    // si_status holds the exit code or the signal number, depending on si_code: exit(3) gives {3,
    // 0}, a SIGKILL gives {0, 9}.
    if (info.si_code == CLD_EXITED) return ExitStatus{info.si_status, 0};
    return ExitStatus{0, info.si_status};
}

// Collects the exit of a process nobody waits for any more, on a thread of its own.
void reap_when_ended(UniqueFd pidfd) {
    try {
        std::thread([fd = std::move(pidfd)] {
            siginfo_t info{};
            while (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(fd.get()), &info, WEXITED) < 0 &&
                   errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the process stays a zombie until the host exits.
    }
}

}  // namespace

ChildProcess::ChildProcess(pid_t pid, UniqueFd pidfd, UniqueFd stdin_pipe, UniqueFd stdout_pipe,
                           UniqueFd stderr_pipe, bool end_on_release, UniqueFd lifeline)
    : pid_(pid),
      pidfd_(std::move(pidfd)),
      stdin_(std::move(stdin_pipe)),
      stdout_(std::move(stdout_pipe)),
      stderr_(std::move(stderr_pipe)),
      end_on_release_(end_on_release),
      guarded_(static_cast<bool>(lifeline)),
      lifeline_(std::move(lifeline)) {}

// The source is left with pid -1 and no status, so that only one object ends and reaps the
// process.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pidfd_(std::move(other.pidfd_)),
      stdin_(std::move(other.stdin_)),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)),
      end_on_release_(other.end_on_release_),
      guarded_(std::exchange(other.guarded_, false)),
      lifeline_(std::move(other.lifeline_)),
      status_(std::exchange(other.status_, std::nullopt)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The process held so far must be let go before its pidfd is overwritten, or nobody would
        // collect its exit.
        release();
        pid_ = std::exchange(other.pid_, -1);
        pidfd_ = std::move(other.pidfd_);
        stdin_ = std::move(other.stdin_);
        stdout_ = std::move(other.stdout_);
        stderr_ = std::move(other.stderr_);
        end_on_release_ = other.end_on_release_;
        guarded_ = std::exchange(other.guarded_, false);
        lifeline_ = std::move(other.lifeline_);
        status_ = std::exchange(other.status_, std::nullopt);
    }
    return *this;
}

ChildProcess::~ChildProcess() { release(); }

void ChildProcess::release() {
    stdin_.reset();
    stdout_.reset();
    stderr_.reset();
    if (valid() && !status_) {
        if (end_on_release_ || guarded_) (void)terminate();
        // A child that has already ended is collected here; otherwise the pidfd moves to the
        // waiting thread, which must own it because this object is about to forget the process.
        if (!try_wait()) reap_when_ended(std::move(pidfd_));
    }
    pidfd_.reset();
    lifeline_.reset();
    guarded_ = false;
    pid_ = -1;
    status_.reset();
}

Result<UniqueFd> ChildProcess::end_notice() const {
    if (!valid()) return fail(os_error_text(ECHILD));
    // A duplicate lets the caller keep or close its notice without touching pidfd_.
    int copy = ::fcntl(pidfd_.get(), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return fail(os_error_text(errno));
    return UniqueFd(copy);
}

Result<bool> ChildProcess::collect_exit() {
    // The system hands out an exit only once; a second waitid would fail, so later calls answer
    // from status_.
    if (status_) return true;
    if (!valid()) return fail(os_error_text(ECHILD));
    siginfo_t info{};
    int rc;
    do {
        rc = ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd_.get()), &info, WEXITED | WNOHANG);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) return fail(os_error_text(errno));
    // With WNOHANG, waitid also succeeds when the child still runs; si_pid then stays 0, which is
    // why info is zeroed first.
    if (info.si_pid == 0) return false;
    status_ = status_of(info);
    return true;
}

// A failed collection also answers nothing, so an empty result does not prove that the child still
// runs.
std::optional<ExitStatus> ChildProcess::try_wait() {
    (void)collect_exit();
    return status_;
}

asio::awaitable<Result<ExitStatus>> ChildProcess::wait() {
    // A child that has already ended is answered without suspending.
    auto collected = collect_exit();
    if (!collected) co_return collected.failure();
    if (*collected) co_return *status_;
    // The pidfd turns readable when the process ends. The descriptor object gets a copy,
    // so closing it leaves our pidfd alone.
    int copy = ::fcntl(pidfd_.get(), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) co_return fail(os_error_text(errno));
    asio::posix::stream_descriptor readable(co_await asio::this_coro::executor, copy);
    // Being readable is only a hint: the exit counts once collect_exit() has it, else the wait
    // starts again.
    for (;;) {
        auto [error] = co_await readable.async_wait(asio::posix::descriptor_base::wait_read,
                                                    asio::experimental::as_tuple(asio::use_awaitable));
        if (error) co_return fail(os_error_text(error.value()));
        collected = collect_exit();
        if (!collected) co_return collected.failure();
        if (*collected) co_return *status_;
    }
}

Result<void> ChildProcess::send_signal(int signal) {
    if (!valid() || status_) return {};
    // ESRCH means that the process is already gone, which counts as done.
    if (::pidfd_send_signal(pidfd_.get(), signal, nullptr, 0) < 0 && errno != ESRCH) return fail(os_error_text(errno));
    return {};
}

Result<void> ChildProcess::terminate() {
    // For a guarded child, success means only that the ending was set going; otherwise SIGKILL
    // goes to the program alone.
    if (guarded_) {
        end_tree();
        return {};
    }
    return send_signal(SIGKILL);
}

}  // namespace corvane::platform
