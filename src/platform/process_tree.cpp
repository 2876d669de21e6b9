#include "platform/process_tree.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <map>
#include <set>
#include <unordered_map>

#include "platform/pidfd.hpp"

namespace corvane::platform {

namespace {

// Rounds of walking the tree until a walk finds nothing new and every member stopped.
// A member stuck in an uninterruptible call never shows as stopped; it is killed anyway.
constexpr int freeze_rounds = 50;
constexpr auto freeze_pause = std::chrono::milliseconds(1);

void signal_fd(int pidfd, int signal) { ::pidfd_send_signal(pidfd, signal, nullptr, 0); }

}  // namespace

std::vector<pid_t> tree_members(pid_t root, const std::vector<ProcessEntry>& table) {
    std::unordered_multimap<pid_t, pid_t> children;
    std::vector<pid_t> pending{root};
    for (const auto& process : table) {
        if (process.pid == root) continue;
        children.emplace(process.parent, process.pid);
        if (process.session == root || process.group == root) pending.push_back(process.pid);
    }
    std::set<pid_t> seen;
    std::vector<pid_t> members;
    while (!pending.empty()) {
        pid_t pid = pending.back();
        pending.pop_back();
        if (!seen.insert(pid).second) continue;
        if (pid != root) members.push_back(pid);
        auto [first, last] = children.equal_range(pid);
        for (auto it = first; it != last; ++it) pending.push_back(it->second);
    }
    return members;
}

asio::awaitable<void> kill_process_tree(ChildProcess& child) {
    if (!child.valid() || child.exit_status()) co_return;
    if (child.guarded()) {
        // The guard holds the whole tree, orphans included, and exits once it has ended it.
        child.end_tree();
        (void)co_await child.wait();
        co_return;
    }
    const pid_t root = child.pid();
    (void)child.send_signal(SIGSTOP);

    // Every member is held by a pidfd from the moment it is found, so a pid that is freed
    // and reused by an unrelated process is never signalled.
    std::map<pid_t, UniqueFd> frozen;
    asio::steady_timer pause(co_await asio::this_coro::executor);
    for (int round = 0; round < freeze_rounds; ++round) {
        auto table = process_table();
        auto members = tree_members(root, table);
        std::set<pid_t> in_tree(members.begin(), members.end());
        in_tree.insert(root);
        auto self = read_process(root);
        bool settled = !self || is_stopped(self->state);
        for (pid_t pid : members) {
            if (!frozen.contains(pid)) {
                UniqueFd pidfd(::pidfd_open(pid, 0));
                if (!pidfd) continue;
                // Read after opening: the pidfd now names the process whose links are checked.
                auto now = read_process(pid);
                if (!now || !(in_tree.contains(now->parent) || now->session == root || now->group == root)) continue;
                signal_fd(pidfd.get(), SIGSTOP);
                frozen.emplace(pid, std::move(pidfd));
                settled = false;
                continue;
            }
            auto now = read_process(pid);
            if (now && !is_stopped(now->state)) settled = false;
        }
        if (settled) break;
        pause.expires_after(freeze_pause);
        co_await pause.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
    }

    for (auto& [pid, pidfd] : frozen) signal_fd(pidfd.get(), SIGKILL);
    // The child leads its own session and group (it was started so); members of the group
    // that the walk could not reach go with it. Its pid cannot have been reused: its exit
    // has not been collected.
    if (auto self = read_process(root); self && self->group == root) ::kill(-root, SIGKILL);
    (void)child.terminate();
    (void)co_await child.wait();
}

}  // namespace corvane::platform
