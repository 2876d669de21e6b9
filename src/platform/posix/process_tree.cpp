#include "platform/process_tree.hpp"
#include "platform/tree_freeze.hpp"

#include <unistd.h>
#include <asio/experimental/as_tuple.hpp>

#include <csignal>
#include <set>
#include <thread>
#include <unordered_map>

#include "platform/child_registry.hpp"
#include "platform/pidfd.hpp"

namespace corvane::platform {

namespace {

void signal_fd(int pidfd, int signal) { ::pidfd_send_signal(pidfd, signal, nullptr, 0); }

asio::awaitable<void> sleep_for(std::chrono::milliseconds span) {
    asio::steady_timer pause(co_await asio::this_coro::executor, span);
    co_await pause.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
}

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

TreeFreeze::TreeFreeze(pid_t root, int root_pidfd) : root_(root), root_pidfd_(root_pidfd) {
    signal_fd(root_pidfd_, SIGSTOP);
}

bool TreeFreeze::walk() {
    auto table = process_table();
    auto members = tree_members(root_, table);
    std::set<pid_t> in_tree(members.begin(), members.end());
    in_tree.insert(root_);
    auto self = read_process(root_);
    bool settled = !self || is_stopped(self->state);
    for (pid_t pid : members) {
        if (!frozen_.contains(pid)) {
            UniqueFd pidfd(::pidfd_open(pid, 0));
            if (!pidfd) continue;
            // Read after opening: the pidfd now names the process whose links are checked.
            auto now = read_process(pid);
            if (!now || !(in_tree.contains(now->parent) || now->session == root_ || now->group == root_)) continue;
            signal_fd(pidfd.get(), SIGSTOP);
            frozen_.emplace(pid, std::move(pidfd));
            settled = false;
            continue;
        }
        auto now = read_process(pid);
        if (now && !is_stopped(now->state)) settled = false;
    }
    return settled;
}

void TreeFreeze::kill_all() {
    for (auto& [pid, pidfd] : frozen_) signal_fd(pidfd.get(), SIGKILL);
    // Members of the root's group that the walk could not reach go with it. Its pid cannot
    // have been reused while the caller holds its pidfd and has not collected it.
    if (auto self = read_process(root_); self && self->group == root_) ::kill(-root_, SIGKILL);
    signal_fd(root_pidfd_, SIGKILL);
}

void end_tree_now(pid_t root, int root_pidfd) {
    TreeFreeze freeze(root, root_pidfd);
    for (int round = 0; round < TreeFreeze::rounds && !freeze.walk(); ++round)
        std::this_thread::sleep_for(TreeFreeze::pause);
    freeze.kill_all();
}

asio::awaitable<void> kill_process_tree(ChildProcess& child) {
    if (!child.valid() || child.tree_ended()) co_return;
    if (child.guarded()) {
        // The guard holds the whole tree, orphans included, and exits once it has ended it.
        child.end_tree();
        if (co_await child.wait_for_tree_end(GUARD_ANSWER_LIMIT)) {
            // A guard that was killed left its tree to the host: ended before this returns.
            if (child.guard_killed()) co_await children::sweep_orphans_now();
            co_return;
        }
    }
    // An unguarded child, or a guard that did not answer: what is below it is its tree.
    TreeFreeze freeze(child.pid(), child.pidfd());
    for (int round = 0; round < TreeFreeze::rounds && !freeze.walk(); ++round) co_await sleep_for(TreeFreeze::pause);
    freeze.kill_all();
    // A process killed with SIGKILL ends at once unless the system holds it in a call; the
    // wait stays bounded, and what is left is collected by a waiter of its own.
    (void)co_await child.wait_for_tree_end(GUARD_ANSWER_LIMIT);
    if (child.guarded()) co_await children::sweep_orphans_now();
}

}  // namespace corvane::platform
