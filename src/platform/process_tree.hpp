// Ending a child together with every process it started, directly or indirectly.
#pragma once

#include <asio.hpp>
#include <chrono>

#include "platform/child_process.hpp"

namespace corvane::platform {

// How long the host lets a guard end its tree before it ends the tree itself: far more
// than a guard that runs takes, short enough that no stop or exit seems to hang.
inline constexpr std::chrono::milliseconds GUARD_ANSWER_LIMIT{1500};

// Kills `child` and its whole tree, then collects the child's exit. Does nothing when the
// tree has already ended. Never fails; waits suspend the task, not its thread.
//   POSIX: a guarded child's guard ends the tree itself; when it has not done so within
//   GUARD_ANSWER_LIMIT (stopped, say), the host ends the guard's tree and the guard. An
//   unguarded child's tree is ended as TreeFreeze does (an orphan that left both session
//   and group is out of reach).
//   Windows: the child's job is ended, which ends every process of the tree at once; the
//   wait for the last of them is bounded by GUARD_ANSWER_LIMIT.
asio::awaitable<void> kill_process_tree(ChildProcess& child);

}  // namespace corvane::platform
