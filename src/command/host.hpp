// Everything a host command can reach: the running application, the async run time and
// the seams that tests replace.
#pragma once

#include <asio.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "command/app_handle.hpp"
#include "command/engine_tool_limits.hpp"
#include "common/async_semaphore.hpp"
#include "common/result.hpp"
#include "platform/runtime.hpp"

namespace corvane::command {

struct Host {
    AppHandle& app;
    platform::Runtime& runtime;
    // Hands a checked web link to the system's browser launcher; answers once the link is
    // handed over, or with the launcher's failure.
    std::function<asio::awaitable<Result<void>>(std::string url)> launch_browser;
    // Time limits of the release check and the dashboard start; tests shorten them.
    EngineToolLimits engine_tools{};
    // The page's calls that start processes (probes, the release check, the update, the
    // dashboard) run this many at a time; the others wait their turn, so no flood of calls
    // can run the host out of processes or descriptors.
    static constexpr std::size_t PROCESS_CALL_LIMIT = 4;
    std::shared_ptr<platform::AsyncSemaphore> process_calls =
        std::make_shared<platform::AsyncSemaphore>(PROCESS_CALL_LIMIT);
};

}  // namespace corvane::command
