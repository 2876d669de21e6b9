// When an update counts as finished, and the environment the updater gets.
#include <gtest/gtest.h>

#include "release/release_update.hpp"

using namespace corvane;

namespace {

// A nonzero exit code such as 3 still counts as finished, but signal 9 does not, even beside code
// 0.
TEST(UpdateFinished, SignalIsNotFinished) {
    EXPECT_TRUE(release::update_finished({3, 0}));
    EXPECT_FALSE(release::update_finished({0, 9}));
}

// Windows ignores case in variable names, so both spellings give way to one entry; POSIX keeps the
// other spelling as a separate variable.
TEST(UnbufferedEnv, ReplacesEverySpellingOnWindowsOnly) {
    platform::Environment env{{"PythonUnbuffered", "0"}, {"PYTHONUNBUFFERED", "0"}, {"PATH", "x"}};
    auto posix = env;
    release::set_unbuffered_env(env, platform::PathStyle::windows);
    EXPECT_EQ(env.entries(), (platform::Environment::Map{{"PATH", "x"}, {"PYTHONUNBUFFERED", "1"}}));
    release::set_unbuffered_env(posix, platform::PathStyle::posix);
    EXPECT_EQ(posix.get("PythonUnbuffered"), "0");
    EXPECT_EQ(posix.get("PYTHONUNBUFFERED"), "1");
}

}  // namespace
