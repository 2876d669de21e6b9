// Everything a host command can reach: the running application, the async run time and
// the seams that tests replace.
#pragma once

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
    // Hands a checked web link to the system's browser launcher.
    std::function<Result<void>(const std::string& url)> launch_browser;
    // Time limits of the release check and the dashboard start; tests shorten them.
    EngineToolLimits engine_tools{};
};

}  // namespace corvane::command
