// The host command dispatcher: the one table of host commands.
#pragma once

#include <asio.hpp>
#include <string_view>

#include "main/host.hpp"
#include "shell/command.hpp"

namespace corvane::host {

using shell::Json;

using InPlaceBody = Result<Json> (*)(Host&, const shell::Invocation&);
using TaskBody = asio::awaitable<Result<Json>> (*)(Host&, shell::Invocation&);

struct CommandEntry {
    std::string_view name;
    InPlaceBody in_place = nullptr;  // runs on the event-loop thread
    TaskBody task = nullptr;         // runs on the async run time
};

// Answers whether the command is one of the host's; when it is, the call is answered
// (in place, or later by its task).
bool invoke_handler(Host& host, shell::Invocation call);

const CommandEntry* find_command(std::string_view name);

}  // namespace corvane::host
