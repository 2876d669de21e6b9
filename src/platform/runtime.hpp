// The async run time: worker threads running C++20 coroutines on Asio, plus a pool for
// blocking calls. It never runs on the GTK thread.
#pragma once

#include <asio.hpp>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <vector>

namespace corvane::platform {

class Runtime {
public:
    // Throws std::system_error when a thread cannot be created; the threads already made
    // are ended first.
    explicit Runtime(unsigned workers = 4, unsigned blocking_threads = 8);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    asio::io_context& io() { return io_; }
    asio::any_io_executor executor() { return io_.get_executor(); }

    // Starts a detached task: nobody waits for it, it runs to its end on its own.
    void spawn(asio::awaitable<void> task);

    // Runs a task to completion from a thread that is not one of the run time's workers.
    template <class T>
    T block_on(asio::awaitable<T> task) {
        // Results need not be default-constructible, so the value travels in an optional.
        std::optional<T> value;
        block_on([](asio::awaitable<T> inner, std::optional<T>& out) -> asio::awaitable<void> {
            out.emplace(co_await std::move(inner));
        }(std::move(task), value));
        return std::move(*value);
    }
    void block_on(asio::awaitable<void> task);

    // Runs a blocking function on the blocking pool and resumes the caller with its result.
    template <class F>
    auto run_blocking(F fn) -> asio::awaitable<decltype(fn())> {
        using T = decltype(fn());
        co_return co_await asio::async_initiate<const asio::use_awaitable_t<>, void(std::exception_ptr, T)>(
            [this, fn = std::move(fn)](auto handler) mutable {
                asio::post(blocking_, [this, fn = std::move(fn), handler = std::move(handler)]() mutable {
                    auto ex = asio::get_associated_executor(handler, io_.get_executor());
                    try {
                        T value = fn();
                        asio::post(ex, [handler = std::move(handler), value = std::move(value)]() mutable {
                            std::move(handler)(nullptr, std::move(value));
                        });
                    } catch (...) {
                        asio::post(ex, [handler = std::move(handler), error = std::current_exception()]() mutable {
                            std::move(handler)(error, T{});
                        });
                    }
                });
            },
            asio::use_awaitable);
    }

    bool on_worker_thread() const;
    void stop();

private:
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    asio::thread_pool blocking_;
    std::vector<std::thread> workers_;
    std::vector<std::thread> blocking_threads_;  // attached to blocking_
};

}  // namespace corvane::platform
