// The `engine_discover` host command.
#pragma once

#include <asio.hpp>

#include "command/command.hpp"
#include "command/host.hpp"

namespace corvane::discovery {

// `cwd` (optional text, used unchanged) → DiscoveryReport. Runs on the async run time.
asio::awaitable<Result<command::Json>> engine_discover_command(command::Host& host, command::Invocation& call);

}  // namespace corvane::discovery
