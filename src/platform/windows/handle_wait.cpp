#include "platform/windows/handle_wait.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>

#include "platform/windows/job_process.hpp"

namespace corvane::platform {

namespace {

using asio::experimental::as_tuple;

// Asio's object_handle wait offers no per-operation cancellation; this one cancels the
// handle's waits when its own slot is told to. The caller's frame keeps the handle for the
// whole wait, so the initiation holds only a pointer to it: GCC 12 destroys the state of a
// use_awaitable initiation once more than it made it, which for a shared owner freed the
// handle while its wait still ran.
asio::awaitable<asio::error_code> cancellable_wait(asio::windows::object_handle& watched) {
    // A cancellation that came before the slot below is assigned is not seen by it: it is
    // in the task's state, looked at here. Nothing runs between this look and the start of
    // the wait, as the wait and whatever cancels it share one strand (handle_signalled).
    co_await asio::this_coro::throw_if_cancelled(false);
    if ((co_await asio::this_coro::cancellation_state).cancelled() != asio::cancellation_type::none) {
        co_return asio::error::operation_aborted;
    }
    auto token = as_tuple(asio::use_awaitable);
    auto [error] = co_await asio::async_initiate<decltype(token), void(asio::error_code)>(
        [handle = &watched](auto handler) {
            auto slot = asio::get_associated_cancellation_slot(handler);
            if (slot.is_connected()) {
                slot.assign([handle](asio::cancellation_type) {
                    asio::error_code ignored;
                    handle->cancel(ignored);
                });
            }
            handle->async_wait([handler = std::move(handler), slot](asio::error_code error) mutable {
                if (slot.is_connected()) slot.clear();
                std::move(handler)(error);
            });
        },
        token);
    co_return error;
}

asio::awaitable<bool> wait_on_strand(UniqueHandle copy, std::optional<std::chrono::milliseconds> limit) {
    auto executor = co_await asio::this_coro::executor;
    asio::windows::object_handle watched(executor, copy.release());
    if (!limit) co_return !co_await cancellable_wait(watched);
    using namespace asio::experimental::awaitable_operators;
    asio::steady_timer deadline(executor, *limit);
    auto first = co_await (cancellable_wait(watched) || deadline.async_wait(as_tuple(asio::use_awaitable)));
    co_return first.index() == 0 && !std::get<0>(first);
}

}  // namespace

asio::awaitable<bool> handle_signalled(HANDLE handle, std::optional<std::chrono::milliseconds> limit) {
    UniqueHandle copy = duplicate_handle(handle, SYNCHRONIZE);
    if (!copy) co_return true;
    // On the run time's several workers the deadline's end, which cancels the wait, could
    // come between the wait's look at its cancellation and its start; the cancellation was
    // then lost and the group waited for a handle that might never be signalled. A strand
    // of its own orders the two.
    auto strand = asio::make_strand(co_await asio::this_coro::executor);
    co_return co_await asio::co_spawn(strand, wait_on_strand(std::move(copy), limit), asio::use_awaitable);
}

}  // namespace corvane::platform
