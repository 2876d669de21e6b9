// A first-come, first-served asynchronous lock: a waiting task is suspended, never a thread.
#pragma once

#include <asio.hpp>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace corvane::platform {

class AsyncLock {
public:
    class Guard {
    public:
        Guard() = default;
        explicit Guard(AsyncLock* lock) : lock_(lock) {}
        Guard(Guard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
        Guard& operator=(Guard&& other) noexcept {
            if (this != &other) {
                release();
                lock_ = std::exchange(other.lock_, nullptr);
            }
            return *this;
        }
        ~Guard() { release(); }
        void release() {
            if (lock_) std::exchange(lock_, nullptr)->unlock();
        }
        bool owns() const { return lock_ != nullptr; }

    private:
        AsyncLock* lock_ = nullptr;
    };

    // Suspends until the lock is ours; waiters are served in the order they asked.
    asio::awaitable<Guard> lock();

    bool try_lock();
    void unlock();

private:
    std::mutex mutex_;
    bool held_ = false;
    std::deque<std::function<void()>> waiters_;
};

}  // namespace corvane::platform
