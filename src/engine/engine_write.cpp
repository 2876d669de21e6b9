#include <algorithm>

#include "command/command_args.hpp"
#include "engine/acp_message_check.hpp"
#include "engine/engine_commands.hpp"

namespace corvane::engine {

asio::awaitable<Result<void>> engine_write(EngineHost& engines, std::string_view engine_id, std::string_view message,
                                           std::size_t readable) {
    if (auto checked = check_acp_message(message, readable); !checked) co_return checked.failure();

    auto guard = co_await engines.lock();
    RunningEngine* engine = engines.running();
    if (!engine || engine->id != engine_id) co_return fail(std::string(ENGINE_CLOSED_TEXT));
    std::shared_ptr<StdinWriter> writer = engine->input;

    // The line is the message and a line feed, handed over in pieces; the lock, held
    // across all of them, keeps lines of different calls from interleaving.
    const std::size_t line_length = message.size() + 1;
    for (std::size_t start = 0; start < line_length; start += StdinWriter::MAX_HAND_OVER_BYTES) {
        std::size_t end = std::min(line_length, start + StdinWriter::MAX_HAND_OVER_BYTES);
        std::string_view bytes = message.substr(start, std::min(end, message.size()) - start);
        auto handed = co_await writer->hand_over(bytes, end == line_length ? "\n" : "");
        if (!handed) co_return handed.failure();
    }
    co_return Result<void>{};
}

asio::awaitable<Result<Json>> engine_write_command(command::Host& host, command::Invocation& call) {
    // A message of megabytes is taken out of the call, not copied; the bridge built it
    // with room for the check to read it in place.
    auto args = command::read_args(call, command::TextArg{"engineId"}, command::TakenTextArg{"message"});
    if (!args) co_return args.failure();
    const auto& [engine_id, message] = *args;
    auto written = co_await engine_write(host.app.states().get<EngineHost>(), engine_id, message, message.capacity());
    if (!written) co_return written.failure();
    co_return Json(nullptr);
}

}  // namespace corvane::engine
