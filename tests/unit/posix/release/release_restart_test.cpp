// release_restart: the running engine's whole tree ends before the restart is requested,
// and the call never answers.
#include <gtest/gtest.h>

#include <fstream>

#include "support/engine_tools_host.hpp"

using namespace corvane;
namespace ct = corvane::testing;

namespace {

TEST(ReleaseRestart, EndsTheEngineTreeThenRequestsTheRestart) {
    ct::EngineToolsHost tools;
    std::string pid_file = tools.folder / "family.json";
    tools.env.set("FAKE_ENGINE_SCENARIO", "family");
    tools.env.set("FAKE_ENGINE_PID_FILE", pid_file);
    auto started = tools.call("engine_start", {{"executable", ct::fake_engine()},
                                               {"cwd", tools.folder.path().string()},
                                               {"events", {{"__corvaneChannel", 1u}}}});
    ASSERT_TRUE(started.ok) << started.error;
    ASSERT_TRUE(ct::eventually([&] { return std::filesystem::exists(pid_file); }));
    auto family = ct::Json::parse(std::ifstream(pid_file));
    std::vector<pid_t> tree{family["engine"], family["child"], family["grandchild"]};
    tools.started = tree;  // in case the restart fails to end them
    for (pid_t pid : tree) ASSERT_TRUE(ct::process_alive(pid));

    auto restart = ct::invoke(tools.host, "release_restart", ct::Json::object());
    ASSERT_TRUE(restart.handled);
    ASSERT_TRUE(ct::eventually([&] { return tools.app.restarts == 1; }));
    // The tree was ended before the request: nothing of it is left by now.
    for (pid_t pid : tree) EXPECT_FALSE(ct::process_alive(pid)) << pid;
    EXPECT_EQ(restart.responder->answers(), 0);
}

TEST(ReleaseRestart, WithoutAnEngineRequestsAtOnce) {
    ct::EngineToolsHost tools;
    auto restart = ct::invoke(tools.host, "release_restart", ct::Json::object());
    ASSERT_TRUE(ct::eventually([&] { return tools.app.restarts == 1; }));
    EXPECT_EQ(restart.responder->answers(), 0);
}

}  // namespace
