#include "platform/browser_launch.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>

#include "platform/runtime.hpp"
#include "support/scoped_environment.hpp"
#include "support/temp_folder.hpp"

namespace corvane::platform {
namespace {

using std::chrono::milliseconds;

struct BrowserLaunchTest : ::testing::Test {
    testing::TempFolder temp;
    testing::ScopedEnvironment environment;
    Runtime runtime;

    // xdg-open on a PATH of its own is a script with `body`.
    void opener(const std::string& body) {
        temp.script("bin/xdg-open", body);
        environment.set("PATH", temp / "bin");
    }
    Result<void> open(const std::string& link, milliseconds settle = link_opener_settle_time) {
        return runtime.block_on(open_link_with_xdg_open(link, settle));
    }
};

TEST_F(BrowserLaunchTest, XdgOpenFromPathGetsTheLinkAsOneArgument) {
    std::string record = temp / "opened";
    // Built-ins only: PATH holds nothing else. One printf is one write, read whole.
    opener("printf '%s|%s\\n' \"$#\" \"$1\" > '" + record + "'");

    const std::string link = "https://example.test/a b?q=\"x\"&y='z'";
    ASSERT_TRUE(open(link));
    std::ifstream in(record);
    std::string opened;
    std::getline(in, opened);
    EXPECT_EQ(opened, "1|" + link);

    environment.set("PATH", temp / "empty");
    auto missing = open(link);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

// The user sees nothing of a failed opener but this text.
TEST_F(BrowserLaunchTest, AFailingOpenerSaysWhatWentWrong) {
    const std::string link = "https://example.test/guide";
    const std::string yourself = " Open this address in a browser yourself: " + link;
    struct Case {
        const char* body;
        std::string text;
    };
    const Case cases[] = {
        {"exit 3", "no web browser is set up on this computer (xdg-open exited with code 3)." + yourself},
        {"exit 4", "the browser could not open the link (xdg-open exited with code 4)." + yourself},
        {"exit 1", "xdg-open exited with code 1." + yourself},
        {"kill -9 $$", "xdg-open was ended by signal 9."},
    };
    for (const auto& [body, text] : cases) {
        SCOPED_TRACE(body);
        opener(body);
        auto opened = open(link);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error(), text);
    }
}

// A browser that keeps xdg-open waiting while it runs has the link: the call answers once
// the opener had its time to fail, and the opener keeps running on its own.
TEST_F(BrowserLaunchTest, AnOpenerStillRunningHasHandedTheLinkOver) {
    std::string pid_file = temp / "opener-pid";
    opener("echo $$ > '" + pid_file + "'\nexec /bin/sleep 60");
    ASSERT_TRUE(open("https://example.test/", milliseconds(300)));
    std::ifstream in(pid_file);
    pid_t pid = 0;
    ASSERT_TRUE(in >> pid);
    EXPECT_EQ(::kill(pid, 0), 0) << "the opener was ended";
    ::kill(pid, SIGKILL);
}

}  // namespace
}  // namespace corvane::platform
