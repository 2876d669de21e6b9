/*
 * Passes one lock from task to task. held_ and the waiter queue change only under mutex_, and each
 * waiter is resumed by a post to its own executor. On a handover held_ stays true, so the resumed
 * lock() builds its Guard without checking again.
 */
#include "platform/async_lock.hpp"

namespace corvane::platform {

asio::awaitable<AsyncLock::Guard> AsyncLock::lock() {
    auto executor = co_await asio::this_coro::executor;
    co_await asio::async_initiate<const asio::use_awaitable_t<>, void()>(
        [this, executor](auto handler) {
            std::unique_lock guard(mutex_);
            if (!held_) {
                held_ = true;
                guard.unlock();
                asio::post(executor, std::move(handler));
                return;
            }
            // std::function needs a copyable target; the handler is move-only.
            auto shared = std::make_shared<decltype(handler)>(std::move(handler));
            // The entry keeps the raw executor and handler until unlock() pops it; nothing else
            // removes a waiter.
            waiters_.push_back([shared, executor] { asio::post(executor, std::move(*shared)); });
        },
        asio::use_awaitable);
    co_return Guard(this);
}

bool AsyncLock::try_lock() {
    std::lock_guard guard(mutex_);
    if (held_) return false;
    held_ = true;
    return true;
}

void AsyncLock::unlock() {
    std::function<void()> next;
    {
        std::lock_guard guard(mutex_);
        if (waiters_.empty()) {
            held_ = false;
            return;
        }
        // Ownership passes straight to the first waiter, so nobody can overtake it.
        next = std::move(waiters_.front());
        waiters_.pop_front();
    }
    // Called once mutex_ is released, so the handler is never posted under it.
    next();
}

}  // namespace corvane::platform
