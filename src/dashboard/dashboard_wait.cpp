/*
 * Follows a growing log until the dashboard announces itself, ends or runs out of time.
 * wait_for_dashboard drains the available lines through LogLineReader, and only at the end of the
 * file checks the child, then the clock, then sleeps. The reader borrows the descriptor, which the
 * startup value owns for the whole wait.
 */
#include "dashboard/dashboard_wait.hpp"

#include <cstring>
#include <thread>

#include "common/utf8.hpp"
#include "dashboard/exit_status_text.hpp"
#include "engine/line_utf8.hpp"
#include "platform/file_io.hpp"

namespace corvane::dashboard {

Result<std::size_t> LogLineReader::read_line(std::string& line) {
    line.clear();
    for (;;) {
        if (start_ == end_) {
            auto got = platform::read_some(fd_, buffer_, sizeof buffer_);
            if (!got) return got.failure();
            // Zero comes back only when nothing was gathered; an unfinished last line is returned
            // without a line feed.
            if (*got == 0) return line.size();
            start_ = 0;
            end_ = *got;
        }
        const char* from = buffer_ + start_;
        const void* feed = std::memchr(from, '\n', end_ - start_);
        // The line feed is counted in: with ab, a line feed and cd buffered, this takes 3 bytes
        // and leaves cd for the next call.
        std::size_t take = feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - from) + 1 : end_ - start_;
        line.append(from, take);
        start_ += take;
        if (feed) return line.size();
    }
}

bool is_readiness_line(std::string_view line) { return line.starts_with(READINESS_MARKER); }

void reap_dashboard(platform::ChildProcess child) {
    // Released with ending switched off, the child's exit is collected on a detached thread.
    child.set_end_on_release(false);
}

Result<void> wait_for_dashboard(DashboardStartup startup, DashboardWaitLimits limits) {
    // A steady clock keeps the time-out unaffected by changes to the system time.
    auto started = std::chrono::steady_clock::now();
    std::string log_text = platform::utf8_lossy(startup.log_path.string());
    LogLineReader reader(startup.log_reader.get());
    std::string line;
    for (;;) {
        auto read = reader.read_line(line);
        if (!read) return read.failure();
        if (*read > 0) {
            if (engine::utf8_failure(line)) return fail("stream did not contain valid UTF-8");
            if (!is_readiness_line(line)) continue;
            reap_dashboard(std::move(startup.child));
            return {};
        }
        if (auto status = startup.child.try_wait()) {
            // Nothing is handed to the reaper here, since try_wait has already reported the end.
            return fail("Dashboard did not start (" + exit_status_text(*status, platform::native_path_style) +
                        "). See " + log_text);
        }
        if (std::chrono::steady_clock::now() - started > limits.startup_timeout) {
            reap_dashboard(std::move(startup.child));
            return fail("Dashboard startup timed out. See " + log_text);
        }
        std::this_thread::sleep_for(limits.poll_interval);
    }
}

}  // namespace corvane::dashboard
