#pragma once

#include "command/host.hpp"
#include "command/command.hpp"

namespace corvane::desktop {

Result<command::Json> preferences_load_command(command::Host& host, const command::Invocation& call);
Result<command::Json> preferences_save_command(command::Host& host, const command::Invocation& call);

}  // namespace corvane::desktop
