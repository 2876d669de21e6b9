#include "platform/process_tree.hpp"

namespace corvane::platform {

asio::awaitable<void> kill_process_tree(ChildProcess& child) {
    if (!child.valid() || child.tree_ended()) co_return;
    child.end_tree();
    // The system ends the job's processes on its own; this only waits for them to be gone.
    (void)co_await child.wait_for_tree_end(GUARD_ANSWER_LIMIT);
    (void)child.try_wait();
}

}  // namespace corvane::platform
