#include "platform/browser_launch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/scoped_environment.hpp"
#include "support/temp_folder.hpp"

namespace corvane::platform {
namespace {

TEST(BrowserLaunchTest, XdgOpenFromPathGetsTheLinkAsOneArgument) {
    testing::TempFolder temp;
    testing::ScopedEnvironment environment;
    std::string record = temp / "opened";
    // Built-ins only: PATH holds nothing else. One printf is one write, read whole.
    temp.script("bin/xdg-open", "printf '%s|%s\\n' \"$#\" \"$1\" > '" + record + "'");
    environment.set("PATH", temp / "bin");

    const std::string link = "https://example.test/a b?q=\"x\"&y='z'";
    ASSERT_TRUE(launch_browser_with_xdg_open(link));
    std::string opened;
    for (int i = 0; i < 3000 && opened.empty(); ++i) {
        std::ifstream in(record);
        std::getline(in, opened);
        if (opened.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(opened, "1|" + link);

    environment.set("PATH", temp / "empty");
    auto missing = launch_browser_with_xdg_open(link);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace corvane::platform
