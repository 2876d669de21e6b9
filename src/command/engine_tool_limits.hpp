// The time limits and size caps of the engine tools. The defaults are the product's; tests
// shorten the time limits through the Host they run commands on.
#pragma once

#include <chrono>
#include <cstddef>

namespace corvane::command {

inline constexpr std::chrono::milliseconds RELEASE_STATUS_TIMEOUT{45'000};
// More than any real release record: an engine that prints more is cut off, not buffered.
inline constexpr std::size_t RELEASE_OUTPUT_CAP = std::size_t{16} * 1024 * 1024;
inline constexpr std::chrono::milliseconds DASHBOARD_STARTUP_TIMEOUT{90'000};
inline constexpr std::chrono::milliseconds DASHBOARD_POLL_INTERVAL{100};

struct EngineToolLimits {
    // From the start of the engine's release check to the end of its output and its exit.
    std::chrono::milliseconds release_status_timeout = RELEASE_STATUS_TIMEOUT;
    // The most bytes read from each of the release check's two output streams.
    std::size_t release_output_cap = RELEASE_OUTPUT_CAP;
    // From the start of the readiness wait; a wait of exactly this long is still in time.
    std::chrono::milliseconds dashboard_startup_timeout = DASHBOARD_STARTUP_TIMEOUT;
    // The sleep at the end of the dashboard log while the dashboard still runs.
    std::chrono::milliseconds dashboard_poll_interval = DASHBOARD_POLL_INTERVAL;
};

}  // namespace corvane::command
