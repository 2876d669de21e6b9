/*
 * Declares the handlers that load and save the preferences, each giving JSON or a failure.
 */
#pragma once

#include "command/command.hpp"
#include "command/host.hpp"

namespace corvane::desktop {

Result<command::Json> preferences_load_command(command::Host& host, const command::Invocation& call);
Result<command::Json> preferences_save_command(command::Host& host, const command::Invocation& call);

}  // namespace corvane::desktop
