// Which candidates discovery probes, and in what order.
#include <gtest/gtest.h>

#include "discovery/engine_discovery.hpp"

using namespace corvane;
using namespace corvane::discovery;

namespace {

TEST(DiscoveryEntries, SavedEngineFirstThenEachRootsCandidates) {
    DiscoveryInputs inputs;
    inputs.style = platform::PathStyle::windows;
    inputs.list_folder = [](const std::string&, std::size_t) { return std::vector<std::string>{}; };
    const std::string home = R"(C:\Users\ann)";
    const auto entries = discovery_entries(std::string("  "), {R"(C:\proj)", home}, home, inputs);
    ASSERT_EQ(entries.size(), 15u);  // the saved engine, then seven candidates per root
    EXPECT_EQ(entries[0], (DiscoveryEntry{"  ", "Saved engine"}));
    EXPECT_EQ(entries[1], (DiscoveryEntry{R"(C:\proj\.venv\Scripts\corvane.exe)", "Workspace installation"}));
    EXPECT_EQ(entries[3], (DiscoveryEntry{R"(C:\Users\ann\.local/bin\corvane.exe)", "User installation"}));
    // The home folder as a root: its virtual environment is a user installation.
    EXPECT_EQ(entries[8], (DiscoveryEntry{R"(C:\Users\ann\.venv\Scripts\corvane.exe)", "User installation"}));
    EXPECT_TRUE(discovery_entries(std::string(""), {}, home, inputs).empty()) << "an empty saved engine is none";
}

}  // namespace
