// The engine host's commands, as the dispatcher runs them (tasks on the async run time),
// and the operations beneath them.
#pragma once

#include <asio.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "command/command.hpp"
#include "command/host.hpp"
#include "engine/engine_host.hpp"

namespace corvane::engine {

using command::Json;

inline constexpr std::string_view ENGINE_NOT_FOUND_TEXT =
    "Corvane engine not found. Install corvane-agent, or choose its executable in Settings. The app also finds "
    "project .venv installations.";

// `executable` (optional text), `cwd` (text), `events` (channel) → EngineLaunch.
asio::awaitable<Result<Json>> engine_start_command(command::Host& host, command::Invocation& call);
// `engineId`, `message` (texts) → null.
asio::awaitable<Result<Json>> engine_write_command(command::Host& host, command::Invocation& call);
// `engineId` (text) → null, always.
asio::awaitable<Result<Json>> engine_stop_command(command::Host& host, command::Invocation& call);

// Ends the running engine and starts a new one in the canonical `cwd`, its output relayed
// to `events` by reader tasks on `runtime`. Answers the EngineLaunch
// {"engineId", "executable", "cwd"}, keys in that order.
asio::awaitable<Result<Json>> engine_start(EngineHost& engines, platform::Runtime& runtime,
                                           const std::optional<std::string>& executable, const std::string& cwd,
                                           std::shared_ptr<command::Channel> events);

// Checks `message`, then hands it and a line feed to the engine `engine_id`. `readable`:
// the bytes readable from message.data(), as for platform::check_json_strictly.
asio::awaitable<Result<void>> engine_write(EngineHost& engines, std::string_view engine_id, std::string_view message,
                                           std::size_t readable = 0);

// Ends the engine `engine_id` if it is the running one; otherwise does nothing.
asio::awaitable<void> engine_stop(EngineHost& engines, std::string_view engine_id);

}  // namespace corvane::engine
