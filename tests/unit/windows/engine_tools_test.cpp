// The engine host and the engine tools on Windows, through the real dispatcher: the tests'
// child program, copied to where the host finds a project's engine, plays the engine for
// each command line (tree_helper.cpp), and records the id of every process of it.
#include <gtest/gtest.h>

#include <windows.h>

#include <asio.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "dashboard/dashboard_open.hpp"
#include "discovery/version_probe.hpp"
#include "engine/engine_commands.hpp"
#include "engine/engine_event.hpp"
#include "platform/app_folders.hpp"
#include "platform/canonical_path.hpp"
#include "platform/own_executable.hpp"
#include "platform/windows/job_process.hpp"
#include "platform/windows/wide_text.hpp"
#include "release/release_status.hpp"
#include "release/release_update.hpp"
#include "support/engine_host_fixture.hpp"
#include "tree_helper_path.hpp"
#include "windows_test_names.hpp"

using namespace corvane;
namespace ct = corvane::testing;
using ct::Event;
using ct::Json;
using platform::from_wide;
using platform::to_wide;

namespace {

// "Ångström-日本-😀": letters outside Latin-1 and one outside the Basic Multilingual Plane.
using corvane::testing::NON_ASCII;

// Bounds that only turn a hang into a failure.
constexpr DWORD PROCESS_END_BOUND_MS = 30000;
constexpr auto RECORD_BOUND = std::chrono::seconds(30);

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Whether two paths name the same file or folder, whatever form each has (this C++
// library's std::filesystem cannot read the extended-length form \\?\C:\...).
bool same_file(const std::string& a, const std::string& b) {
    auto final_a = platform::canonical_path(a);
    auto final_b = platform::canonical_path(b);
    return final_a && final_b && *final_a == *final_b;
}

// A process whose handle could not be given had already gone.
bool is_running(HANDLE process) { return process && ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }
bool has_ended(HANDLE process) {
    return !process || ::WaitForSingleObject(process, PROCESS_END_BOUND_MS) == WAIT_OBJECT_0;
}

class EngineToolsOnWindows : public ct::EngineHostFixture {
protected:
    EngineToolsOnWindows() {
        platform::resolve_own_executable();
        environment.set("TREE_HELPER_PIDS", temp / "pids");
        environment.set("TREE_HELPER_HOLDER", std::to_string(::GetCurrentProcessId()));
        environment.set("TREE_HELPER_HANG", std::nullopt);
        environment.set("TREE_HELPER_EXIT", std::nullopt);
        std::filesystem::create_directories(workspace_folder());
    }
    // A test that failed half-way leaves nothing of the helper running, nor its copy.
    ~EngineToolsOnWindows() override {
        runtime.block_on(engine::stop_engine(engines()));
        for (const auto& process : held_) {
            if (is_running(process.get())) ::TerminateProcess(process.get(), 1);
            has_ended(process.get());
        }
        // Wine lets go of a program's file a moment after its process has ended.
        for (int attempt = 0; attempt < 500; ++attempt) {
            std::error_code error;
            std::filesystem::remove_all(workspace_folder(), error);
            if (!error) break;
            ::Sleep(10);
        }
    }

    std::filesystem::path workspace_folder() const { return temp.path() / to_wide("project-" + NON_ASCII); }
    std::string workspace() const { return from_wide(workspace_folder().wstring()); }

    // The helper as the workspace's first engine candidate, .venv\Scripts\corvane.exe.
    std::string install_engine() const {
        auto engine = workspace_folder() / L".venv" / L"Scripts" / L"corvane.exe";
        std::filesystem::create_directories(engine.parent_path());
        std::filesystem::copy_file(to_wide(CORVANE_TREE_HELPER), engine,
                                   std::filesystem::copy_options::overwrite_existing);
        return from_wide(engine.wstring());
    }

    // Waits until `count` more processes of the helper have recorded themselves; answers the
    // handle each gave this process (tree_helper.cpp), held until the test ends.
    std::vector<HANDLE> started(std::size_t count) {
        std::vector<HANDLE> recorded;
        const auto give_up = std::chrono::steady_clock::now() + RECORD_BOUND;
        while ((recorded = recorded_handles()).size() < held_.size() + count &&
               std::chrono::steady_clock::now() < give_up) {
            ::Sleep(10);
        }
        std::vector<HANDLE> processes;
        while (held_.size() < recorded.size() && processes.size() < count) {
            EXPECT_NE(recorded[held_.size()], nullptr) << "a process of the helper gave no handle";
            held_.emplace_back(recorded[held_.size()]);
            processes.push_back(held_.back().get());
        }
        return processes;
    }

    // Waits until an event on the channel satisfies `wanted`.
    bool event_arrives(std::uint64_t channel_id, const std::function<bool(const Event&)>& wanted) {
        return channel(channel_id)->wait_until([&](const std::vector<std::string>& messages) {
            for (const auto& event : parse_events(messages)) {
                if (wanted(event)) return true;
            }
            return false;
        });
    }

    // In the user's own log folder (a known folder, which no environment redirects); the
    // tests judge only what they appended.
    static std::filesystem::path log_file(std::string_view name) {
        return platform::log_folder().value() / to_wide(name);
    }

private:
    std::vector<HANDLE> recorded_handles() const {
        std::vector<HANDLE> handles;
        std::istringstream lines(read_file(temp.path() / L"pids"));
        // A line still being written has no line feed yet.
        for (std::string line; std::getline(lines, line) && !lines.eof();) {
            std::istringstream fields(line);
            unsigned long pid = 0;
            std::uintptr_t handle = 0;
            fields >> pid >> handle;
            handles.push_back(reinterpret_cast<HANDLE>(handle));
        }
        return handles;
    }

    std::vector<platform::UniqueHandle> held_;
};

TEST_F(EngineToolsOnWindows, EngineInANonAsciiFolderTalksThenEndsWithItsWholeTree) {
    const std::string engine = install_engine();
    const struct {
        const char* name;
        bool stopped;  // by engine_stop; otherwise the engine exits by itself
    } cases[] = {{"engine_stop", true}, {"own exit, the grandchild holding its output", false}};
    std::uint64_t channel_id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto launch = start(++channel_id, {{"cwd", workspace()}});
        ASSERT_TRUE(launch.ok) << launch.error;
        const std::string id = launch.value["engineId"];
        EXPECT_TRUE(same_file(launch.value["executable"], engine));
        const auto tree = started(3);  // the engine, its child and its grandchild
        ASSERT_EQ(tree.size(), 3u);
        for (HANDLE process : tree) EXPECT_TRUE(is_running(process));

        // The engine writes its working folder on both streams, one event of each kind.
        for (const char* kind : {"stdout", "stderr"}) {
            EXPECT_TRUE(event_arrives(channel_id, [&](const Event& e) {
                return e.engine_id == id && e.kind == kind && same_file(e.data, workspace());
            })) << kind;
        }
        const std::string message = "{\"text\":\"" + NON_ASCII + "\"}";
        EXPECT_TRUE(is_ok(write(id, message)));
        EXPECT_TRUE(event_arrives(channel_id, [&](const Event& e) { return e == Event{id, "stdout", message}; }));

        EXPECT_TRUE(is_ok(c.stopped ? stop(id) : write(id, "\"exit\"")));
        if (c.stopped) {
            // The stop answers once the whole tree is gone, not when letting go of it would end it.
            for (HANDLE process : tree) EXPECT_FALSE(is_running(process));
        }
        const Event exit{id, "exit", std::string(engine::ENGINE_DISCONNECTED_TEXT)};
        EXPECT_EQ(events_until_exit(channel_id).back(), exit);
        for (HANDLE process : tree) EXPECT_TRUE(has_ended(process));
    }
}

TEST_F(EngineToolsOnWindows, VersionProbeFindsTheEngineAndEndsOneThatNeverAnswersWithItsTree) {
    const std::string engine = install_engine();
    const struct {
        const char* name;
        bool hangs;
        std::size_t processes;
        discovery::ProbeResult result;
    } cases[] = {
        {"answers", false, 1, discovery::DiscoveredEngine{engine, "Corvane Agent v9.8.7", "Project"}},
        {"never answers, with a child and a grandchild", true, 3, engine + " did not respond within fifteen seconds."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        environment.set("TREE_HELPER_HANG", c.hangs ? std::optional<std::string>("1") : std::nullopt);
        // The limit leaves the tree ample time to start.
        auto probe =
            asio::co_spawn(runtime.executor(), discovery::probe_engine(engine, "Project", 0, {std::chrono::seconds(5)}),
                           asio::use_future);
        const auto tree = started(c.processes);
        EXPECT_EQ(probe.get().result, c.result);
        ASSERT_EQ(tree.size(), c.processes) << "the tree did not start within the limit";
        for (HANDLE process : tree) EXPECT_TRUE(has_ended(process));
    }
}

TEST_F(EngineToolsOnWindows, ReleaseStatusAnswersTheEnginesRecordOrItsErrorOutput) {
    const std::string engine = install_engine();
    const auto args = release::release_status_args(platform::own_executable(), ::GetCurrentProcessId(), true);
    const struct {
        const char* exit_code;
        ct::Answer answer;
    } cases[] = {
        {"0", {true, Json{{"args", args}}, ""}},
        {"1", {false, nullptr, "exit 1\n"}},
        {"7", {false, nullptr, "exit 7\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exit_code);
        environment.set("TREE_HELPER_EXIT", c.exit_code);
        auto answer = ct::call(host, "release_status", {{"executable", engine}, {"cwd", workspace()}, {"force", true}});
        EXPECT_EQ(answer.ok, c.answer.ok);
        EXPECT_EQ(answer.value, c.answer.value);
        EXPECT_EQ(answer.error, c.answer.error);
    }
}

TEST_F(EngineToolsOnWindows, ReleaseUpdateJudgesTheExitCodeAndAppendsItsOutputToTheLog) {
    const std::string engine = install_engine();
    const struct {
        const char* exit_code;
        bool finished;
    } cases[] = {{"0", true}, {"3", true}, {"1", false}, {"2", false}};
    std::string log = read_file(log_file(release::UPDATE_LOG_NAME));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exit_code);
        environment.set("TREE_HELPER_EXIT", c.exit_code);
        auto answer = ct::call(host, "release_update", {{"executable", engine}, {"cwd", workspace()}});
        if (c.finished) EXPECT_TRUE(is_ok(answer)) << answer.error;
        else EXPECT_EQ(answer.error, release::UPDATE_NOT_FINISHED_TEXT);
        log += "{\"args\":[\"update\",\"--yes\"]}\nexit " + std::string(c.exit_code) + "\n";
        EXPECT_EQ(read_file(log_file(release::UPDATE_LOG_NAME)), log);
    }
}

TEST_F(EngineToolsOnWindows, DashboardAnswersOnceReadyAndKeepsRunningAfterTheCommand) {
    host.engine_tools.dashboard_poll_interval = std::chrono::milliseconds(10);
    host.engine_tools.dashboard_startup_timeout = std::chrono::seconds(30);
    const std::string engine = install_engine();
    const std::string earlier = read_file(log_file(dashboard::DASHBOARD_LOG_NAME));
    auto answer = ct::call(host, "dashboard_open", {{"executable", engine}, {"cwd", workspace()}});
    const auto dashboard = started(1);
    EXPECT_TRUE(is_ok(answer)) << answer.error;
    EXPECT_EQ(read_file(log_file(dashboard::DASHBOARD_LOG_NAME)),
              earlier + "Corvane dashboard: http://127.0.0.1:8765/\n");
    ASSERT_EQ(dashboard.size(), 1u);
    // The host never ends it: the test does.
    EXPECT_TRUE(is_running(dashboard[0]));
    ::TerminateProcess(dashboard[0], 1);
    EXPECT_TRUE(has_ended(dashboard[0]));
}

}  // namespace

TEST_F(EngineToolsOnWindows, ABatchEngineGetsTheSessionSafelyOrRefusesIt) {
    host.engine_tools.dashboard_poll_interval = std::chrono::milliseconds(10);
    host.engine_tools.dashboard_startup_timeout = std::chrono::seconds(30);
    // A launcher as installers write them, handing its arguments to the real program.
    const auto launcher = workspace_folder() / L"corvane.cmd";
    std::ofstream(launcher, std::ios::binary) << "@\"" << ct::tree_helper_windows_path() << "\" %*\r\n";
    const std::string engine = from_wide(launcher.wstring());
    const auto marker = workspace_folder() / L"pwned.txt";

    auto refused = ct::call(host, "dashboard_open",
                            {{"executable", engine}, {"cwd", workspace()}, {"session", "x\"&echo pwned>pwned.txt&\""}});
    EXPECT_EQ(refused.error, "Cannot open dashboard: A batch engine cannot be given a double quote (argument 3)");

    auto ready = ct::call(host, "dashboard_open",
                          {{"executable", engine}, {"cwd", workspace()}, {"session", "a&echo pwned>pwned.txt"}});
    const auto dashboard = started(1);
    EXPECT_TRUE(is_ok(ready)) << ready.error;
    ASSERT_EQ(dashboard.size(), 1u);
    ::TerminateProcess(dashboard[0], 1);
    EXPECT_TRUE(has_ended(dashboard[0]));
    EXPECT_FALSE(std::filesystem::exists(marker));
}
