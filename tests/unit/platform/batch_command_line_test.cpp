// The command interpreter's line for a batch engine: what is quoted, which path it is
// given, and what is refused. Wine runs the same lines for real (tests/unit/windows).
#include <gtest/gtest.h>

#include "platform/batch_command_line.hpp"

using namespace corvane::platform;

namespace {

// Ends with the outer quote that cmd.exe needs after /c: it strips the first and last quote of the
// line and runs the rest, so each expected line below closes with one more quote. With /v:OFF,
// text between exclamation marks is not expanded; /d skips AutoRun commands from the registry.
const std::string PREFIX = R"(cmd.exe /e:ON /v:OFF /d /c ")";

TEST(BatchFile, NamedByItsExtensionAsTheSystemReadsIt) {
    const struct {
        std::string path;
        bool batch;
    } cases[] = {
        {R"(C:\bin\corvane.cmd)", true},
        {R"(C:\bin\CORVANE.BAT)", true},
        {R"(\\?\C:\bin\Corvane.Cmd)", true},
        {"corvane.bat", true},
        {R"(C:\bin\corvane.cmd.)", true},
        {R"(C:\bin\corvane.cmd . )", true},
        {"C:/bin/corvane.cmd", true},
        {R"(C:\bin\corvane.exe)", false},
        {R"(C:\bin\corvane)", false},
        {R"(C:\x.cmd\corvane.exe)", false},
        {R"(C:\bin\corvane.cmdx)", false},
        {".cmd", true},
        {"cmd", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_batch_file(c.path), c.batch) << c.path;
}

TEST(BatchCommandLine, QuotesWhatTheInterpreterWouldRead) {
    const std::string script = R"(C:\Tools\corvane.cmd)";
    const std::string quoted_script = "\"" + script + "\"";
    const struct {
        std::vector<std::string> args;
        std::string tail;  // after the quoted script, before the closing outer quote
    } cases[] = {
        {{}, ""},
        {{"acp"}, " acp"},
        {{"--version", "release", "--pid", "42"}, " --version release --pid 42"},
        {{R"(C:\a\b.exe)", "x#$*+-./:?@_"}, R"( C:\a\b.exe x#$*+-./:?@_)"},
        {{""}, R"( "")"},
        {{"two words"}, R"( "two words")"},
        {{"a&b", "a|b", "a<b", "a>b", "a^b", "(a)", "a,b;c=d"}, R"x( "a&b" "a|b" "a<b" "a>b" "a^b" "(a)" "a,b;c=d")x"},
        {{"!PATH!", "a!b"}, R"( "!PATH!" "a!b")"},
        {{R"(C:\dir\)"}, R"( "C:\dir\\")"},
        {{R"(a\\b\)", "tab\there"}, " \"a\\\\b\\\\\" \"tab\there\""},
        {{"\xC3\x85ngstr\xC3\xB6m"}, " \"\xC3\x85ngstr\xC3\xB6m\""},
    };
    for (const auto& c : cases) {
        auto line = batch_command_line(script, c.args);
        ASSERT_TRUE(line) << c.tail << ": " << line.error();
        // For the one argument acp the whole line reads cmd.exe /e:ON /v:OFF /d /c
        // ""C:\Tools\corvane.cmd" acp", where the script's own quotes sit inside the outer pair.
        EXPECT_EQ(*line, PREFIX + quoted_script + c.tail + "\"");
    }
    // The interpreter is given the ordinary form of an extended-length path.
    const struct {
        std::string script;
        std::string given;
    } scripts[] = {
        {R"(\\?\C:\Tools\corvane.cmd)", R"(C:\Tools\corvane.cmd)"},
        {R"(\\?\UNC\srv\share\corvane.cmd)", R"(\\srv\share\corvane.cmd)"},
        {R"(\\srv\share\corvane.cmd)", R"(\\srv\share\corvane.cmd)"},
    };
    for (const auto& c : scripts) {
        auto line = batch_command_line(c.script, {"acp"});
        ASSERT_TRUE(line) << c.script;
        EXPECT_EQ(*line, PREFIX + "\"" + c.given + "\" acp\"");
    }
}

// Quoting cannot help here: a double quote would end the quoted part, and percent signs are
// expanded even inside quotes. Argument numbers count from 1, so %PATH% after acp is argument 2. A
// tab is not among the refused control characters, as the test above passes one. The script's path
// has one error text for all its faults, among them an empty path and one that ends in a
// backslash. The NUL case gives its length, 3, because a plain literal would stop at the NUL.
TEST(BatchCommandLine, RefusesWhatCannotArriveUnchanged) {
    const struct {
        std::string script;
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {R"(C:\t\corvane.cmd)",
         {"acp", R"(x"&echo pwned>C:\pwned.txt&")"},
         "A batch engine cannot be given a double quote (argument 2)"},
        {R"(C:\t\corvane.cmd)", {"\""}, "A batch engine cannot be given a double quote (argument 1)"},
        {R"(C:\t\corvane.cmd)", {"acp", "%PATH%"}, "A batch engine cannot be given a percent sign (argument 2)"},
        {R"(C:\t\corvane.cmd)", {"100%"}, "A batch engine cannot be given a percent sign (argument 1)"},
        {R"(C:\t\corvane.cmd)",
         {"a\nb"},
         "A batch engine cannot be given a line break or another control character (argument 1)"},
        {R"(C:\t\corvane.cmd)",
         {"ok", "a\r"},
         "A batch engine cannot be given a line break or another control character (argument 2)"},
        {R"(C:\t\corvane.cmd)",
         {std::string("a\0b", 3)},
         "A batch engine cannot be given a line break or another control character (argument 1)"},
        {R"(C:\t\corvane.cmd)",
         {"\x1A"},
         "A batch engine cannot be given a line break or another control character (argument 1)"},
        {R"(C:\t\"x.cmd)", {}, "The batch engine's path cannot be passed to the command interpreter"},
        {"C:\\t\\\nx.cmd", {}, "The batch engine's path cannot be passed to the command interpreter"},
        {R"(C:\t\)", {}, "The batch engine's path cannot be passed to the command interpreter"},
        {R"(C:\100%\corvane.cmd)", {}, "The batch engine's path cannot be passed to the command interpreter"},
        {"", {}, "The batch engine's path cannot be passed to the command interpreter"},
    };
    for (const auto& c : cases) {
        auto line = batch_command_line(c.script, c.args);
        // Stops the test if a line was built, since error() may be read only when there is no
        // value.
        ASSERT_FALSE(line) << c.error;
        EXPECT_EQ(line.error(), c.error);
    }
}

}  // namespace
