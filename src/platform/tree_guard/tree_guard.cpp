// corvane-tree-guard: holds a program's whole process tree below itself and ends it when
// the host lets go, however the host ends. See platform/tree_guard_protocol.hpp.
//
// Being a child subreaper, the guard inherits every orphan of the tree (a double-forked,
// setsid daemon included), so the tree can always be found: it is everything below the
// guard. The guard has no other children, so waiting for any child steals nobody's status.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>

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
}

// Every signal, as the kernel counts them. The guard blocks them all and reads them from a
// signalfd, so none but SIGKILL and SIGSTOP can end or halt it. The system calls are made
// directly: the C library's set functions leave out the two real-time signals it keeps for
// itself, whose default action would end the guard. A real fault still ends it: the kernel
// does not let a blocked fault signal stay pending.
using KernelSignalSet = std::uint64_t;
constexpr KernelSignalSet every_signal = ~KernelSignalSet{0};

bool set_signal_mask(int how, const KernelSignalSet* set, KernelSignalSet* old) {
    return ::syscall(SYS_rt_sigprocmask, how, set, old, sizeof(KernelSignalSet)) == 0;
}

int every_signal_fd() {
    return static_cast<int>(
        ::syscall(SYS_signalfd4, -1, &every_signal, sizeof every_signal, SFD_CLOEXEC | SFD_NONBLOCK));
}

enum class Life { with_host, with_program, outlives_host };

bool read_life(const char* word, Life& life) {
    if (std::strcmp(word, tree_guard::LIFE_WITH_HOST) == 0) life = Life::with_host;
    else if (std::strcmp(word, tree_guard::LIFE_WITH_PROGRAM) == 0) life = Life::with_program;
    else if (std::strcmp(word, tree_guard::LIFE_OUTLIVES_HOST) == 0) life = Life::outlives_host;
    else return false;
    return true;
}

struct Tree {
    pid_t root = -1;
    bool root_ended = false;
    int root_status = 0;
    bool exit_reported = false;

    // Tells the host once that the program has ended (the rest of the tree may live on).
    void report_root_exit() {
        if (!root_ended || exit_reported) return;
        exit_reported = true;
        report(Report::exited, root_status);
    }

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
[[noreturn]] void exit_like(Tree& tree) {
    tree.report_root_exit();
    if (!tree.root_ended) ::_exit(1);
    const int status = tree.root_status;
    if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
    const int signal = WTERMSIG(status);
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::signal(signal, SIG_DFL);
    const KernelSignalSet only = KernelSignalSet{1} << (signal - 1);
    (void)set_signal_mask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// Reads the pending signals; true when one of them asks the guard to end. Any other
// signal is ignored.
bool asked_to_end(int signals) {
    bool end = false;
    signalfd_siginfo info;
    while (::read(signals, &info, sizeof info) == sizeof info) {
        const auto signal = static_cast<int>(info.ssi_signo);
        end = end || signal == SIGTERM || signal == SIGINT || signal == SIGHUP;
    }
    return end;
}

// Readies the guard itself: its descriptors kept from the program, every signal read from
// a descriptor, the orphans of the tree handed to it. The signal descriptor, or -1 with
// errno set; `original` is the signal mask the program is to start with.
int prepare_guard(Life life, KernelSignalSet& original) {
    if (!set_signal_mask(SIG_BLOCK, &every_signal, &original)) return -1;
    int signals = every_signal_fd();
    if (signals < 0 || ::prctl(PR_SET_CHILD_SUBREAPER, 1) < 0) return -1;
    // Belt and braces beside the lifeline: the host's death also arrives as a signal.
    if (life != Life::outlives_host) ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    return signals;
}

// Starts the program (argv: its path, its argv[0], its arguments) as the tree's root and
// reports how that went. 0 once it runs; otherwise the guard's exit code.
int start_program(char** argv, const KernelSignalSet& original, Tree& tree) {
    int started[2];
    if (::pipe2(started, O_CLOEXEC) < 0) {
        report(Report::failed, errno);
        return 1;
    }
    const pid_t self = ::getpid();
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
        (void)set_signal_mask(SIG_SETMASK, &original, nullptr);
        ::execv(argv[0], argv + 1);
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
    return 0;
}

// The guard keeps none of the program's streams open: whoever reads them sees their end
// once the tree is gone.
void let_go_of_streams() {
    if (int null_device = ::open("/dev/null", O_RDWR | O_CLOEXEC); null_device >= 0) {
        for (int fd = 0; fd < 3; ++fd) ::dup2(null_device, fd);
        ::close(null_device);
    }
}

// Watches the lifeline and the signals until the tree is to end (or has ended by itself,
// when the guard exits from here).
void watch_tree(Life life, int signals, Tree& tree) {
    bool lifeline_open = true;
    for (;;) {
        pollfd watch[2] = {{lifeline_open ? tree_guard::LIFELINE_FD : -1, POLLIN, 0}, {signals, POLLIN, 0}};
        if (::poll(watch, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;  // cannot watch any more: end the tree rather than lose it
        }
        // The host never writes: readiness is the end of its write end.
        if (watch[0].revents != 0) {
            if (life != Life::outlives_host) return;
            lifeline_open = false;
            ::close(tree_guard::LIFELINE_FD);
        }
        if (watch[1].revents != 0) {
            if (asked_to_end(signals)) return;
            const bool children_left = tree.reap_ended();
            tree.report_root_exit();
            if (!children_left) exit_like(tree);  // the tree ended by itself
            if (tree.root_ended && life == Life::with_program) return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // argv: the guard, the tree's life, the program's path, the program's argv[0], its
    // arguments.
    Life life;
    if (argc < 4 || !read_life(argv[1], life)) return 64;
    // The two descriptors of the guard never reach the program.
    if (::fcntl(tree_guard::LIFELINE_FD, F_SETFD, FD_CLOEXEC) < 0 ||
        ::fcntl(tree_guard::REPORT_FD, F_SETFD, FD_CLOEXEC) < 0) {
        return 64;
    }
    // A report to a host that has gone must not end the guard before it ends the tree.
    ::signal(SIGPIPE, SIG_IGN);

    KernelSignalSet original = 0;
    const int signals = prepare_guard(life, original);
    if (signals < 0) {
        report(Report::failed, errno);
        return 1;
    }
    Tree tree;
    if (int failed = start_program(argv + 2, original, tree); failed != 0) return failed;
    let_go_of_streams();
    watch_tree(life, signals, tree);
    tree.end(signals);
    exit_like(tree);
}
