// The engine command builder: which executables count as a source checkout's launcher,
// which roots are tried in which order, and what the command then runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "release/engine_command.hpp"

using namespace corvane;
using platform::PathStyle;
using release::engine_command;

namespace {

// Arguments expected when a checkout was found and its own interpreter runs the engine. Rows with
// module false expect an empty list instead.
std::vector<std::string> module_args() { return {"-m", "corvane_cli.main"}; }

// Windows names match without regard to ASCII case and only with .exe or .cmd, while POSIX takes
// the bare lower-case name. The two Windows rows with bytes above 0x7F are 11 bytes long like
// corvane.exe, so a length check alone would not reject them.
TEST(EngineCommandNames, LauncherNamesPerStyle) {
    struct Case {
        std::string_view name;
        PathStyle style;
        bool launcher;
    } cases[] = {
        {"corvane.exe", PathStyle::windows, true},
        {"CORVANE.EXE", PathStyle::windows, true},
        {"Corvane.Cmd", PathStyle::windows, true},
        {"corvane.bat", PathStyle::windows, false},
        {"corvane", PathStyle::windows, false},
        {"corvane.exe ", PathStyle::windows, false},
        {"corvane\xC3\xA9xe", PathStyle::windows, false},  // 11 bytes, no ASCII folding of é
        {"corvane.ex\xFF", PathStyle::windows, false},
        {"corvane", PathStyle::posix, true},
        {"Corvane", PathStyle::posix, false},
        {"corvane.exe", PathStyle::posix, false},
        {"corvane ", PathStyle::posix, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(release::is_checkout_launcher_name(c.name, c.style), c.launcher) << c.name;
    }
}

// Windows layouts against a file system that is a set of regular files.
struct WindowsCase {
    const char* label;
    std::string executable;
    std::set<std::string> files;
    std::string program;  // expected; the executable itself for a plain command
    bool module;
    // Compared only with the probes that end in python.exe, so a row need not list the marker
    // files.
    std::vector<std::string> probed;  // expected probes, in order (empty: not checked)
};

// Folder n is the nth parent of the executable. Roots are tried as folder 3, folder 2, then
// corvane-agent inside folder 2, and a root counts only with both its interpreter and
// corvane_cli's main.py. For R\x\y\corvane.exe these are R, R\x and R\x\corvane-agent. When no
// root is complete, the command runs the executable itself.
TEST(EngineCommandWindows, CheckoutLayouts) {
    const std::string R = "\\\\?\\C:\\Tools\\R";
    WindowsCase cases[] = {
        {"folder 3 is the root",
         R + "\\venv\\Scripts\\corvane.exe",
         {R + "\\venv\\Scripts\\python.exe", R + "\\corvane_cli\\main.py"},
         R + "\\venv\\Scripts\\python.exe",
         true,
         {}},
        {"folder 2 is the root",
         R + "\\bin\\corvane.cmd",
         {R + "\\venv\\Scripts\\python.exe", R + "\\corvane_cli\\main.py"},
         R + "\\venv\\Scripts\\python.exe",
         true,
         {}},
        {"the corvane-agent subfolder",
         R + "\\bin\\corvane.cmd",
         {R + "\\corvane-agent\\venv\\Scripts\\python.exe", R + "\\corvane-agent\\corvane_cli\\main.py"},
         R + "\\corvane-agent\\venv\\Scripts\\python.exe",
         true,
         {}},
        {"folder 3 wins over folder 2",
         R + "\\x\\y\\corvane.exe",
         {R + "\\venv\\Scripts\\python.exe", R + "\\corvane_cli\\main.py", R + "\\x\\venv\\Scripts\\python.exe",
          R + "\\x\\corvane_cli\\main.py"},
         R + "\\venv\\Scripts\\python.exe",
         true,
         {}},
        {"interpreter without marker, then a full root",
         R + "\\x\\y\\corvane.exe",
         {R + "\\venv\\Scripts\\python.exe", R + "\\x\\venv\\Scripts\\python.exe", R + "\\x\\corvane_cli\\main.py"},
         R + "\\x\\venv\\Scripts\\python.exe",
         true,
         {}},
        {"marker without interpreter anywhere",
         R + "\\x\\y\\corvane.exe",
         {R + "\\corvane_cli\\main.py", R + "\\x\\corvane_cli\\main.py"},
         R + "\\x\\y\\corvane.exe",
         false,
         {R + "\\venv\\Scripts\\python.exe", R + "\\x\\venv\\Scripts\\python.exe",
          R + "\\x\\corvane-agent\\venv\\Scripts\\python.exe"}},
        {"every probe fails: at most six", R + "\\x\\y\\corvane.exe", {}, R + "\\x\\y\\corvane.exe", false, {}},
        {"in a drive's root folder",
         "\\\\?\\C:\\corvane.exe",
         {"\\\\?\\C:\\venv\\Scripts\\python.exe"},
         "\\\\?\\C:\\corvane.exe",
         false,
         {}},
        {"in a first-level folder: two roots",
         "\\\\?\\C:\\X\\corvane.exe",
         {},
         "\\\\?\\C:\\X\\corvane.exe",
         false,
         {"\\\\?\\C:\\venv\\Scripts\\python.exe", "\\\\?\\C:\\corvane-agent\\venv\\Scripts\\python.exe"}},
        {"another name is never examined",
         R + "\\venv\\Scripts\\corvane.bat",
         {R + "\\venv\\Scripts\\python.exe", R + "\\corvane_cli\\main.py"},
         R + "\\venv\\Scripts\\corvane.bat",
         false,
         {}},
        {"ordinary form appends the piece as written",
         "C:\\R\\venv\\Scripts\\corvane.exe",
         {"C:\\R\\venv/Scripts/python.exe", "C:\\R\\corvane_cli/main.py"},
         "C:\\R\\venv/Scripts/python.exe",
         true,
         {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> probes;
        // Records the path before answering, so failed probes count as well and the order of the
        // questions is kept.
        auto probe = [&](const std::string& path) {
            probes.push_back(path);
            return c.files.count(path) > 0;
        };
        auto command = engine_command(c.executable, PathStyle::windows, probe);
        EXPECT_EQ(command.program, c.program) << c.label;
        EXPECT_EQ(command.args, c.module ? module_args() : std::vector<std::string>{}) << c.label;
        // Three roots with two files each give the upper bound of six.
        EXPECT_LE(probes.size(), 6u) << c.label;
        if (!c.probed.empty()) {
            // Keeps the interpreter probes in the order asked, which shows the order of the roots
            // without fixing when a marker is looked up.
            std::vector<std::string> interpreters;
            for (const auto& p : probes) {
                if (p.ends_with("python.exe")) interpreters.push_back(p);
            }
            EXPECT_EQ(interpreters, c.probed) << c.label;
        }
        if (c.executable.ends_with(".bat") || c.executable == "\\\\?\\C:\\corvane.exe") {
            EXPECT_TRUE(probes.empty()) << c.label;
        }
    }
}

// Style and probe are left to their defaults, and only the command's fields are read: nothing is
// started, so the path need not exist.
TEST(EngineCommandProperties, PipedAndEndedOnRelease) {
    auto command = engine_command("/opt/engine/corvane-run");
    EXPECT_EQ(command.stdin_stream.kind, platform::Stdio::Kind::pipe);
    EXPECT_EQ(command.stdout_stream.kind, platform::Stdio::Kind::pipe);
    EXPECT_EQ(command.stderr_stream.kind, platform::Stdio::Kind::pipe);
    EXPECT_TRUE(command.end_on_release);
    // Folder and environment must stay unset, which differs from being set to an empty value.
    EXPECT_FALSE(command.cwd.has_value());
    EXPECT_FALSE(command.environment.has_value());
}

}  // namespace
