// Ending a child together with every process it started, directly or indirectly.
#pragma once

#include <sys/types.h>

#include <asio.hpp>
#include <vector>

#include "platform/child_process.hpp"
#include "platform/process_stat.hpp"

namespace corvane::platform {

// The processes that belong to the tree of `root`, root excluded: its descendants by parent
// links, and every process still in root's session or process group (orphans that were
// handed to init keep those). Pure, over a snapshot of the process table.
std::vector<pid_t> tree_members(pid_t root, const std::vector<ProcessEntry>& table);

// Kills `child` and its whole tree, then collects the child's exit. A guarded child's
// guard ends the tree itself. Otherwise the tree is frozen with SIGSTOP first, so no
// member can fork away while it is walked; then every member, the child's process group
// and the child are killed (an orphan that left both session and group is out of reach).
// Does nothing when the child's exit was already collected. Never fails; waits suspend
// the task, not its thread.
asio::awaitable<void> kill_process_tree(ChildProcess& child);

}  // namespace corvane::platform
