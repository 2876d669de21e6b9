// The version probe's limits and how it finds the version line in a candidate's output.
#include <gtest/gtest.h>

#include "discovery/version_probe.hpp"

using namespace corvane;
using namespace corvane::discovery;

namespace {

TEST(VersionProbe, RealLimits) {
    EXPECT_EQ(ProbeLimits{}.timeout, std::chrono::seconds(15));
    EXPECT_EQ(PROBE_OUTPUT_LIMIT, 16384u);
    EXPECT_EQ(ENGINE_VERSION_PREFIX, "Corvane Agent v");
}

TEST(FindVersionLine, LineRules) {
    EXPECT_EQ(find_version_line("x\nCorvane Agent v1\nCorvane Agent v2\n"), "Corvane Agent v1");
    EXPECT_EQ(find_version_line("Corvane Agent v1"), "Corvane Agent v1");
    EXPECT_EQ(find_version_line("Corvane Agent v1\r\r\n"), "Corvane Agent v1\r");
    EXPECT_EQ(find_version_line("corvane agent v1\n Corvane Agent v1\n"), std::nullopt);
    EXPECT_EQ(find_version_line(""), std::nullopt);
}

}  // namespace
