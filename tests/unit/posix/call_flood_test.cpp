// Floods of concurrent page calls through the real dispatcher: every call is answered and
// the calls that start processes run a few at a time, so a flood cannot run the host out of
// descriptors.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/engine_tools_host.hpp"

using namespace corvane;
namespace ct = corvane::testing;
using ct::Json;

namespace {

struct CallFlood : ::testing::Test {
    ct::EngineToolsHost tools;
    std::string workspace = tools.folder / "work";

    CallFlood() {
        tools.folder.script("work/.venv/bin/corvane", "echo 'Corvane Agent v1.2.3'");
        tools.env.set("HOME", tools.folder / "home");
        tools.env.set("XDG_CONFIG_HOME", tools.folder / "config");
        tools.env.set("CORVANE_HOME", tools.folder / "agent");
        tools.env.set("PATH", tools.folder / "empty-path");
    }

    // Sends every call at once, then waits for each answer.
    std::vector<ct::Answer> flood(const std::vector<std::pair<std::string, Json>>& calls) {
        std::vector<ct::Call> pending;
        pending.reserve(calls.size());
        for (const auto& [command, args] : calls) pending.push_back(ct::invoke(tools.host, command, args));
        std::vector<ct::Answer> answers;
        for (auto& call : pending) {
            EXPECT_TRUE(call.handled);
            auto answer = call.responder->wait(std::chrono::minutes(5));
            answers.push_back(answer ? *answer : ct::Answer{false, nullptr, "<no answer>"});
        }
        return answers;
    }
};

// With a low descriptor limit, a thousand discoveries that each probe a real engine would
// fail for want of descriptors if they all ran at once; queued, every one finds it.
TEST_F(CallFlood, DiscoveriesQueueInsteadOfRunningOutOfDescriptors) {
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = std::min<rlim_t>(old.rlim_cur, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<std::pair<std::string, Json>> calls(1000, {"engine_discover", Json{{"cwd", workspace}}});
    auto answers = flood(calls);
    ::setrlimit(RLIMIT_NOFILE, &old);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        ASSERT_TRUE(answers[i].ok) << "call " << i << ": " << answers[i].error;
        ASSERT_EQ(answers[i].value["engines"].size(), 1u) << "call " << i << ": " << answers[i].value.dump();
        ASSERT_EQ(answers[i].value["warnings"], Json::array()) << "call " << i;
    }
}

// A probe that cannot start for want of descriptors says so: it is no sign that there is
// no engine.
TEST_F(CallFlood, DescriptorShortageIsNotAnsweredAsNoEngine) {
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    std::size_t open = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++open;
    rlimit low = old;
    low.rlim_cur = open + 1;  // room for the preferences read, none for the probe's pipes
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    auto answer = tools.call("engine_discover", Json{{"cwd", workspace}});
    ::setrlimit(RLIMIT_NOFILE, &old);
    ASSERT_FALSE(answer.ok) << answer.value.dump();
    EXPECT_TRUE(answer.error.starts_with("Cannot look for engines now: " + workspace + "/.venv/bin/corvane: "))
        << answer.error;
    EXPECT_TRUE(answer.error.ends_with("Too many open files (os error 24)")) << answer.error;
}

// Ten thousand calls of every kind at once: each answered with its own text, and the host
// answers a call after them as before.
TEST_F(CallFlood, TenThousandCallsOfEveryKindAreAllAnswered) {
    const std::string missing = tools.folder / "missing/corvane";
    const std::string a_file = tools.folder.write("a-file", "");
    const struct {
        std::string command;
        Json args;
        bool ok;
    } kinds[] = {
        {"engine_discover", Json{{"cwd", tools.folder / "no-engine-here"}}, true},
        {"release_status", Json{{"executable", missing}, {"cwd", workspace}, {"force", false}}, false},
        {"release_update", Json{{"executable", missing}, {"cwd", workspace}}, false},
        {"dashboard_open", Json{{"executable", missing}, {"cwd", workspace}}, false},
        {"engine_start", Json{{"cwd", a_file}, {"events", {{"__corvaneChannel", 1}}}}, false},
        {"engine_write", Json{{"engineId", "7"}, {"message", "{}"}}, false},
        {"engine_stop", Json{{"engineId", "7"}}, true},
        {"preferences_load", Json::object(), true},
    };
    constexpr std::size_t per_kind = 10'000;
    std::vector<std::pair<std::string, Json>> calls;
    for (std::size_t i = 0; i < per_kind; ++i) {
        for (const auto& kind : kinds) calls.emplace_back(kind.command, kind.args);
    }
    auto answers = flood(calls);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const auto& kind = kinds[i % std::size(kinds)];
        ASSERT_EQ(answers[i].ok, kind.ok) << kind.command << ": " << answers[i].error;
        if (!kind.ok) {
            ASSERT_NE(answers[i].error, "<no answer>") << kind.command;
        }
    }
    auto after = tools.call("engine_discover", Json{{"cwd", workspace}});
    ASSERT_TRUE(after.ok) << after.error;
    EXPECT_EQ(after.value["engines"].size(), 1u);
}

}  // namespace
