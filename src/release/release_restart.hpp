// release_restart: ends the running engine, then has the application restart itself. The
// call never answers: the client that made it is gone before it could.
#pragma once

#include <asio.hpp>

#include "main/host.hpp"
#include "shell/command.hpp"

namespace corvane::release {

// No arguments; never completes.
asio::awaitable<Result<shell::Json>> release_restart_command(host::Host& host, shell::Invocation& call);

}  // namespace corvane::release
