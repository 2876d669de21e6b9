// dashboard_open through the dispatcher against the fake dashboard: readiness, its failures
// and time-out, the checks before the start, and the log reader underneath.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <fstream>

#include "dashboard/dashboard_open.hpp"
#include "dashboard/dashboard_wait.hpp"
#include "dashboard/exit_status_text.hpp"
#include "support/engine_tools_host.hpp"

using namespace corvane;
namespace ct = corvane::testing;
using ct::Json;

namespace {

// The fake engine takes its behaviour from FAKE_ENGINE_DASHBOARD_MODE, so a test sets that
// variable before it calls open().
class DashboardOpen : public ::testing::Test {
protected:
    ct::EngineToolsHost tools;

    DashboardOpen() {
        tools.host.engine_tools.dashboard_poll_interval = std::chrono::milliseconds(10);
        // Tests that expect a time-out lower this limit first, or each such call would wait the
        // full 20 seconds.
        tools.host.engine_tools.dashboard_startup_timeout = std::chrono::seconds(20);
    }
    // An empty executable or cwd stands for the fake engine or the test's folder, so an empty path
    // cannot be sent through this helper. The session is sent as given, null included; a discarded
    // Json leaves the key out altogether.
    ct::Answer open(Json session = nullptr, std::string executable = "", std::string cwd = "") {
        if (executable.empty()) executable = tools.engine();
        Json args{{"executable", executable}, {"cwd", cwd.empty() ? tools.folder.path().string() : cwd}};
        if (!session.is_discarded()) args["session"] = session;
        return tools.call("dashboard_open", args);
    }
    std::string log_path() { return tools.log_folder() + "/dashboard.log"; }
    // The start records of `count` dashboards (each writes its record as it starts).
    std::vector<Json> dashboards(std::size_t count) {
        // A dashboard's record may appear after open() has answered, hence the wait. If it runs
        // out, the failure is recorded and the shorter list is still returned, so callers check
        // the size before they index.
        EXPECT_TRUE(ct::eventually([&] { return tools.starts().size() >= count; }));
        return tools.starts();
    }
};

// The marker counts on either output stream, and still counts if the process exits right after it.
// It must match in case and start its line.
TEST_F(DashboardOpen, ReadinessByMode) {
    struct Case {
        const char* mode;
        bool ready;
    } cases[] = {
        {"ok", true},
        {"stderr", true},
        {"marker-only", true},
        {"split-late", true},
        {"ready-exit", true},
        {"lowercase", false},
        {"leading-space", false},
        // First piece shorter than the marker: judged as two lines, neither ready.
        {"split", false},
    };
    // Holds for every case: "split-late" has to be ready within 1.5 seconds, and the three modes
    // that are never ready use up the full time, about 4.5 seconds together.
    tools.host.engine_tools.dashboard_startup_timeout = std::chrono::milliseconds(1500);
    for (const auto& c : cases) {
        tools.env.set("FAKE_ENGINE_DASHBOARD_MODE", c.mode);
        auto answer = open();
        EXPECT_EQ(answer.ok, c.ready) << c.mode << ": " << answer.error;
        if (c.ready) EXPECT_TRUE(answer.value.is_null());
        else EXPECT_EQ(answer.error, "Dashboard startup timed out. See " + log_path()) << c.mode;
    }
}

// The decoding error itself is the answer, without the log's path, and comes in place of the
// time-out text.
TEST_F(DashboardOpen, LogThatIsNotUtf8EndsTheWait) {
    tools.env.set("FAKE_ENGINE_DASHBOARD_MODE", "bad-utf8");
    EXPECT_EQ(open().error, "stream did not contain valid UTF-8");
}

// The time-out ends the wait but not the process: its recorded pid must still be alive after the
// error.
TEST_F(DashboardOpen, TimedOutDashboardKeepsRunning) {
    tools.host.engine_tools.dashboard_startup_timeout = std::chrono::milliseconds(200);
    tools.env.set("FAKE_ENGINE_DASHBOARD_MODE", "never");
    EXPECT_EQ(open().error, "Dashboard startup timed out. See " + log_path());
    auto pids = tools.engine_pids();
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_TRUE(ct::process_alive(pids[0]));
}

// The first start succeeds, so its readiness line has already been logged. The second never prints
// one and must time out; a reader that took the old line for its own would answer ok.
TEST_F(DashboardOpen, EarlierReadinessLinesAreIgnored) {
    ASSERT_TRUE(open().ok);
    tools.host.engine_tools.dashboard_startup_timeout = std::chrono::milliseconds(200);
    tools.env.set("FAKE_ENGINE_DASHBOARD_MODE", "never");
    EXPECT_EQ(open().error, "Dashboard startup timed out. See " + log_path());
}

// The answer gives the exit code and points to the log; the dashboard's own reason is found in the
// log alone.
TEST_F(DashboardOpen, EndedBeforeReady) {
    tools.env.set("FAKE_ENGINE_DASHBOARD_MODE", "exit");
    EXPECT_EQ(open().error, "Dashboard did not start (exit code: 2). See " + log_path());
    std::ifstream in(log_path());
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("Dashboard failed: the port is in use.\n"), std::string::npos);
}

// A session that is absent, null or empty starts a plain "dashboard"; the fourth call adds
// --session and the id. CORVANE_DESKTOP is set for the host but must not reach the child.
TEST_F(DashboardOpen, CommandLineAndEnvironment) {
    tools.env.set("CORVANE_DESKTOP", "1");
    Json absent;
    // A default Json is null and would be sent as such, so the absent case needs the discarded
    // value.
    absent = Json(Json::value_t::discarded);
    ASSERT_TRUE(open(absent).ok);
    ASSERT_TRUE(open(nullptr).ok);
    ASSERT_TRUE(open("").ok);
    ASSERT_TRUE(open("session-7").ok);
    auto starts = dashboards(4);
    ASSERT_EQ(starts.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(starts[i]["argv"], Json::array({"dashboard"})) << i;
    EXPECT_EQ(starts[3]["argv"], Json::array({"dashboard", "--session", "session-7"}));
    for (const auto& s : starts) {
        EXPECT_TRUE(s["env"]["CORVANE_DESKTOP"].is_null());
        EXPECT_EQ(s["cwd"], tools.folder.path().string());
    }
}

// The error text tells the checks apart: a path that does not exist gives the system's error,
// while one of the wrong kind, such as a folder as executable or a file as workspace, gives the
// "Choose" text. Session ids that begin with a dash are refused, as the engine could read them as
// options.
TEST_F(DashboardOpen, RefusalsBeforeAnyStart) {
    auto& f = tools.folder;
    f.write("a-file", "x");
    struct Case {
        Json session;
        std::string executable;
        std::string cwd;
        std::string error;
    } cases[] = {
        {"--help", tools.engine(), "", "Invalid dashboard session id."},
        {"-x", tools.engine(), "", "Invalid dashboard session id."},
        {f / "missing", f / "missing", "", "Cannot locate engine: No such file or directory (os error 2)"},
        {nullptr, tools.engine(), f / "missing", "Cannot locate workspace: No such file or directory (os error 2)"},
        {nullptr, f.path().string(), "", "Choose an installed engine and workspace in Connection first."},
        {nullptr, tools.engine(), f / "a-file", "Choose an installed engine and workspace in Connection first."},
    };
    for (auto& c : cases) {
        // The third row carries a path as its session; it is cleared here so that the row tests
        // the missing executable and not the session.
        if (c.session.is_string() && c.session.get<std::string>().ends_with("missing")) c.session = nullptr;
        EXPECT_EQ(open(c.session, c.executable, c.cwd).error, c.error) << c.executable << " " << c.cwd;
    }
    // No refused call may have started a process, not even one that named the working engine.
    EXPECT_TRUE(tools.engine_pids().empty());
}

// Without the execute bit (mode 0644) the file is still a regular file, so it passes the earlier
// checks and fails when the system tries to run it.
TEST_F(DashboardOpen, StartFailure) {
    std::string not_executable = tools.folder.write("engine", "#!/bin/sh\n", 0644);
    EXPECT_EQ(open(nullptr, not_executable).error, "Cannot open dashboard: Permission denied (os error 13)");
}

}  // namespace
