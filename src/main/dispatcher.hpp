// The host command dispatcher: the one table of host commands.
#pragma once

#include <asio.hpp>
#include <string_view>

#include "command/command.hpp"
#include "command/host.hpp"

namespace corvane::desktop {

using command::Json;

using InPlaceBody = Result<command::Json> (*)(command::Host&, const command::Invocation&);
using TaskBody = asio::awaitable<Result<command::Json>> (*)(command::Host&, command::Invocation&);

struct CommandEntry {
    std::string_view name;
    InPlaceBody in_place = nullptr;  // runs on the event-loop thread
    TaskBody task = nullptr;         // runs on the async run time
    bool starts_processes = false;   // a task that waits for one of Host::process_calls first
};

// Answers whether the command is one of the host's; when it is, the call is answered
// (in place, or later by its task).
bool invoke_handler(command::Host& host, command::Invocation call);

const CommandEntry* find_command(std::string_view name);

}  // namespace corvane::desktop
