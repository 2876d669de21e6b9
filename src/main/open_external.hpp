#pragma once

#include <asio.hpp>
#include <string_view>

#include "command/command.hpp"
#include "command/host.hpp"

namespace corvane::desktop {

// Only http and https links, and none holding a NUL, line feed or carriage return.
bool is_openable_link(std::string_view url);

// A task: the launcher is given the time to fail, so that the page can say when no browser
// opened the link.
asio::awaitable<Result<command::Json>> open_external_command(command::Host& host, command::Invocation& call);

}  // namespace corvane::desktop
