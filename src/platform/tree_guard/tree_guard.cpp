// corvane-tree-guard: holds a program's whole process tree below itself and ends it when
// the host lets go, however the host ends. See platform/tree_guard_protocol.hpp.
//
// Being a child subreaper, the guard inherits every orphan of the tree (a double-forked,
// setsid daemon included), so the tree can always be found: it is everything below the
// guard. The guard has no other children, so waiting for any child steals nobody's status.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "platform/process_stat.hpp"
#include "platform/tree_guard_protocol.hpp"

namespace {

using namespace corvane::platform;
using tree_guard::Report;

// A short pause between rounds of ending the tree, so that a process handed to the guard
// meanwhile is caught by the next round without the guard spinning.
constexpr int round_pause_ms = 20;

bool write_all(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Reads exactly `size` bytes; the count read when the pipe ended first.
std::size_t read_full(int fd, void* data, std::size_t size) {
    char* bytes = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = ::read(fd, bytes + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void report(Report::Kind kind, int value) {
    Report record{kind, value};
    (void)write_all(tree_guard::REPORT_FD, &record, sizeof record);
    ::close(tree_guard::REPORT_FD);
}

struct Tree {
    pid_t root = -1;
    bool root_ended = false;
    int root_status = 0;

    // Collects every child that has ended; false once no child is left at all.
    bool reap_ended() {
        for (;;) {
            int status = 0;
            pid_t pid = ::waitpid(-1, &status, WNOHANG);
            if (pid > 0) {
                if (pid == root) {
                    root_ended = true;
                    root_status = status;
                }
                continue;
            }
            if (pid == 0) return true;
            if (errno == EINTR) continue;
            return false;
        }
    }

    // Kills every child of the guard, round after round: the children of a killed process
    // are handed to the guard, so each round reaches one level deeper, until none is left.
    // A child's pid cannot be reused before the guard collects it, so no stranger is hit.
    void end(int signals) {
        const pid_t self = ::getpid();
        for (;;) {
            for (const auto& entry : process_table()) {
                if (entry.parent == self && entry.state != 'Z' && entry.state != 'X') ::kill(entry.pid, SIGKILL);
            }
            if (!reap_ended()) return;
            pollfd ready{signals, POLLIN, 0};
            (void)::poll(&ready, 1, round_pause_ms);
            signalfd_siginfo info;
            while (::read(signals, &info, sizeof info) == sizeof info) {
            }
        }
    }
};

// Ends the guard the way its program ended, so the host reads the program's status.
[[noreturn]] void exit_like(const Tree& tree) {
    if (!tree.root_ended) ::_exit(1);
    const int status = tree.root_status;
    if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
    const int signal = WTERMSIG(status);
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// Reads the pending signals; true when one of them asks the guard to end.
bool asked_to_end(int signals) {
    bool end = false;
    signalfd_siginfo info;
    while (::read(signals, &info, sizeof info) == sizeof info) {
        end = end || info.ssi_signo != SIGCHLD;
    }
    return end;
}

}  // namespace

int main(int argc, char** argv) {
    // argv: the guard, the program's path, the program's argv[0], its arguments.
    if (argc < 3) return 64;
    // The two descriptors of the guard never reach the program.
    if (::fcntl(tree_guard::LIFELINE_FD, F_SETFD, FD_CLOEXEC) < 0 ||
        ::fcntl(tree_guard::REPORT_FD, F_SETFD, FD_CLOEXEC) < 0) {
        return 64;
    }
    // A report to a host that has gone must not end the guard before it ends the tree.
    ::signal(SIGPIPE, SIG_IGN);

    sigset_t watched;
    sigemptyset(&watched);
    for (int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&watched, signal);
    sigset_t original;
    ::sigprocmask(SIG_BLOCK, &watched, &original);
    int signals = ::signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signals < 0 || ::prctl(PR_SET_CHILD_SUBREAPER, 1) < 0) {
        report(Report::failed, errno);
        return 1;
    }
    // Belt and braces beside the lifeline: the host's death also arrives as a signal.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);

    int started[2];
    if (::pipe2(started, O_CLOEXEC) < 0) {
        report(Report::failed, errno);
        return 1;
    }
    const pid_t self = ::getpid();
    Tree tree;
    tree.root = ::fork();
    if (tree.root < 0) {
        report(Report::failed, errno);
        return 1;
    }
    if (tree.root == 0) {
        ::close(started[0]);
        // The program dies with its guard, and never starts when the guard is already gone.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) < 0 || ::getppid() != self) ::_exit(127);
        ::setsid();
        ::signal(SIGPIPE, SIG_DFL);
        ::sigprocmask(SIG_SETMASK, &original, nullptr);
        ::execv(argv[1], argv + 2);
        int error = errno;
        (void)write_all(started[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(started[1]);
    int error = 0;
    const bool exec_failed = read_full(started[0], &error, sizeof error) == sizeof error;
    ::close(started[0]);
    if (exec_failed) {
        report(Report::failed, error);
        while (::waitpid(tree.root, nullptr, 0) < 0 && errno == EINTR) {
        }
        return 127;
    }
    report(Report::started, tree.root);

    // The guard keeps none of the program's streams open: whoever reads them sees their
    // end once the tree is gone.
    if (int null_device = ::open("/dev/null", O_RDWR | O_CLOEXEC); null_device >= 0) {
        for (int fd = 0; fd < 3; ++fd) ::dup2(null_device, fd);
        ::close(null_device);
    }

    for (;;) {
        pollfd watch[2] = {{tree_guard::LIFELINE_FD, POLLIN, 0}, {signals, POLLIN, 0}};
        if (::poll(watch, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;  // cannot watch any more: end the tree rather than lose it
        }
        // The host never writes: readiness is the end of its write end.
        if (watch[0].revents != 0) break;
        if (watch[1].revents != 0) {
            if (asked_to_end(signals)) break;
            if (!tree.reap_ended()) exit_like(tree);  // the tree ended by itself
        }
    }
    tree.end(signals);
    exit_like(tree);
}
