#include "release/release_restart.hpp"

#include <asio/experimental/as_tuple.hpp>

#include "engine/engine_host.hpp"

namespace corvane::release {

asio::awaitable<Result<command::Json>> release_restart_command(command::Host& host, command::Invocation& /*call*/) {
    co_await engine::stop_engine(host.app.states().get<engine::EngineHost>());
    host.app.request_restart();
    // Parked, not blocking a worker, until the process ends; a cancelled wait parks again,
    // so the page never receives an answer.
    asio::steady_timer never(co_await asio::this_coro::executor);
    for (;;) {
        never.expires_at(asio::steady_timer::time_point::max());
        co_await never.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
    }
}

}  // namespace corvane::release
