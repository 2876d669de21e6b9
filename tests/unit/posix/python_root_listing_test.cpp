// The POSIX folder listing under the candidate list, on a temporary tree (links and
// pyenv's layout are this system's; the Windows listing has its own test).
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/engine_candidates.hpp"
#include "platform/folder_entries.hpp"

using namespace corvane;
using engine::engine_candidates;
using platform::PathStyle;

namespace {

// The real folder listing, on a temporary tree.
struct PyenvTree : ::testing::Test {
    std::filesystem::path root;
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-cand-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(root); }
};

TEST_F(PyenvTree, ListsUpToTwelveEntriesOfEveryKind) {
    auto versions = root / ".pyenv" / "versions";
    std::filesystem::create_directories(versions);
    std::set<std::string> expected;
    for (int i = 0; i < 14; ++i) {
        std::filesystem::create_directory(versions / ("3." + std::to_string(i)));
        expected.insert(root.string() + "/.pyenv/versions/3." + std::to_string(i) + "/bin/corvane");
    }
    std::ofstream(versions / "file") << "x";
    std::filesystem::create_symlink(versions / "3.1", versions / "link");
    expected.insert(root.string() + "/.pyenv/versions/file/bin/corvane");
    expected.insert(root.string() + "/.pyenv/versions/link/bin/corvane");

    auto names = platform::list_folder_entries(versions.string(), 100);
    EXPECT_EQ(names.size(), 16u);
    for (const auto& name : names) EXPECT_TRUE(name != "." && name != "..");

    auto list = engine_candidates(std::nullopt, "/w", root.string(), std::nullopt, {}, PathStyle::posix);
    ASSERT_EQ(list.size(), 10u + 12u);
    std::set<std::string> seen;
    for (std::size_t i = 9; i < 21; ++i) {
        EXPECT_TRUE(expected.count(list[i])) << list[i];
        seen.insert(list[i]);
    }
    EXPECT_EQ(seen.size(), 12u);
    // The listing order is the system's: the same as a direct listing.
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(list[9 + i], root.string() + "/.pyenv/versions/" + names[i] + "/bin/corvane");
    }
}

TEST_F(PyenvTree, MissingRootAddsNothing) {
    EXPECT_TRUE(platform::list_folder_entries((root / "none").string(), 12).empty());
    auto list = engine_candidates(std::nullopt, "/w", root.string(), std::nullopt, {}, PathStyle::posix);
    EXPECT_EQ(list.size(), 10u);
}

}  // namespace
