#include "platform/child_registry.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <asio/experimental/as_tuple.hpp>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "platform/pidfd.hpp"
#include "platform/process_stat.hpp"
#include "platform/process_tree.hpp"
#include "platform/tree_freeze.hpp"
#include "platform/unique_fd.hpp"

namespace corvane::platform::children {

namespace {

// How long a sweep waits for one killed orphan to end before it goes on to the next.
constexpr int orphan_end_wait_ms = 1000;
// Rounds of one sweep: each round takes the orphans that the last one handed to the host.
constexpr int sweep_rounds = 100;

struct WatchedGuard {
    pid_t pid;
    UniqueFd pidfd;
    bool ends_with_host;
};

struct Registry {
    std::mutex starting;  // see starting(); also held by a sweep
    std::mutex mutex;     // the fields below
    std::set<pid_t> known;
    std::vector<WatchedGuard> guards;
    UniqueFd wake;  // an eventfd that makes the watch thread read `guards` again
};

// Never destroyed: detached threads use it until the process ends.
Registry& registry() {
    static auto* shared = new Registry;
    return *shared;
}

void wake_watch() {
    auto& shared = registry();
    if (!shared.wake) return;
    std::uint64_t one = 1;
    (void)!::write(shared.wake.get(), &one, sizeof one);
}

bool ended_within(int pidfd, int limit_ms) {
    pollfd ready{pidfd, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&ready, 1, limit_ms);
    } while (rc < 0 && errno == EINTR);
    return rc > 0;
}

void collect(int pidfd) {
    siginfo_t info{};
    while (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG) < 0 &&
           errno == EINTR) {
    }
}

// Waits for any watched guard to end, then sweeps; for as long as the host runs.
void watch_guards() {
    auto& shared = registry();
    for (;;) {
        std::vector<pollfd> watched{{shared.wake.get(), POLLIN, 0}};
        {
            std::lock_guard hold(shared.mutex);
            for (const auto& guard : shared.guards) watched.push_back({guard.pidfd.get(), POLLIN, 0});
        }
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (watched[0].revents != 0) {
            std::uint64_t count = 0;
            (void)!::read(shared.wake.get(), &count, sizeof count);
        }
        std::set<int> ended;
        for (std::size_t i = 1; i < watched.size(); ++i) {
            if (watched[i].revents != 0) ended.insert(watched[i].fd);
        }
        if (ended.empty()) continue;
        {
            std::lock_guard hold(shared.mutex);
            std::erase_if(shared.guards, [&](const WatchedGuard& guard) { return ended.contains(guard.pidfd.get()); });
        }
        sweep_orphans();
    }
}

}  // namespace

void become_subreaper() {
    auto& shared = registry();
    if (shared.wake) return;
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) < 0) return;
    shared.wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!shared.wake) return;
    try {
        std::thread(watch_guards).detach();
    } catch (const std::system_error&) {
        // Without the watch, orphans are still swept at the host's exit.
    }
}

std::unique_lock<std::mutex> starting() { return std::unique_lock(registry().starting); }

void note_started(pid_t pid) {
    std::lock_guard hold(registry().mutex);
    registry().known.insert(pid);
}

void note_collected(pid_t pid) {
    std::lock_guard hold(registry().mutex);
    registry().known.erase(pid);
}

void watch_guard(pid_t guard, int pidfd, bool ends_with_host) {
    // A host that is no subreaper has no watch; its guards' orphans go to init.
    if (!registry().wake) return;
    UniqueFd copy(::fcntl(pidfd, F_DUPFD_CLOEXEC, 0));
    if (!copy) return;
    {
        std::lock_guard hold(registry().mutex);
        registry().guards.push_back({guard, std::move(copy), ends_with_host});
    }
    wake_watch();
}

void sweep_orphans() {
    auto& shared = registry();
    std::lock_guard no_start(shared.starting);
    const pid_t self = ::getpid();
    const pid_t own_session = ::getsid(0);
    for (int round = 0; round < sweep_rounds; ++round) {
        std::vector<pid_t> orphans;
        {
            auto table = process_table();
            std::lock_guard hold(shared.mutex);
            for (const auto& entry : table) {
                if (entry.parent == self && entry.session != own_session && !shared.known.contains(entry.pid)) {
                    orphans.push_back(entry.pid);
                }
            }
        }
        if (orphans.empty()) return;
        for (pid_t pid : orphans) {
            // The host's child: nobody else can collect it, so its pid names it until we do.
            UniqueFd pidfd(::pidfd_open(pid, 0));
            if (!pidfd) continue;
            auto now = read_process(pid);
            if (!now || now->parent != self) continue;
            if (now->state != 'Z') end_tree_now(pid, pidfd.get());
            if (ended_within(pidfd.get(), orphan_end_wait_ms)) collect(pidfd.get());
        }
    }
}

asio::awaitable<void> sweep_orphans_now() {
    // The sweeping thread is detached, so it must not touch the run time: a completion it
    // posted could resume the task, and the run time be destroyed, while the post is still
    // inside the scheduler. It only holds the write end of a pipe, closed as it ends; the
    // task waits for the read end to turn readable.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) co_return;  // no descriptor to spare: the watch thread sweeps in any case
    UniqueFd done(ends[0]);
    UniqueFd finished(ends[1]);
    try {
        std::thread([finished = std::move(finished)] { sweep_orphans(); }).detach();
    } catch (const std::system_error&) {
        co_return;  // no thread to spare: likewise
    }
    asio::posix::stream_descriptor watched(co_await asio::this_coro::executor, done.release());
    (void)co_await watched.async_wait(asio::posix::descriptor_base::wait_read,
                                      asio::experimental::as_tuple(asio::use_awaitable));
}

void end_trees_of_host(std::chrono::milliseconds limit) {
    auto& shared = registry();
    std::vector<std::pair<pid_t, UniqueFd>> ending;
    {
        std::lock_guard hold(shared.mutex);
        for (const auto& guard : shared.guards) {
            if (!guard.ends_with_host) continue;
            UniqueFd copy(::fcntl(guard.pidfd.get(), F_DUPFD_CLOEXEC, 0));
            if (copy) ending.emplace_back(guard.pid, std::move(copy));
        }
    }
    for (auto& [pid, pidfd] : ending) ::pidfd_send_signal(pidfd.get(), SIGTERM, nullptr, 0);
    const auto give_up = std::chrono::steady_clock::now() + limit;
    for (auto& [pid, pidfd] : ending) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
        if (ended_within(pidfd.get(), static_cast<int>(std::max<std::int64_t>(0, left.count())))) continue;
        // A guard that does not answer (stopped, say): its tree is below it.
        end_tree_now(pid, pidfd.get());
        (void)ended_within(pidfd.get(), orphan_end_wait_ms);
    }
    sweep_orphans();
}

}  // namespace corvane::platform::children
