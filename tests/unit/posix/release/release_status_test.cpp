// release_status through the dispatcher against the fake engine: the command line, the
// record passed on, and every way the check fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "command/engine_tool_limits.hpp"
#include "platform/own_executable.hpp"
#include "release/release_status.hpp"
#include "support/engine_tools_host.hpp"

using namespace corvane;
namespace ct = corvane::testing;
using ct::fake_engine;
using ct::Json;

namespace {

// Fixture for driving release_status by its command name, so argument checks, path checks and the
// engine run are covered together. Values put in tools.env stay for later checks in the same test,
// so a test that changes the engine's mode has to set it again before expecting another outcome.
class ReleaseStatus : public ::testing::Test {
protected:
    ct::EngineToolsHost tools;
    std::string workspace() { return tools.folder.path().string(); }
    // The workspace is fixed to the fixture's temporary folder. Tests that need another cwd, or
    // leave a key out, call tools.call themselves.
    ct::Answer check(bool force = false, std::string executable = fake_engine()) {
        return tools.call("release_status", {{"executable", executable}, {"cwd", workspace()}, {"force", force}});
    }
};

TEST_F(ReleaseStatus, RecordPassedOnSortedWithTheClientsIdentity) {
    // The order matters: the forced check comes second, so the record read below as starts[1] is
    // the one that must carry the flag.
    for (bool force : {false, true}) {
        auto answer = check(force);
        ASSERT_TRUE(answer.ok) << answer.error;
        const Json& request = answer.value["request"];
        EXPECT_EQ(request["client"], "desktop");
        EXPECT_EQ(request["client_version"], "0.25.3");
        // The host runs inside the test process, so the pid and executable sent to the engine must
        // be this process's own.
        EXPECT_EQ(request["pid"], ::getpid());
        EXPECT_EQ(request["location"], platform::own_executable());
        EXPECT_EQ(request["force"], force);
        // The engine prints current_version first; the answer's members come sorted.
        EXPECT_EQ(answer.value.begin().key(), "components");
    }
    auto starts = tools.starts();
    // Two checks give two starts. The size is asserted, not just expected, because starts[1] is
    // indexed next.
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1]["argv"].back(), "--force");
    EXPECT_EQ(starts[1]["cwd"], workspace());
}

TEST_F(ReleaseStatus, EngineOutcomes) {
    struct Case {
        const char* mode;
        bool ok;
        std::string text;  // exact error, or a prefix when it ends in '*'
    } cases[] = {
        {"pretty", true, ""},
        {"array", true, ""},
        {"bare", true, ""},
        {"fail", false, "Release check failed: the network is unreachable.\n"},
        {"fail-silent", false, ""},
        {"fail-bad-utf8", false, "Release check failed: \xEF\xBF\xBD\xEF\xBF\xBD\n"},
        {"trailing", false, "Engine release status: *"},
        {"invalid-json", false, "Engine release status: *"},
        {"empty", false, "Engine release status: *"},
        {"deep", false, "Engine release status: nesting too deep at line 1 column 128"},
    };
    // One fixture serves the whole table; a row's mode overwrites the one before it, so no reset
    // is needed between rows.
    for (const auto& c : cases) {
        tools.env.set("FAKE_ENGINE_RELEASE_MODE", c.mode);
        auto answer = check();
        EXPECT_EQ(answer.ok, c.ok) << c.mode << ": " << answer.error;
        // Successful rows carry no text to compare. The value of the array row is checked after
        // the loop.
        if (c.ok) continue;
        // For "Engine release status: *" the star is dropped and the first 23 characters are
        // compared, which leaves the parser's own wording open. The empty text of fail-silent does
        // not end in a star, so it takes the exact branch and demands an empty error.
        if (c.text.ends_with('*')) {
            EXPECT_TRUE(answer.error.starts_with(c.text.substr(0, c.text.size() - 1)))
                << c.mode << ": " << answer.error;
        } else {
            EXPECT_EQ(answer.error, c.text) << c.mode;
        }
    }
    // With nothing printed the parser stops before the first character, hence column 0 and not 1.
    tools.env.set("FAKE_ENGINE_RELEASE_MODE", "empty");
    EXPECT_TRUE(check().error.ends_with(" at line 1 column 0"));
    tools.env.set("FAKE_ENGINE_RELEASE_MODE", "array");
    // The record need not be an object: a mixed array comes back with its values and nesting
    // unchanged.
    EXPECT_EQ(check().value, Json::parse("[1,\"two\",{\"three\":3}]"));
}

TEST_F(ReleaseStatus, NestingJustBelowTheLimitPasses) {
    tools.env.set("FAKE_ENGINE_RELEASE_MODE", "deep");
    // Together with the deep row of EngineOutcomes, which is refused at column 128, this holds the
    // nesting limit from both sides. Changing the limit means changing both tests.
    tools.env.set("FAKE_ENGINE_RELEASE_DEPTH", "127");
    EXPECT_TRUE(check().ok);
}

TEST_F(ReleaseStatus, OutputCap) {
    tools.env.set("FAKE_ENGINE_RELEASE_MODE", "huge");
    // The cap is set to 1 MiB, or 1,048,576 bytes, to match the size named in the expected error.
    // 900 KiB is 921,600 bytes and passes; 2 MiB is 2,097,152 bytes and must fail.
    tools.host.engine_tools.release_output_cap = 1024 * 1024;
    tools.env.set("FAKE_ENGINE_RELEASE_BYTES", std::to_string(900 * 1024));
    EXPECT_TRUE(check().ok);
    tools.env.set("FAKE_ENGINE_RELEASE_BYTES", std::to_string(2 * 1024 * 1024));
    auto answer = check();
    EXPECT_EQ(answer.error, "Engine release status: the engine printed more than 1 MiB");
}

// An engine that logs far more than the cap on standard error is read to its end: the
// surplus is dropped, the pipe never closed under it (which would end it by SIGPIPE).
TEST_F(ReleaseStatus, StandardErrorFloodIsReadToTheEnd) {
    tools.host.engine_tools.release_output_cap = 1024 * 1024;
    // Writes 8 MiB of the letter e, eight times the cap, then a line feed. The "|| exit 99" added
    // below belongs to that last echo: if the pipe were closed early, the script would die or
    // leave with 99, and neither case would get its expected result.
    const std::string flood = "head -c 8388608 /dev/zero | tr '\\0' e >&2; echo >&2";
    const struct {
        int exit_code;
        bool ok;
    } cases[] = {{0, true}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exit_code);
        // The record is printed after the flood whatever the exit code, so the code alone decides
        // between an answer and an error. The code is also in the file name, which gives each case
        // its own script.
        const std::string engine = tools.folder.script(
            "flood-" + std::to_string(c.exit_code),
            flood + " || exit 99\necho '{\"status\":\"current\"}'\nexit " + std::to_string(c.exit_code));
        auto answer = check(false, engine);
        // The error can be a whole MiB long, so a failed assertion shows just its first 200 bytes.
        ASSERT_EQ(answer.ok, c.ok) << answer.error.substr(0, 200);
        // On exit code 3 the error is standard error cut at the cap. Its end would be the line
        // feed if the last MiB were kept, so a text of nothing but e shows that the beginning is
        // kept.
        if (c.ok) EXPECT_EQ(answer.value, (Json{{"status", "current"}}));
        else EXPECT_EQ(answer.error, std::string(1024 * 1024, 'e')) << "the first MiB of standard error";
    }
}

TEST_F(ReleaseStatus, TimeLimit) {
    tools.host.engine_tools.release_status_timeout = std::chrono::milliseconds(300);
    tools.env.set("FAKE_ENGINE_RELEASE_MODE", "hang");
    auto answer = check(false, tools.engine());
    EXPECT_EQ(answer.error, "Release check timed out");
    auto pids = tools.engine_pids();
    ASSERT_EQ(pids.size(), 1u);
    // A process that was sent a signal may be listed for a moment longer, so its end is waited
    // for.
    EXPECT_TRUE(ct::eventually([&] { return !ct::process_alive(pids[0]); }));

    // A slow answer inside the limit is an answer.
    tools.host.engine_tools.release_status_timeout = std::chrono::seconds(20);
    // Replaces the hang mode set above, which would otherwise still apply. The 300 ms delay equals
    // the earlier limit, so the longer limit must be in place before this check.
    tools.env.set("FAKE_ENGINE_RELEASE_MODE", "ok");
    tools.env.set("FAKE_ENGINE_RELEASE_DELAY_MS", "300");
    EXPECT_TRUE(check().ok);
}

// Checks that overlap for one engine that never answers: each run, child and grandchild
// (in a session of its own) included, has ended before the next starts, and nothing of
// either is left after the time-out.
TEST_F(ReleaseStatus, OverlappingChecksOfOneEngineRunOneAfterTheOther) {
    tools.host.engine_tools.release_status_timeout = std::chrono::milliseconds(1000);
    std::string runs = tools.folder / "runs";
    // At its start a run probes the pids already listed with kill -0 and notes a live one in the
    // overlaps file. Then it lists its child, a grandchild-like sleep moved to a new session by
    // setsid, and itself. The final exec keeps the shell's pid, so the last number listed is the
    // process that hangs.
    std::string engine = tools.folder.script("hanging-engine", "for pid in $(cat '" + runs +
                                                                   "' 2>/dev/null); do\n"
                                                                   "  kill -0 $pid 2>/dev/null && echo overlap >> '" +
                                                                   runs +
                                                                   ".overlaps'\n"
                                                                   "done\n"
                                                                   "sleep 300 & echo $! >> '" +
                                                                   runs +
                                                                   "'\n"
                                                                   "setsid sleep 300 & echo $! >> '" +
                                                                   runs +
                                                                   "'\n"
                                                                   "echo $$ >> '" +
                                                                   runs +
                                                                   "'\n"
                                                                   "exec sleep 300");
    // A file that does not exist yet gives an empty list, so this can be polled before the script
    // has written anything.
    auto listed_pids = [&] {
        std::ifstream listed(runs);
        std::vector<pid_t> pids;
        for (pid_t pid; listed >> pid;) pids.push_back(pid);
        return pids;
    };
    auto first = std::async(std::launch::async, [&] { return check(false, engine); });
    // The script lists its own pid last, so three entries mean the first run is fully up. Starting
    // the second check before that would leave open which of them runs first. If this assertion
    // leaves the test, the future's destructor still waits for the check that uses these locals.
    ASSERT_TRUE(ct::eventually([&] { return listed_pids().size() == 3; })) << "the first run did not start";
    auto second = std::async(std::launch::async, [&] { return check(false, engine); });
    EXPECT_EQ(first.get().error, "Release check timed out");
    EXPECT_EQ(second.get().error, "Release check timed out");
    EXPECT_FALSE(std::filesystem::exists(runs + ".overlaps")) << "a run started while an earlier one was alive";
    auto pids = listed_pids();
    // Two runs of three processes give six pids, which proves that the second check really started
    // an engine and did not just share the first one's time-out.
    EXPECT_EQ(pids.size(), 6u);
    // No waiting here, unlike in TimeLimit: the processes must be gone by the time both answers
    // have arrived.
    for (pid_t pid : pids) EXPECT_FALSE(ct::process_alive(pid)) << pid;
}

TEST_F(ReleaseStatus, PathFailuresAreTheSystemsText) {
    tools.folder.write("plain-file", "x");
    auto missing = check(false, tools.folder / "no-such-engine");
    EXPECT_EQ(missing.error, "No such file or directory (os error 2)");
    // A folder as engine and a file as workspace pass canonicalisation and fail at the start.
    auto folder_engine = check(false, workspace());
    EXPECT_EQ(folder_engine.error, "Permission denied (os error 13)");
    // Called directly because check() fixes the workspace to the folder.
    auto file_workspace = tools.call(
        "release_status", {{"executable", fake_engine()}, {"cwd", tools.folder / "plain-file"}, {"force", false}});
    EXPECT_EQ(file_workspace.error, "Not a directory (os error 20)");
    // The NUL is added as a std::string of length one; in a plain literal it would end the text
    // and leave the valid engine path. The path must be refused, not cut at the NUL.
    auto nul = check(false, fake_engine() + std::string(1, '\0') + "x");
    EXPECT_EQ(nul.error, "Invalid argument (os error 22)");
}

TEST_F(ReleaseStatus, ArgumentsAreChecked) {
    // Leaving out force is an error that names the key; it is not taken as false.
    auto answer = tools.call("release_status", {{"executable", fake_engine()}, {"cwd", workspace()}});
    EXPECT_EQ(answer.error,
              "invalid args `force` for command `release_status`: command release_status missing required key force");
}

TEST_F(ReleaseStatus, SourceCheckoutRunsTheModuleButNamesTheClient) {
    // R/venv/bin/corvane with R/venv/bin/python and R/corvane_cli/main.py: the interpreter
    // records its arguments and plays the engine module.
    auto& f = tools.folder;
    f.write("R/corvane_cli/main.py", "");
    f.script("R/venv/bin/python",
             "printf '%s\\n' \"$@\" > \"" + (f / "python-args") + "\"\nshift 2\nexec \"" + fake_engine() + "\" \"$@\"");
    // Running this launcher itself would end with code 99 and fail the check, so a good answer
    // proves that the interpreter was started instead.
    f.script("R/venv/bin/corvane", "exit 99");
    auto answer = check(false, f / "R/venv/bin/corvane");
    ASSERT_TRUE(answer.ok) << answer.error;
    EXPECT_EQ(answer.value["request"]["location"], platform::own_executable());
    std::ifstream args(f / "python-args");
    std::string first, second, third;
    args >> first >> second >> third;
    EXPECT_EQ(first + " " + second + " " + third, "-m corvane_cli.main release");
}

}  // namespace
