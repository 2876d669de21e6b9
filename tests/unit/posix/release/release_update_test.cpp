// release_update through the dispatcher against the fake engine's updater: exit codes, the
// appended log, the updater's environment and standard input.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "release/release_update.hpp"
#include "support/engine_tools_host.hpp"

using namespace corvane;
namespace ct = corvane::testing;
using ct::fake_engine;

namespace {

// Binary mode keeps the bytes as written. A file that cannot be opened gives an empty string, so a
// missing log shows up as a failed comparison.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class ReleaseUpdate : public ::testing::Test {
protected:
    ct::EngineToolsHost tools;
    ct::Answer update(std::string executable = fake_engine()) {
        return tools.call("release_update", {{"executable", executable}, {"cwd", tools.folder.path().string()}});
    }
    // Reads the file anew on each call, so a result kept from an earlier run can be compared with
    // the log after a later one.
    std::string log() { return read_file(tools.log_folder() + "/product-update.log"); }
};

TEST_F(ReleaseUpdate, ExitCodes) {
    struct Case {
        const char* code;
        // True where the command must succeed. Code 3 counts as finished as well as 0: it is the
        // updater's way of asking for a restart, as the log test below shows.
        bool finished;
    } cases[] = {{"0", true}, {"3", true}, {"1", false}, {"2", false}, {"4", false}};
    for (const auto& c : cases) {
        tools.env.set("FAKE_ENGINE_UPDATE_EXIT", c.code);
        auto answer = update();
        EXPECT_EQ(answer.ok, c.finished) << c.code;
        // Success carries null and failure one fixed text, so the caller learns the exit code from
        // neither.
        if (c.finished) EXPECT_TRUE(answer.value.is_null());
        else EXPECT_EQ(answer.error, release::UPDATE_NOT_FINISHED_TEXT) << c.code;
    }
}

TEST_F(ReleaseUpdate, LogAppendedAcrossRunsInMissingFolders) {
    // The state folder does not exist yet: the log folder and its parents are created.
    ASSERT_FALSE(std::filesystem::exists(tools.folder / "state"));
    ASSERT_TRUE(update().ok);
    std::string first = log();
    EXPECT_TRUE(first.starts_with("Checking for updates")) << first;
    EXPECT_TRUE(first.ends_with("Corvane is up to date.\n")) << first;

    tools.env.set("FAKE_ENGINE_UPDATE_EXIT", "3");
    ASSERT_TRUE(update().ok);
    std::string both = log();
    // Appending means the first run's text is still the beginning of the file. This is asserted
    // because substr below would throw if the log had become shorter than first.
    ASSERT_TRUE(both.starts_with(first));
    std::string second = both.substr(first.size());
    EXPECT_TRUE(second.starts_with("Checking for updates")) << second;
    EXPECT_TRUE(second.ends_with("Restart the desktop app to finish.\n")) << second;
}

TEST_F(ReleaseUpdate, UnbufferedEnvironmentAndNullInput) {
    // Set to 0 on purpose: finding 1 in the log then proves that the updater's environment
    // overrides an inherited value and does not merely fill a gap.
    tools.env.set("PYTHONUNBUFFERED", "0");
    // The updater reads its standard input to the end; the null device ends it at once.
    auto& f = tools.folder;
    // wc reads to the end of its input before the fake engine takes over, so an input left open
    // would keep the update from finishing. The "0" it writes is the byte count.
    std::string engine =
        f.script("bin/corvane", "wc -c > \"" + (f / "stdin-bytes") + "\"\nexec \"" + fake_engine() + "\" \"$@\"");
    ASSERT_TRUE(update(engine).ok);
    EXPECT_NE(log().find("PYTHONUNBUFFERED=1\n"), std::string::npos) << log();
    EXPECT_EQ(read_file(f / "stdin-bytes"), "0\n");
    auto starts = tools.starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["argv"], ct::Json::array({"update", "--yes"}));
    EXPECT_EQ(starts[0]["cwd"], f.path().string());
}

TEST_F(ReleaseUpdate, SourceCheckoutRunsTheModule) {
    auto& f = tools.folder;
    f.write("R/corvane_cli/main.py", "");
    // The echo goes to standard output before the updater's own text, so the log must begin with
    // the interpreter's full argument list. shift 2 then drops the module arguments for the fake
    // engine.
    f.script("R/venv/bin/python", "echo \"python $*\"\nshift 2\nexec \"" + fake_engine() + "\" \"$@\"");
    f.script("R/venv/bin/corvane", "exit 99");
    ASSERT_TRUE(update(f / "R/venv/bin/corvane").ok);
    EXPECT_TRUE(log().starts_with("python -m corvane_cli.main update --yes\n")) << log();
}

TEST_F(ReleaseUpdate, Failures) {
    EXPECT_EQ(update(tools.folder / "missing").error, "No such file or directory (os error 2)");
    // The engine exists in this call; what fails is finding a place for the log. Both variables
    // must go, since either one can supply the state folder.
    tools.env.unset("XDG_STATE_HOME");
    tools.env.unset("HOME");
    EXPECT_EQ(update().error, "unknown path: neither XDG_STATE_HOME nor HOME is set to an absolute folder");
}

}  // namespace
