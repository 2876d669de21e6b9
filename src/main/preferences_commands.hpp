#pragma once

#include "main/host.hpp"
#include "shell/command.hpp"

namespace corvane::host {

Result<shell::Json> preferences_load_command(Host& host, const shell::Invocation& call);
Result<shell::Json> preferences_save_command(Host& host, const shell::Invocation& call);

}  // namespace corvane::host
