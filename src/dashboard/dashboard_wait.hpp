// The dashboard's readiness wait: reads the lines that this run of the dashboard adds to
// dashboard.log until one announces that it serves, the dashboard ends, or time runs out.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "platform/child_process.hpp"
#include "platform/unique_fd.hpp"

namespace corvane::dashboard {

// A log line that begins with these bytes (exactly, no trimming) announces readiness.
inline constexpr std::string_view READINESS_MARKER = "Corvane dashboard: http";
inline constexpr std::size_t LOG_READ_BUFFER_BYTES = 8192;

// What the wait owns, handed over whole by dashboard_open.
struct DashboardStartup {
    platform::ChildProcess child;    // the started dashboard, never ended by the host
    platform::UniqueFd log_reader;   // read-only, positioned where this run's output begins
    std::filesystem::path log_path;  // for the failure texts only
};

struct DashboardWaitLimits {
    std::chrono::milliseconds startup_timeout;
    std::chrono::milliseconds poll_interval;
};

// Reads lines through one buffer: up to and including the next line feed, or to the
// current end of the file. Bytes read before the end of the file are a line of their own;
// the next read starts a new one. Lines are bytes: the marker is ASCII, and a character
// split across two of the dashboard's writes must not fail the wait.
class LogLineReader {
public:
    explicit LogLineReader(int fd) : fd_(fd) {}
    // Replaces `line`; answers the bytes read, 0 at the end of the file.
    Result<std::size_t> read_line(std::string& line);

private:
    int fd_;
    char buffer_[LOG_READ_BUFFER_BYTES];
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

bool is_readiness_line(std::string_view line);

// Blocks, so it runs on the blocking pool. Lines are read before the dashboard is asked
// about, so one that announces itself and ends at once still counts as ready. On success
// and on the time-out the dashboard goes on running under a reaper.
Result<void> wait_for_dashboard(DashboardStartup startup, DashboardWaitLimits limits);

// Lets go of a dashboard without ending it: a detached thread collects its exit.
void reap_dashboard(platform::ChildProcess child);

}  // namespace corvane::dashboard
