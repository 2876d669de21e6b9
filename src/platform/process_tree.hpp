// Ending a child together with every process it started, directly or indirectly.
#pragma once

#include <sys/types.h>

#include <asio.hpp>
#include <chrono>
#include <map>
#include <vector>

#include "platform/child_process.hpp"
#include "platform/process_stat.hpp"
#include "platform/unique_fd.hpp"

namespace corvane::platform {

// How long the host lets a guard end its tree before it ends the tree itself: far more
// than a guard that runs takes, short enough that no stop or exit seems to hang.
inline constexpr std::chrono::milliseconds GUARD_ANSWER_LIMIT{1500};

// The processes that belong to the tree of `root`, root excluded: its descendants by parent
// links, and every process still in root's session or process group (orphans that were
// handed to init keep those). Pure, over a snapshot of the process table.
std::vector<pid_t> tree_members(pid_t root, const std::vector<ProcessEntry>& table);

// Ends the tree of one process that is still there: freezes it with SIGSTOP, round after
// round, so no member can fork away while it is walked, then kills every member, the root's
// process group and the root. Each member is held by a pidfd from the moment it is found,
// so a pid that is freed and reused by an unrelated process is never signalled.
class TreeFreeze {
public:
    // `root_pidfd` names the root for as long as the freeze lasts; the caller keeps it.
    TreeFreeze(pid_t root, int root_pidfd);
    // One walk: stops what it finds. True once a walk found nothing new and every member
    // stopped (a member stuck in an uninterruptible call never shows as stopped).
    bool walk();
    // Kills every member found, then the root's group and the root.
    void kill_all();

    static constexpr int rounds = 50;
    static constexpr auto pause = std::chrono::milliseconds(1);

private:
    pid_t root_;
    int root_pidfd_;
    std::map<pid_t, UniqueFd> frozen_;
};

// The same, for a thread that may block: walks, pauses and kills.
void end_tree_now(pid_t root, int root_pidfd);

// Kills `child` and its whole tree, then collects the child's exit. A guarded child's
// guard ends the tree itself; when it has not done so within GUARD_ANSWER_LIMIT (stopped,
// say), the host ends the guard's tree and the guard. An unguarded child's tree is ended
// as TreeFreeze does (an orphan that left both session and group is out of reach). Does
// nothing when the tree has already ended. Never fails; waits suspend the task, not its
// thread.
asio::awaitable<void> kill_process_tree(ChildProcess& child);

}  // namespace corvane::platform
