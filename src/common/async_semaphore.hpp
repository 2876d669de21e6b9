// A first-come, first-served asynchronous semaphore: up to `count` holders at a time; a
// waiting task is suspended, never a thread. AsyncLock is the one of a single permit.
#pragma once

#include <asio.hpp>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace corvane::platform {

class AsyncSemaphore {
public:
    // Gives its permit back when dropped.
    class Permit {
    public:
        Permit() = default;
        explicit Permit(AsyncSemaphore* owner) : owner_(owner) {}
        Permit(Permit&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
        Permit& operator=(Permit&& other) noexcept {
            if (this != &other) {
                release();
                owner_ = std::exchange(other.owner_, nullptr);
            }
            return *this;
        }
        ~Permit() { release(); }
        void release() {
            if (owner_) std::exchange(owner_, nullptr)->give_back();
        }
        bool owns() const { return owner_ != nullptr; }

    private:
        AsyncSemaphore* owner_ = nullptr;
    };

    explicit AsyncSemaphore(std::size_t count) : free_(count) {}
    AsyncSemaphore(const AsyncSemaphore&) = delete;
    AsyncSemaphore& operator=(const AsyncSemaphore&) = delete;

    // Suspends until a permit is ours; waiters are served in the order they asked. The
    // semaphore must outlive every waiter and every permit.
    asio::awaitable<Permit> acquire();

    // How many tasks wait for a permit now.
    std::size_t waiting();

private:
    void give_back();

    std::mutex mutex_;
    std::size_t free_;
    std::deque<std::function<void()>> waiters_;
};

}  // namespace corvane::platform
