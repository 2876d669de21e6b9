// The engine tools' limits and the release check's command line.
#include <gtest/gtest.h>

#include "command/engine_tool_limits.hpp"
#include "release/release_status.hpp"

using namespace corvane;

namespace {

// Pins the values of default-constructed limits, so changing a default means changing it here too.
TEST(EngineToolLimits, ProductValues) {
    command::EngineToolLimits limits;
    EXPECT_EQ(limits.release_status_timeout, std::chrono::seconds(45));
    // 16 * 1024 * 1024 is 16,777,216.
    EXPECT_EQ(limits.release_output_cap, 16u * 1024 * 1024);
    EXPECT_EQ(limits.dashboard_startup_timeout, std::chrono::seconds(90));
    EXPECT_EQ(limits.dashboard_poll_interval, std::chrono::milliseconds(100));
}

// The byte 0xFF cannot occur in UTF-8, so the location carries U+FFFD (EF BF BD) in its place.
TEST(ReleaseStatusArgs, ExactCommandLine) {
    std::vector<std::string> expected{"release",           "status", "--json", "--client", "desktop",
                                      "--client-version",  "0.25.3", "--pid",  "42",       "--location",
                                      "/opt/c\xEF\xBF\xBD"};
    EXPECT_EQ(release::release_status_args("/opt/c\xFF", 42, false), expected);
    // Forcing adds one argument at the very end and leaves the others as they were.
    expected.push_back("--force");
    EXPECT_EQ(release::release_status_args("/opt/c\xFF", 42, true), expected);
}

}  // namespace
