#include "platform/process_tree.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "platform/pidfd.hpp"

namespace corvane::platform {

namespace {

// Rounds of walking the tree until a walk finds nothing new and every member stopped.
// A member stuck in an uninterruptible call never shows as stopped; it is killed anyway.
constexpr int freeze_rounds = 50;
constexpr auto freeze_pause = std::chrono::milliseconds(1);

std::optional<ProcessEntry> read_process(pid_t pid) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    char buffer[1024];
    ssize_t length;
    do {
        length = ::read(fd.get(), buffer, sizeof buffer);
    } while (length < 0 && errno == EINTR);
    if (length <= 0) return std::nullopt;
    return parse_process_stat(std::string_view(buffer, static_cast<std::size_t>(length)));
}

std::vector<ProcessEntry> process_table() {
    std::vector<ProcessEntry> table;
    DIR* proc = ::opendir("/proc");
    if (!proc) return table;
    while (dirent* entry = ::readdir(proc)) {
        int pid = 0;
        std::string_view name(entry->d_name);
        auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (error != std::errc() || end != name.data() + name.size() || pid <= 0) continue;
        if (auto process = read_process(pid)) table.push_back(*process);
    }
    ::closedir(proc);
    return table;
}

bool is_stopped(char state) { return state == 'T' || state == 't' || state == 'Z' || state == 'X'; }

void signal_fd(int pidfd, int signal) { ::pidfd_send_signal(pidfd, signal, nullptr, 0); }

}  // namespace

std::optional<ProcessEntry> parse_process_stat(std::string_view text) {
    // "pid (comm) state ppid pgrp session ..."; comm ends at the last ')'.
    auto close = text.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    ProcessEntry entry;
    auto parse_int = [](std::string_view& rest, pid_t& out) {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), out);
        if (error != std::errc()) return false;
        rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
        return true;
    };
    std::string_view head = text.substr(0, close);
    if (!parse_int(head, entry.pid)) return std::nullopt;
    std::string_view rest = text.substr(close + 1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    entry.state = rest.front();
    rest.remove_prefix(1);
    if (!parse_int(rest, entry.parent) || !parse_int(rest, entry.group) || !parse_int(rest, entry.session)) {
        return std::nullopt;
    }
    return entry;
}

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
