#pragma once

#include <string_view>

#include "main/host.hpp"
#include "shell/command.hpp"

namespace corvane::host {

// Only http and https links, and none holding a NUL, line feed or carriage return.
bool is_openable_link(std::string_view url);

Result<shell::Json> open_external_command(Host& host, const shell::Invocation& call);

}  // namespace corvane::host
