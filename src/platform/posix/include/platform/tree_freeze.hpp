// Freezing and ending a POSIX process tree that no guard watches over.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <vector>

#include "platform/process_stat.hpp"
#include "platform/unique_fd.hpp"

namespace corvane::platform {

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

}  // namespace corvane::platform
