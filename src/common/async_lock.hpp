// A first-come, first-served asynchronous lock: a waiting task is suspended, never a thread.
#pragma once

#include "common/async_semaphore.hpp"

namespace corvane::platform {

class AsyncLock {
public:
    using Guard = AsyncSemaphore::Permit;

    // Suspends until the lock is ours; waiters are served in the order they asked.
    asio::awaitable<Guard> lock() { return permit_.acquire(); }

private:
    AsyncSemaphore permit_{1};
};

}  // namespace corvane::platform
