// release_restart: ends the running engine, then has the application restart itself. The
// call never answers: the client that made it is gone before it could.
#pragma once

#include <asio.hpp>

#include "command/command.hpp"
#include "command/host.hpp"

namespace corvane::release {

// No arguments; never completes.
asio::awaitable<Result<command::Json>> release_restart_command(command::Host& host, command::Invocation& call);

}  // namespace corvane::release
