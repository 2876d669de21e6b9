// Batch engines (.cmd, .bat) under the real command interpreter: hostile arguments arrive at
// the program the batch file hands them to exactly as given, or the start is refused with
// its text; never does one run a command (the marker file stays absent).
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/canonical_path.hpp"
#include "platform/process_spawn.hpp"
#include "platform/windows/job_process.hpp"
#include "platform/windows/wide_text.hpp"
#include "support/scoped_environment.hpp"
#include "support/temp_folder.hpp"
#include "tree_helper_path.hpp"

using namespace corvane;
namespace ct = corvane::testing;
using platform::from_wide;
using platform::JobProcess;

namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A batch engine as installers write them: it hands all its arguments (%*) to a program,
// here the tests' child program, whose output goes to a file.
struct BatchEngine : ::testing::Test {
    ct::TempFolder temp;
    std::filesystem::path script = temp.path() / L"corvane.cmd";
    std::filesystem::path arrived = temp.path() / L"arrived.txt";
    std::filesystem::path marker = temp.path() / L"pwned.txt";
    std::string folder;

    void SetUp() override {
        std::ofstream(script, std::ios::binary) << "@echo off\r\n\"" << ct::tree_helper_windows_path()
                                                << "\" echo %* > \"" << from_wide(arrived.wstring()) << "\"\r\n";
        // As the host passes them: the canonical, extended-length forms.
        folder = platform::canonical_path(from_wide(temp.path().wstring())).value();
    }

    // Runs the engine with `args` in the canonical folder; its arguments as they arrived,
    // or the start's failure.
    Result<std::vector<std::string>> run(const std::string& engine, const std::vector<std::string>& args) {
        std::filesystem::remove(arrived);
        auto child = JobProcess::start({engine, args, folder});
        if (!child) return child.failure();
        ::WaitForSingleObject(child->process(), 30000);
        child->end_tree();
        std::istringstream lines(read_file(arrived));
        std::vector<std::string> got;
        for (std::string line; std::getline(lines, line);) got.push_back(line);
        // The working folder and the console line follow the arguments.
        if (got.size() >= 2) got.resize(got.size() - 2);
        return got;
    }
};

TEST_F(BatchEngine, HostileArgumentsArriveUnchangedAndRunNothing) {
    ct::ScopedEnvironment environment;
    environment.set("CORVANE_INJECTED", "x\" & echo pwned > pwned.txt & \"");
    const std::string engine = platform::canonical_path(from_wide(script.wstring())).value();
    const std::vector<std::vector<std::string>> rows = {
        {"acp"},
        {"a&echo pwned>pwned.txt"},
        {"a|echo pwned>pwned.txt", "a||echo pwned>pwned.txt", "a&&echo pwned>pwned.txt"},
        {"<pwned.txt", ">pwned.txt", ">>pwned.txt", "2>pwned.txt"},
        {"^", "a^&echo pwned>pwned.txt", "^^", "a^"},
        {"!CORVANE_INJECTED!", "!", "a!b!c", "!CD!"},
        {"(echo pwned>pwned.txt)", "a,b;c=d", "two words", "", "\ttab"},
        {"C:\\dir\\", "\\\\server\\share\\", "a\\\\b"},
        {"\xC3\x85ngstr\xC3\xB6m-\xE6\x97\xA5\xE6\x9C\xAC"},
        {"--session", "x&echo pwned>C:\\pwned.txt&"},
    };
    for (const auto& args : rows) {
        SCOPED_TRACE(args.front());
        auto got = run(engine, args);
        ASSERT_TRUE(got) << got.error();
        EXPECT_EQ(*got, args);
        EXPECT_FALSE(std::filesystem::exists(marker));
    }
}

TEST_F(BatchEngine, ArgumentsThatCannotArriveUnchangedAreRefusedWithTheirText) {
    ct::ScopedEnvironment environment;
    environment.set("CORVANE_INJECTED", "x\" & echo pwned > pwned.txt & \"");
    const std::string engine = platform::canonical_path(from_wide(script.wstring())).value();
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"dashboard", "--session", "x\"&echo pwned>pwned.txt&\""},
         "A batch engine cannot be given a double quote (argument 3)"},
        {{"\"\"&echo pwned>pwned.txt"}, "A batch engine cannot be given a double quote (argument 1)"},
        {{"%CORVANE_INJECTED%"}, "A batch engine cannot be given a percent sign (argument 1)"},
        {{"acp", "100%"}, "A batch engine cannot be given a percent sign (argument 2)"},
        {{"a\r\necho pwned>pwned.txt"},
         "A batch engine cannot be given a line break or another control character (argument 1)"},
        {{"a\necho pwned>pwned.txt"},
         "A batch engine cannot be given a line break or another control character (argument 1)"},
    };
    for (const auto& c : cases) {
        auto got = run(engine, c.args);
        ASSERT_FALSE(got) << c.error;
        EXPECT_EQ(got.error(), c.error);
        EXPECT_FALSE(std::filesystem::exists(arrived)) << "the engine ran";
        EXPECT_FALSE(std::filesystem::exists(marker));
    }
}

TEST_F(BatchEngine, BatchFilesOfAnyLetterCaseRunThroughTheInterpreter) {
    // Handed to the system as it is, each of these would run as a batch file.
    // (The file system ignores letter case: other names, not copies under the same one.)
    for (const wchar_t* name : {L"ENGINE.BAT", L"Launcher.Cmd"}) {
        const auto copy = temp.path() / name;
        std::filesystem::copy_file(script, copy, std::filesystem::copy_options::overwrite_existing);
        auto refused = run(from_wide(copy.wstring()), {"x\"&echo pwned>pwned.txt&\""});
        EXPECT_FALSE(refused) << from_wide(name);
        auto got = run(from_wide(copy.wstring()), {"a&echo pwned>pwned.txt"});
        ASSERT_TRUE(got) << got.error();
        EXPECT_EQ(*got, std::vector<std::string>{"a&echo pwned>pwned.txt"});
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
}

}  // namespace
