// The host commands of the agent choice: load, save (secrets to the secret store), the
// well-known agents found on PATH, and the terminal sign-in.
#pragma once

#include <asio.hpp>

#include "command/command.hpp"
#include "command/host.hpp"

namespace corvane::agent {

// No arguments → {"agent": the record, each secret with "kept" (whether a value is kept)}.
asio::awaitable<Result<command::Json>> agent_load_command(command::Host& host, command::Invocation& call);
// `agent` (the record; a secret may carry its new `value`) → {"sessionOnly": [names], "reason"}.
asio::awaitable<Result<command::Json>> agent_save_command(command::Host& host, command::Invocation& call);
// No arguments → [{"id", "name", "command", "args"}].
Result<command::Json> agent_find_command(command::Host& host, const command::Invocation& call);
// `args` (list of texts), `env` (object of texts), `ownArgs` (optional boolean: `args` in place
// of the agent's own) → null once the terminal has started.
asio::awaitable<Result<command::Json>> agent_terminal_command(command::Host& host, command::Invocation& call);

}  // namespace corvane::agent
