// Engine discovery over a temporary tree of fake engines, with an injected environment,
// home folder and preferences; and its grouping and ordering with a scripted prober.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "discovery/engine_discovery.hpp"
#include "discovery/version_probe.hpp"
#include "platform/runtime.hpp"
#include "support/temp_tree.hpp"

using namespace corvane;
using namespace corvane::discovery;
using namespace std::chrono_literals;

namespace {

// Gives discovery a made-up machine: a temporary tree stands in for the home and current folders,
// and the search path is unset until a test sets one. The replaced functions read the fixture's
// members when called, so a test can still change the preferences after construction.
class DiscoveryTest : public ::testing::Test {
protected:
    DiscoveryTest() {
        home = tree.folder("home");
        here = tree.folder("here");
        // Starts from the real process inputs so that whatever is not replaced below, such as the
        // prober, keeps its normal value. The replacements must follow this line, or it would
        // overwrite them.
        inputs = DiscoveryInputs::from_process();
        inputs.environment = platform::Environment{{"HOME", home}};
        inputs.home_folder = [this] { return std::optional<std::string>(home); };
        inputs.current_folder = [this]() -> Result<std::string> { return here; };
        // Just a path; no file is created there, so the app's own folder adds no candidate.
        inputs.own_executable = [this]() -> Result<std::string> { return tree.path("app/bin/corvane-desktop"); };
        inputs.load_preferences = [this]() -> Result<desktop::Preferences> { return preferences; };
    }

    // Blocks the test thread until the discovery coroutine has finished. It uses the fixture's
    // inputs as they stand at the call.
    Result<DiscoveryReport> discover(std::optional<std::string> cwd) {
        return runtime.block_on(discover_engines(std::move(cwd), inputs));
    }

    platform::Runtime runtime{4, 2};
    corvane::testing::TempTree tree;
    std::string home;
    std::string here;
    desktop::Preferences preferences;
    DiscoveryInputs inputs;
};

std::string report_text(const DiscoveryReport& report) { return discovery_report_json(report).dump(); }

// Twelve distinct candidates go through the real prober, each behaving in its own way. Each must
// end up either among the five engines or the seven warnings, in the order of the entries.
TEST_F(DiscoveryTest, TreeOfFakeEngines) {
    const std::string proj = tree.folder("proj");
    // Every candidate file must be named corvane, so each gets a folder of its own that can be put
    // on the search path.
    const auto in_path = [&](const std::string& name, const std::string& mode) {
        return tree.engine("path-" + name + "/corvane", "FAKE_ENGINE_VERSION_MODE=" + mode);
    };
    // The mode text carries a second setting, so this engine gets both the crlf mode and version
    // 1.0.0. The version expected below has no carriage return left.
    const std::string saved = in_path("saved", "crlf FAKE_ENGINE_VERSION=1.0.0");
    const std::string workspace_ok = tree.engine("proj/.venv/bin/corvane", "FAKE_ENGINE_VERSION=2.0.0");
    const std::string workspace_exit1 = tree.engine("proj/venv/bin/corvane", "FAKE_ENGINE_VERSION_MODE=exit1");
    const std::string no_prefix = in_path("a", "no-prefix");
    const std::string prefix_only = in_path("b", "prefix-only");
    const std::string lower_case = in_path("c", "lowercase");
    const std::string stderr_only = in_path("d", "stderr-only");
    const std::string hang = in_path("e", "hang");
    const std::string flood = in_path("f", "flood");
    // This file gets as far as being executed, and the system then refuses its format. That gives
    // a warning with the system's error text instead of the usual sentence.
    const std::string text_file = tree.file("path-g/corvane", "not a program\n", true);
    const std::string user_ok = tree.engine("home/.local/bin/corvane", "FAKE_ENGINE_VERSION=3.0.0");
    // Listed first for the root proj (so "User installation"), again for the agent folder.
    const std::string agent_ok =
        tree.engine("home/.corvane/corvane-agent/venv/bin/corvane", "FAKE_ENGINE_VERSION=4.0.0");
    // A link to a file already listed counts once, under its first path.
    std::filesystem::create_directories(tree.path("path-link"));
    std::filesystem::create_symlink(workspace_ok, tree.path("path-link/corvane"));
    // A folder where a file is expected is no candidate.
    tree.folder("path-h/corvane");

    std::string path_env;
    // The order here decides the groups. The saved engine's folder is on the path too, yet the
    // file is reported once, as "Saved engine", because the preference is listed ahead of the
    // search path.
    for (const char* name : {"saved", "a", "b", "c", "d", "e", "f", "g", "link", "h"}) {
        path_env += (path_env.empty() ? "" : ":") + tree.path(std::string("path-") + name);
    }
    inputs.environment.set("PATH", path_env);
    preferences.executable = saved;
    // Three seconds instead of the normal limit keeps the hang and flood cases short. Their
    // expected warnings still say fifteen seconds, as that text does not follow the limit.
    inputs.probe = [](std::string path, std::string source, std::size_t position) {
        return probe_engine(std::move(path), std::move(source), position, ProbeLimits{3s});
    };

    auto report = discover(proj);
    ASSERT_TRUE(report) << report.error();
    // Groups: [saved, proj/.venv, proj/venv] [a b c] [d e f] [g, ~/.local/bin, agent venv].
    EXPECT_EQ(report->engines, (std::vector<DiscoveredEngine>{
                                   {saved, "Corvane Agent v1.0.0", "Saved engine"},
                                   {workspace_ok, "Corvane Agent v2.0.0", "Workspace installation"},
                                   {prefix_only, "Corvane Agent v", "System installation"},
                                   {user_ok, "Corvane Agent v3.0.0", "User installation"},
                                   {agent_ok, "Corvane Agent v4.0.0", "User installation"},
                               }));
    EXPECT_EQ(report->warnings, (std::vector<std::string>{
                                    workspace_exit1 + " did not report a working Corvane installation.",
                                    no_prefix + " did not report a working Corvane installation.",
                                    lower_case + " did not report a working Corvane installation.",
                                    stderr_only + " did not report a working Corvane installation.",
                                    hang + " did not respond within fifteen seconds.",
                                    flood + " did not respond within fifteen seconds.",
                                    text_file + ": Exec format error (os error 8)",
                                }));
    EXPECT_EQ(report->suggested_workspace, proj);
}

TEST_F(DiscoveryTest, NothingFound) {
    auto report = discover(std::nullopt);
    ASSERT_TRUE(report) << report.error();
    // Without a folder from the caller the suggestion is the home folder, not the current one. The
    // path is pasted in unescaped, so this holds for temporary paths that need no JSON escape.
    EXPECT_EQ(report_text(*report), R"({"engines":[],"suggestedWorkspace":")" + home + R"(","warnings":[]})");
}

// Each case breaks one input and expects its error as the result of the whole discovery, before
// any engine is run.
TEST_F(DiscoveryTest, FailuresBeforeProbing) {
    const struct {
        const char* name;
        std::function<void(DiscoveryInputs&)> breakage;
        std::string error;
    } cases[] = {
        {"no home", [](DiscoveryInputs& i) { i.home_folder = [] { return std::optional<std::string>(); }; },
         "Cannot find your home folder"},
        {"no current folder",
         [](DiscoveryInputs& i) { i.current_folder = []() -> Result<std::string> { return fail("cwd gone"); }; },
         "cwd gone"},
        {"no own path",
         [](DiscoveryInputs& i) { i.own_executable = []() -> Result<std::string> { return fail("exe gone"); }; },
         "exe gone"},
        {"bad preferences",
         [](DiscoveryInputs& i) {
             i.load_preferences = []() -> Result<desktop::Preferences> {
                 return fail("Cannot read desktop preferences: x");
             };
         },
         "Cannot read desktop preferences: x"},
    };
    bool probed = false;
    // A coroutine lambda reaches its captures through the lambda object, not through its own
    // frame, so the object holding it must outlive the probe.
    inputs.probe = [&probed](std::string, std::string, std::size_t position) -> asio::awaitable<ProbeOutcome> {
        probed = true;
        co_return ProbeOutcome{position, std::string("probed")};
    };
    // Gives discovery a candidate it could probe; without one the final check would pass whatever
    // the order of the steps.
    tree.engine("home/.local/bin/corvane");
    for (const auto& c : cases) {
        // A fresh copy per case, so that one breakage does not carry over into the next.
        auto broken = inputs;
        c.breakage(broken);
        auto report = runtime.block_on(discover_engines(std::nullopt, broken));
        ASSERT_FALSE(report) << c.name;
        EXPECT_EQ(report.error(), c.error);
    }
    EXPECT_FALSE(probed);
}

// A prober for `total` entries that makes every group end in reverse order: each probe
// waits until all later positions of its group have ended. Paths ending in "/ok" are
// engines, paths in `throwing` throw, the others fail.
struct ScriptedProber {
    // Must equal the number of entries really probed, after the limit of sixteen. The last group's
    // size comes from it, and a wrong size would leave a probe waiting for ever.
    std::size_t total = 0;
    std::set<std::string> throwing;
    // Guards the counters and lists that the probes of a group share.
    std::mutex mutex;
    std::size_t started = 0;
    std::vector<std::vector<std::string>> groups;  // the paths of each group, by position
    std::map<std::size_t, std::size_t> ended;      // per group

    asio::awaitable<ProbeOutcome> probe(std::string path, std::string source, std::size_t position) {
        std::size_t group, size;
        {
            std::lock_guard lock(mutex);
            // Groups run one after the other, so the start count tells the group.
            group = started++ / PROBE_GROUP_SIZE;
            // For 16 entries the sixth group has min(3, 16 - 15) = 1 place.
            size = std::min(PROBE_GROUP_SIZE, total - group * PROBE_GROUP_SIZE);
            if (groups.size() <= group) groups.resize(group + 1, std::vector<std::string>(size));
            groups[group][position] = path;
        }
        // Waits on a timer, with the lock released, so that the other probes of the group can run
        // and end meanwhile.
        asio::steady_timer pause(co_await asio::this_coro::executor);
        for (;;) {
            {
                std::lock_guard lock(mutex);
                // In a group of three, position 2 passes with none ended, position 1 after one and
                // position 0 after two. This needs the whole group to run at once; probing one by
                // one would hang here.
                if (ended[group] == size - 1 - position) break;
            }
            pause.expires_after(1ms);
            co_await pause.async_wait(asio::use_awaitable);
        }
        {
            std::lock_guard lock(mutex);
            // Counted before the throw below, or the earlier positions would wait for ever on a
            // probe that broke.
            ++ended[group];
        }
        if (throwing.contains(path)) throw std::runtime_error("probe broke");
        if (path.ends_with("/ok")) co_return ProbeOutcome{position, DiscoveredEngine{path, "Corvane Agent v1", source}};
        co_return ProbeOutcome{position, path + " failed"};
    }
};

// Every group finishes backwards, so the results can be in entry order only if discovery sorts
// them by position.
TEST_F(DiscoveryTest, SixteenEntriesAtMostThreeAtATimeInEntryOrder) {
    // Twenty distinct files on the search path, in folders named …/ok (every fourth) or …/bad.
    std::string path_env;
    std::vector<std::string> folders;
    for (int i = 0; i < 20; ++i) {
        const std::string folder = "p" + std::to_string(i) + (i % 4 == 0 ? "/ok" : "/bad");
        // Empty files suffice: they have to exist to become candidates, but the scripted prober
        // does not run them.
        tree.file(folder + "/corvane", "");
        folders.push_back(tree.path(folder));
        path_env += (path_env.empty() ? "" : ":") + folders.back();
    }
    inputs.environment.set("PATH", path_env);

    ScriptedProber script;
    script.total = 16;
    script.throwing = {folders[4]};  // would be an engine, but its task ends abnormally
    // The script judges a candidate by its folder.
    inputs.probe = [&script](std::string path, std::string source, std::size_t position) {
        // Turns a path ending in p0/ok/corvane into one ending in p0/ok, the same text as the
        // entry in the folder list that the expectations use.
        return script.probe(std::filesystem::path(path).parent_path().string(), std::move(source), position);
    };

    auto report = discover(std::nullopt);
    ASSERT_TRUE(report) << report.error();

    std::vector<std::vector<std::string>> expected_groups;
    for (std::size_t i = 0; i < 16; i += 3) {
        // The start index runs 0, 3, up to 15; the last group is cut at 16 and holds one folder.
        expected_groups.emplace_back(folders.begin() + i, folders.begin() + std::min<std::size_t>(i + 3, 16));
    }
    EXPECT_EQ(script.groups, expected_groups) << "the last four appear nowhere";

    std::vector<std::string> engines;
    for (const auto& e : report->engines) engines.push_back(e.executable);
    // Folders 0, 4, 8, 12 and 16 are named ok, but 4 throws and 16 lies beyond the limit.
    EXPECT_EQ(engines, (std::vector<std::string>{folders[0], folders[8], folders[12]}));
    std::vector<std::string> expected_warnings;
    for (int i = 0; i < 16; ++i) {
        // Folder 4 sits in the group of 3, 4 and 5. Its exception carries no position, so the
        // warning precedes those of 3 and 5. In all there are 13 warnings: twelve failures and
        // this one.
        if (i == 3) expected_warnings.push_back("Engine probe failed: probe broke");  // ahead of its group
        if (i % 4 != 0) expected_warnings.push_back(folders[i] + " failed");
    }
    EXPECT_EQ(report->warnings, expected_warnings);
}

// Seven entries shrink to two. The missing file and the folder are dropped, while the link and the
// path through ".." lead to the first file again. The first entry for a file wins, with its path
// and label, and the order is kept.
TEST(UniqueFiles, KeepsExistingRegularFilesOnce) {
    corvane::testing::TempTree tree;
    const std::string a = tree.file("a/corvane", "");
    const std::string b = tree.file("b/corvane", "");
    std::filesystem::create_symlink(a, tree.path("link"));
    tree.folder("folder/corvane");
    const std::vector<DiscoveryEntry> entries{
        {a, "Saved engine"},
        {tree.path("missing/corvane"), "System installation"},
        {tree.path("folder/corvane"), "System installation"},
        {tree.path("link"), "User installation"},
        {tree.path("a/../a/corvane"), "System installation"},
        {b, "System installation"},
        {a, "System installation"},
    };
    EXPECT_EQ(unique_files(entries, DiscoveryFiles::system(), platform::PathStyle::posix),
              (std::vector<DiscoveryEntry>{{a, "Saved engine"}, {b, "System installation"}}));
}

}  // namespace
