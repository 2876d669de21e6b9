// A value behind an ordinary blocking lock that turns broken for good when a holder ends
// abnormally (an exception leaves its scope while it holds the lock): the value may then
// be half-updated, so every later taker gets a failure instead of the value.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <string_view>
#include <utility>

#include "common/result.hpp"

namespace corvane::platform {

inline constexpr std::string_view BROKEN_LOCK_TEXT = "poisoned lock: another task failed inside";

template <class T>
class GuardedValue {
public:
    class Guard {
    public:
        Guard(Guard&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)), exceptions_at_entry_(other.exceptions_at_entry_) {}
        Guard& operator=(Guard&&) = delete;
        Guard(const Guard&) = delete;
        ~Guard() {
            if (!owner_) return;
            if (std::uncaught_exceptions() > exceptions_at_entry_) owner_->broken_ = true;
            owner_->mutex_.unlock();
        }
        T& operator*() const { return owner_->value_; }
        T* operator->() const { return &owner_->value_; }

    private:
        friend class GuardedValue;
        explicit Guard(GuardedValue* owner) : owner_(owner), exceptions_at_entry_(std::uncaught_exceptions()) {}
        GuardedValue* owner_;
        int exceptions_at_entry_;
    };

    GuardedValue() = default;
    explicit GuardedValue(T value) : value_(std::move(value)) {}

    // Blocks until the lock is free; a broken lock fails with BROKEN_LOCK_TEXT.
    Result<Guard> lock() {
        mutex_.lock();
        if (broken_) {
            mutex_.unlock();
            return fail(std::string(BROKEN_LOCK_TEXT));
        }
        return Guard(this);
    }

private:
    std::mutex mutex_;
    bool broken_ = false;  // read and written only under mutex_
    T value_{};
};

}  // namespace corvane::platform
