// Everything a host command can reach: the running application, the async run time and
// the seams that tests replace.
#pragma once

#include <asio.hpp>
#include <functional>
#include <string>

#include "platform/result.hpp"
#include "platform/runtime.hpp"
#include "command/engine_tool_limits.hpp"
#include "command/app_handle.hpp"

namespace corvane::command {

struct Host {
    AppHandle& app;
    platform::Runtime& runtime;
    // Hands a checked web link to the system's browser launcher; answers once the link is
    // handed over, or with the launcher's failure.
    std::function<asio::awaitable<Result<void>>(std::string url)> launch_browser;
    // Time limits of the release check and the dashboard start; tests shorten them.
    EngineToolLimits engine_tools{};
};

}  // namespace corvane::command
