/*
 * A hand-over waits in idle() until the pipe is free, copies its bytes into buffer_ and returns
 * while start_write() sends them on the strand; finished() then records the outcome and wakes the
 * next waiter. The mutex guards the flags, the failure text and the waiter, which callers and the
 * strand share. Background steps keep the writer alive through shared_from_this(), so it must be
 * made with create().
 */
#include "engine/stdin_writer.hpp"

#include "platform/os_error.hpp"

namespace corvane::engine {

std::shared_ptr<StdinWriter> StdinWriter::create(const asio::any_io_executor& executor, platform::PipeEnd pipe) {
    return std::make_shared<StdinWriter>(executor, std::move(pipe));
}

StdinWriter::StdinWriter(const asio::any_io_executor& executor, platform::PipeEnd pipe)
    : strand_(asio::make_strand(executor)), pipe_(platform::open_pipe_stream(strand_, std::move(pipe))) {}

asio::awaitable<void> StdinWriter::idle() {
    co_await asio::async_initiate<const asio::use_awaitable_t<>, void()>(
        [this](auto handler) {
            auto executor = asio::get_associated_executor(handler);
            std::unique_lock lock(mutex_);
            // A closed writer counts as idle too: the hand-over resumes and finds closed_ for
            // itself.
            if (!in_flight_ || closed_) {
                lock.unlock();
                asio::post(executor, std::move(handler));
                return;
            }
            // std::function needs a copyable target; the handler is move-only.
            auto shared = std::make_shared<decltype(handler)>(std::move(handler));
            // There is room for one waiter. A second hand-over waiting at the same time would
            // replace the first, so calls must not overlap.
            waiter_ = [shared, executor] { asio::post(executor, std::move(*shared)); };
        },
        asio::use_awaitable);
}

asio::awaitable<Result<void>> StdinWriter::hand_over(std::string_view bytes, std::string_view tail) {
    co_await idle();
    {
        std::lock_guard lock(mutex_);
        if (closed_) co_return fail(std::string(ENGINE_CLOSED_TEXT));
        if (failure_) {
            std::string text = std::move(*failure_);
            failure_.reset();
            co_return fail(std::move(text));
        }
        // buffer_ may change here because no write is in flight. Until finished() runs it must
        // stay as it is, since async_write reads it in place.
        buffer_.reserve(bytes.size() + tail.size());
        buffer_.assign(bytes);
        buffer_.append(tail);
        in_flight_ = true;
    }
    asio::dispatch(strand_, [self = shared_from_this()] { self->start_write(); });
    co_return Result<void>{};
}

void StdinWriter::start_write() {
    // Partial and interrupted writes are continued inside async_write.
    asio::async_write(
        pipe_, asio::buffer(buffer_),
        asio::bind_executor(strand_, [self = shared_from_this()](const asio::error_code& error, std::size_t) {
            self->finished(error);
        }));
}

void StdinWriter::finished(const asio::error_code& error) {
    std::function<void()> waiter;
    {
        std::lock_guard lock(mutex_);
        in_flight_ = false;
        // An error after close() is not kept: hand_over() checks closed_ before failure_.
        if (error && !closed_) failure_ = platform::os_error_text(error.value());
        waiter = std::exchange(waiter_, nullptr);
    }
    if (waiter) waiter();
}

void StdinWriter::close() {
    std::function<void()> waiter;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        closed_ = true;
        waiter = std::exchange(waiter_, nullptr);
    }
    if (waiter) waiter();
    // Closing cancels a write in flight; its completion then finds the writer closed.
    asio::post(strand_, [self = shared_from_this()] {
        asio::error_code ignored;
        self->pipe_.close(ignored);
    });
}

}  // namespace corvane::engine
