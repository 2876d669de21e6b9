#pragma once

#include <string_view>

#include "command/host.hpp"
#include "command/command.hpp"

namespace corvane::host {

// Only http and https links, and none holding a NUL, line feed or carriage return.
bool is_openable_link(std::string_view url);

Result<command::Json> open_external_command(command::Host& host, const command::Invocation& call);

}  // namespace corvane::host
