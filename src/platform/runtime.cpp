#include "platform/runtime.hpp"

#include <cstdio>
#include <exception>

#include "common/callback_guard.hpp"

namespace corvane::platform {

namespace {
thread_local const Runtime* current_runtime = nullptr;
}

// The pool's own threads are made in its constructor, and one that cannot be made leaves
// the others waiting for ever; so the pool starts empty and our threads join it.
Runtime::Runtime(unsigned workers, unsigned blocking_threads) : work_(asio::make_work_guard(io_)), blocking_(0) {
    try {
        for (unsigned i = 0; i < blocking_threads; ++i) {
            blocking_threads_.emplace_back([this] {
                for (;;) {
                    if (!run_guarded("blocking task", [this] { blocking_.attach(); })) return;
                }
            });
        }
        for (unsigned i = 0; i < workers; ++i) {
            workers_.emplace_back([this] {
                current_runtime = this;
                // A handler that throws is a fault of its own; the worker goes on serving.
                for (;;) {
                    if (!run_guarded("async task", [this] { io_.run(); })) return;
                }
            });
        }
    } catch (...) {
        stop();
        throw;
    }
}

Runtime::~Runtime() { stop(); }

void Runtime::stop() {
    work_.reset();
    io_.stop();
    for (auto& worker : workers_) {
        if (worker.joinable()) worker.join();
    }
    workers_.clear();
    blocking_.stop();
    for (auto& thread : blocking_threads_) {
        if (thread.joinable()) thread.join();
    }
    blocking_threads_.clear();
    blocking_.join();
}

bool Runtime::on_worker_thread() const { return current_runtime == this; }

void Runtime::spawn(asio::awaitable<void> task) {
    asio::co_spawn(io_, std::move(task), [](const std::exception_ptr& error) {
        // Tasks report failures as values; an escaping exception is a broken invariant.
        if (!error) return;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "corvane: task failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "corvane: task failed\n");
        }
    });
}

void Runtime::block_on(asio::awaitable<void> task) {
    std::promise<void> done;
    auto result = done.get_future();
    asio::co_spawn(io_, std::move(task), [&done](const std::exception_ptr& error) {
        if (error) done.set_exception(error);
        else done.set_value();
    });
    result.get();
}

}  // namespace corvane::platform
