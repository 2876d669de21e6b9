// The `engine_discover` host command.
#pragma once

#include <asio.hpp>

#include "main/host.hpp"
#include "shell/command.hpp"

namespace corvane::discovery {

// `cwd` (optional text, used unchanged) → DiscoveryReport. Runs on the async run time.
asio::awaitable<Result<shell::Json>> engine_discover_command(host::Host& host, shell::Invocation& call);

}  // namespace corvane::discovery
