// The dashboard's command line, how its end is told, and how its log is read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "dashboard/dashboard_open.hpp"
#include "dashboard/dashboard_wait.hpp"
#include "dashboard/exit_status_text.hpp"
#include "platform/file_io.hpp"

using namespace corvane;

namespace {

// Covers the argument list for the dashboard command, the text for an exit status, and the reading
// of a growing log. The first two are plain input and output checks. The log test is one sequence
// over a single temporary file: a stream appends, a reader on a separate descriptor picks up what
// was added, so each expected line depends on the writes and reads before it.
TEST(DashboardArgs, SessionForms) {
    EXPECT_EQ(*dashboard::dashboard_args(std::nullopt), std::vector<std::string>{"dashboard"});
    EXPECT_EQ(*dashboard::dashboard_args(""), std::vector<std::string>{"dashboard"});
    EXPECT_EQ(*dashboard::dashboard_args("a-b"), (std::vector<std::string>{"dashboard", "--session", "a-b"}));
    // The explicit length 3 keeps the embedded NUL in the string; without it the argument would be
    // just "a", which is accepted.
    EXPECT_FALSE(dashboard::dashboard_args(std::string("a\0b", 3)));
}

TEST(DashboardExitStatus, TextPerStyle) {
    using platform::PathStyle;
    EXPECT_EQ(dashboard::exit_status_text({2, 0}, PathStyle::posix), "exit code: 2");
    // Signal names are the system's: a Windows build has none to give.
    const bool named = platform::native_path_style == PathStyle::posix;
    EXPECT_EQ(dashboard::exit_status_text({0, 9}, PathStyle::posix), named ? "signal: 9 (SIGKILL)" : "signal: 9");
    EXPECT_EQ(dashboard::exit_status_text({0, 15}, PathStyle::posix), named ? "signal: 15 (SIGTERM)" : "signal: 15");
    EXPECT_EQ(dashboard::exit_status_text({2, 0}, PathStyle::windows), "exit code: 2");
    // As an int this value is negative and is shown in hexadecimal, while the largest positive int
    // below stays decimal.
    EXPECT_EQ(dashboard::exit_status_text({static_cast<int>(0xC0000005u), 0}, PathStyle::windows),
              "exit code: 0xc0000005");
    EXPECT_EQ(dashboard::exit_status_text({0x7fffffff, 0}, PathStyle::windows), "exit code: 2147483647");
}

TEST(DashboardLogReader, LinesAndPiecesAtTheEnd) {
    const auto path = std::filesystem::temp_directory_path() / ("corvane-log-" + std::to_string(::getpid()));
    struct Removed {
        std::filesystem::path path;
        // Declared before the stream and the descriptor, so it is destroyed after them and removes
        // the file once both are closed.
        ~Removed() { std::filesystem::remove(path); }
    } removed{path};
    std::ofstream writer(path, std::ios::binary | std::ios::trunc);
    // The file was just truncated, so its end is offset 0 and everything written later is seen.
    auto fd = platform::open_for_reading_at_end(path);
    ASSERT_TRUE(fd) << fd.error();
    dashboard::LogLineReader reader(fd->get());
    std::string line;
    auto next = [&] {
        auto read = reader.read_line(line);
        EXPECT_TRUE(read);
        return line;
    };
    EXPECT_EQ(next(), "");
    // Without the flush the text could stay in the stream's buffer and the reader would find
    // nothing.
    writer << "one\ntw" << std::flush;
    EXPECT_EQ(next(), "one\n");
    EXPECT_EQ(next(), "tw");  // the end of the file ends the line
    EXPECT_EQ(next(), "");
    writer << "o\n" << std::string(20000, 'x') << "\nlast" << std::flush;
    EXPECT_EQ(next(), "o\n");
    // 20000 characters plus the newline come back as one line.
    EXPECT_EQ(next().size(), 20001u);  // longer than the buffer
    EXPECT_EQ(next(), "last");
    EXPECT_TRUE(dashboard::is_readiness_line("Corvane dashboard: http"));
    EXPECT_TRUE(dashboard::is_readiness_line("Corvane dashboard: https://x\n"));
    EXPECT_FALSE(dashboard::is_readiness_line("Corvane dashboard: htt"));
    EXPECT_FALSE(dashboard::is_readiness_line(" Corvane dashboard: http"));
}

}  // namespace
