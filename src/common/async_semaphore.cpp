#include "common/async_semaphore.hpp"

#include <memory>

namespace corvane::platform {

asio::awaitable<AsyncSemaphore::Permit> AsyncSemaphore::acquire() {
    auto executor = co_await asio::this_coro::executor;
    co_await asio::async_initiate<const asio::use_awaitable_t<>, void()>(
        // Reads only `this` (which outlives the waiter) and its own arguments: once the
        // handler is handed on, the waiter may resume on another thread at once. The executor
        // is its own copy for that reason: a reference would be into the waiter's frame.
        [this](auto handler, asio::any_io_executor executor) {  // NOLINT(performance-unnecessary-value-param)
            std::unique_lock guard(mutex_);
            if (free_ > 0) {
                --free_;
                guard.unlock();
                asio::post(executor, std::move(handler));
                return;
            }
            // std::function needs a copyable target; the handler is move-only.
            auto shared = std::make_shared<decltype(handler)>(std::move(handler));
            waiters_.push_back([shared, executor] { asio::post(executor, std::move(*shared)); });
        },
        asio::use_awaitable, executor);
    co_return Permit(this);
}

std::size_t AsyncSemaphore::waiting() {
    std::lock_guard guard(mutex_);
    return waiters_.size();
}

void AsyncSemaphore::give_back() {
    std::function<void()> next;
    {
        std::lock_guard guard(mutex_);
        if (waiters_.empty()) {
            ++free_;
            return;
        }
        // The permit passes straight to the first waiter, so nobody can overtake it.
        next = std::move(waiters_.front());
        waiters_.pop_front();
    }
    next();
}

}  // namespace corvane::platform
