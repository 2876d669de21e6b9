// The Windows backend of the platform layer: wide-character paths and variables, the
// known folders of the profile and the application, and the system's error texts.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "discovery/engine_discovery.hpp"
#include "main/preferences.hpp"
#include "platform/app_folders.hpp"
#include "platform/canonical_path.hpp"
#include "platform/environment.hpp"
#include "platform/folder_entries.hpp"
#include "platform/home_folder.hpp"
#include "platform/os_error.hpp"
#include "platform/own_executable.hpp"
#include "platform/windows/wide_text.hpp"
#include "release/engine_command.hpp"
#include "windows_test_names.hpp"

using namespace corvane;
using platform::from_wide;
using platform::to_wide;

namespace {

// "Ångström-日本-😀": letters outside Latin-1 and one outside the Basic Multilingual Plane.
using corvane::testing::NON_ASCII;

// Each test gets its own empty folder, made before the body runs and removed after it. The process
// id in the name keeps two runs at the same time apart; tests within one run use the same name one
// after another.
struct TempTree : ::testing::Test {
    std::filesystem::path root;
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / ("corvane-win-" + std::to_string(::GetCurrentProcessId()));
        // A run that was killed leaves its folder behind and Windows reuses process ids, so old
        // content goes first. Otherwise the listing tests could count entries they didn't make.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
    // Runs after a failed ASSERT too. Windows won't delete a file that is held open without delete
    // sharing, so the tests write through temporary streams that close at the end of their
    // statement.
    void TearDown() override { std::filesystem::remove_all(root); }
};

}  // namespace

// The expected text with a replacement character is split into two literals because a hex escape
// takes in every hex digit that follows: \xBDb would be read as one escape, not as a byte and the
// letter b.
TEST(WideText, RoundTripsAndReplacesWhatCannotBeText) {
    struct Case {
        std::wstring wide;
        std::string utf8;
    } cases[] = {
        {L"C:\\Users\\ann", "C:\\Users\\ann"},
        {to_wide(NON_ASCII), NON_ASCII},
        {std::wstring(L"a") + wchar_t(0xD800) + L"b",
         "a\xEF\xBF\xBD"
         "b"},                                                    // lone high surrogate
        {std::wstring(1, wchar_t(0xDC00)), "\xEF\xBF\xBD"},       // lone low surrogate
        {std::wstring(L"x") + wchar_t(0xD83D), "x\xEF\xBF\xBD"},  // cut pair at the end
    };
    for (const auto& c : cases) EXPECT_EQ(from_wide(c.wide), c.utf8);
    // Counted in UTF-16 units: eight for the first word, one for each of the two hyphens, two for
    // the Japanese letters and two for the emoji make 14.
    EXPECT_EQ(to_wide(NON_ASCII).size(), 14u);  // the emoji is one surrogate pair
    // The byte 0xFF can't occur in UTF-8. It becomes a single U+FFFD and the letters around it
    // stay, so bad input neither fails the conversion nor cuts the text short.
    EXPECT_EQ(to_wide("a\xFF"
                      "b"),
              std::wstring(L"a") + wchar_t(0xFFFD) + L"b");
}

TEST_F(TempTree, ListsEntriesWithNonAsciiNames) {
    std::filesystem::create_directory(root / to_wide(NON_ASCII));
    std::ofstream(root / to_wide("plain.txt")) << "x";
    auto names = platform::list_folder_entries(from_wide(root.wstring()), 10);
    // The listing promises no order here, so the names are sorted first. Strings compare by
    // unsigned byte: "p" is 0x70 and the other name starts with 0xC3, which puts plain.txt in
    // front.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"plain.txt", NON_ASCII}));
    // The listed name, joined back, names the folder that exists.
    const std::string inside = from_wide(root.wstring()) + "\\" + NON_ASCII;
    EXPECT_TRUE(std::filesystem::is_directory(to_wide(inside)));
    // An empty folder gives an empty list, so the "." and ".." entries that Windows reports must
    // be left out.
    EXPECT_EQ(platform::list_folder_entries(inside, 10), std::vector<std::string>{});
    // The second argument limits the count: two entries exist and one comes back. Which of them it
    // is stays open, so only the size is tested.
    EXPECT_EQ(platform::list_folder_entries(from_wide(root.wstring()), 1).size(), 1u);
    // A missing folder gives the same empty list as an empty one, so a caller can't tell the two
    // apart by the result.
    EXPECT_TRUE(platform::list_folder_entries(from_wide((root / L"missing").wstring()), 10).empty());
}

TEST(WindowsEnvironment, ReadsWideValuesAndKeepsEmptyOnes) {
    ASSERT_TRUE(::SetEnvironmentVariableW(L"CORVANE_TEST_WIDE", to_wide(NON_ASCII).c_str()));
    // An empty string sets the variable with no value, while the null pointer used further down
    // deletes it.
    ASSERT_TRUE(::SetEnvironmentVariableW(L"CORVANE_TEST_EMPTY", L""));
    ASSERT_TRUE(::SetEnvironmentVariableW(L"Corvane_Test_Mixed", L"x"));
    // The three variables must be set before this call. The checks after it are EXPECTs, which
    // carry on after a mismatch, so the deletions are still reached and no variable leaks into
    // later tests.
    auto env = platform::Environment::from_process();
    // Names are case-insensitive on Windows: "Path" is what the host reads as PATH.
    EXPECT_EQ(env.get("CORVANE_TEST_MIXED"), "x");
    ::SetEnvironmentVariableW(L"Corvane_Test_Mixed", nullptr);
    EXPECT_EQ(env.get("CORVANE_TEST_WIDE"), NON_ASCII);
    // An empty variable is set (the candidate rows depend on that).
    EXPECT_EQ(env.get("CORVANE_TEST_EMPTY"), std::string());
    ::SetEnvironmentVariableW(L"CORVANE_TEST_WIDE", nullptr);
    ::SetEnvironmentVariableW(L"CORVANE_TEST_EMPTY", nullptr);
    const auto current = platform::Environment::from_process();
    // The process's own block can hold entries such as "=C:=C:\work". Split at the first "=" after
    // the start, that one would give the name "=C:", which must not show up here.
    for (const auto& [name, value] : current.entries()) {
        EXPECT_FALSE(name.empty());
        EXPECT_NE(name.front(), '=');  // the per-drive current folders are no variables
    }
}

TEST(WindowsFolders, ProfileComesFromTheKnownFolderNotTheEnvironment) {
    auto home = platform::home_folder(platform::Environment{{"USERPROFILE", "D:\\elsewhere"}, {"HOME", "/home/x"}});
    ASSERT_TRUE(home);
    // Only USERPROFILE's value is ruled out by its text. The folder check after it also rejects a
    // made-up path, since the answer must exist on this machine.
    EXPECT_NE(*home, "D:\\elsewhere");
    EXPECT_TRUE(std::filesystem::is_directory(to_wide(*home))) << *home;
}

TEST(WindowsFolders, ApplicationFoldersAreTheKnownOnesWhateverTheEnvironment) {
    // A host started with a stripped environment, or one naming other folders, finds the
    // same configuration and logs.
    const platform::Environment environments[] = {
        platform::Environment{},
        platform::Environment::from_process(),
        {{"APPDATA", "C:\\elsewhere\\Roaming"}, {"LOCALAPPDATA", "C:\\elsewhere\\Local"}},
        {{"APPDATA", ""}, {"LOCALAPPDATA", ""}},
    };
    // The empty environment supplies the reference values, so they can't come from a variable. The
    // loop below then holds every environment in the table to these two paths.
    auto config = platform::config_folder(environments[0]);
    auto logs = platform::log_folder(environments[0]);
    ASSERT_TRUE(config) << config.error();
    ASSERT_TRUE(logs) << logs.error();
    EXPECT_EQ(config->filename(), L"ai.corvane.desktop");
    EXPECT_EQ(logs->filename(), L"logs");
    EXPECT_EQ(logs->parent_path().filename(), L"ai.corvane.desktop");
    // Configuration roams with the user, logs stay on this machine.
    EXPECT_NE(config->parent_path(), logs->parent_path().parent_path());
    // Only the known folders themselves must exist. The application's folder inside them may not
    // have been made yet on a fresh machine, so it isn't tested.
    EXPECT_TRUE(std::filesystem::is_directory(config->parent_path())) << from_wide(config->wstring());
    EXPECT_TRUE(std::filesystem::is_directory(logs->parent_path().parent_path())) << from_wide(logs->wstring());
    for (const auto& env : environments) {
        EXPECT_EQ(platform::config_folder(env).value(), *config);
        EXPECT_EQ(platform::log_folder(env).value(), *logs);
    }
}

TEST(WindowsErrors, SystemMessageWithoutLineEndAndTheCode) {
    // The wording depends on the display language, so the test fixes only the form: some text,
    // then for code 2 the tail " (os error 2)".
    for (int code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_BAD_EXE_FORMAT}) {
        const std::string text = platform::os_error_text(code);
        const std::string tail = " (os error " + std::to_string(code) + ")";
        // Strictly longer means that there is a message in front of the tail. It also has to be an
        // ASSERT: with a shorter text the subtraction below would wrap around and substr would
        // throw.
        ASSERT_GT(text.size(), tail.size()) << text;
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
        // System messages normally end in a carriage return and a line feed, which would break a
        // log line or a joined error text.
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    }
    // With no system text for a code, the number takes its place, in decimal: 0x2FFFFFFF is
    // 805306367.
    EXPECT_EQ(platform::os_error_text(0x2FFFFFFF), "Unknown error 805306367 (os error 805306367)");
}

TEST_F(TempTree, PreferencesFileUnderANonAsciiFolder) {
    const std::filesystem::path folder(to_wide(from_wide(root.wstring()) + "\\" + NON_ASCII + "\\ai.corvane.desktop"));
    const auto file = folder / L"preferences.json";
    // Neither the folder nor the file exists yet. That counts as a first start: the load succeeds
    // and gives default preferences instead of an error.
    auto missing = desktop::load_preferences_file(file);
    ASSERT_TRUE(missing) << missing.error();
    EXPECT_EQ(*missing, desktop::Preferences{});

    // The backslashes need escaping in JSON and the name needs UTF-8, so a slip in either would
    // show in the comparison after loading.
    const desktop::Preferences saved{"C:\\Tools\\" + NON_ASCII + "\\corvane.exe", "D:\\work", false};
    // The save writes into a folder that exists (save_preferences makes it, never a missing home).
    std::filesystem::create_directories(folder);
    auto first = desktop::save_preferences_file(folder, saved);
    ASSERT_TRUE(first) << first.error();
    auto again = desktop::save_preferences_file(folder, saved);  // replacing the file works as well
    ASSERT_TRUE(again) << again.error();
    auto loaded = desktop::load_preferences_file(file);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(*loaded, saved);
    EXPECT_EQ(platform::list_folder_entries(from_wide(folder.wstring()), 10),
              std::vector<std::string>{"preferences.json"});  // no temporary file left

    // A folder in the file's place is read as an error, not as a missing file.
    const auto blocked = root / L"blocked" / L"preferences.json";
    // This makes the last component, preferences.json, a folder as well, so the load meets
    // something that exists but can't be read as a file.
    std::filesystem::create_directories(blocked);
    auto refused = desktop::load_preferences_file(blocked);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find(" (os error "), std::string::npos) << refused.error();
}

TEST_F(TempTree, CanonicalPathIsTheExtendedLengthFinalPath) {
    const std::string base = from_wide(root.wstring());
    std::filesystem::create_directories(to_wide(base + "\\" + NON_ASCII + "\\Proj"));
    std::ofstream(std::filesystem::path(to_wide(base + "\\" + NON_ASCII + "\\Proj\\file.txt"))) << "x";
    // The reference comes from the function under test, so its start and end are checked before
    // the table relies on it. It isn't compared with the temporary folder's own text, which may
    // hold short names or links that the final path resolves.
    auto expected = platform::canonical_path(base + "\\" + NON_ASCII + "\\Proj");
    ASSERT_TRUE(expected) << expected.error();
    EXPECT_TRUE(expected->starts_with("\\\\?\\")) << *expected;
    EXPECT_TRUE(expected->ends_with("\\" + NON_ASCII + "\\Proj")) << *expected;
    // The rows differ in spelling only: forward slashes with one at the end, then "." and
    // "Proj\.." steps that cancel out. The last row shows that a file is accepted as well as a
    // folder.
    struct Case {
        std::string path;
        std::string canonical;
    } cases[] = {
        {base + "\\" + NON_ASCII + "\\Proj", *expected},
        {base + "/" + NON_ASCII + "/Proj/", *expected},
        {base + "\\" + NON_ASCII + "\\.\\Proj\\..\\Proj", *expected},
        {base + "\\" + NON_ASCII + "\\Proj\\file.txt", *expected + "\\file.txt"},
    };
    for (const auto& c : cases) {
        auto canonical = platform::canonical_path(c.path);
        ASSERT_TRUE(canonical) << c.path << ": " << canonical.error();
        EXPECT_EQ(*canonical, c.canonical) << c.path;
    }
    // The length 3 keeps the null character inside the string; without it the text would end after
    // "a". The empty path is refused too, and each refusal must carry a system error code.
    for (const std::string& missing : {base + "\\none", std::string(), std::string("a\0b", 3)}) {
        auto refused = platform::canonical_path(missing);
        ASSERT_FALSE(refused) << missing;
        EXPECT_NE(refused.error().find(" (os error "), std::string::npos) << refused.error();
    }
}

TEST(WindowsFolders, OwnExecutableIsThisProgram) {
    platform::resolve_own_executable();
    const std::string& own = platform::own_executable();
    // Tied to the name of the test program: renaming that build target breaks this check.
    EXPECT_TRUE(own.ends_with("corvane_unit_tests.exe")) << own;
    EXPECT_TRUE(std::filesystem::is_regular_file(to_wide(own))) << own;
}

TEST_F(TempTree, EngineCheckoutIsFoundUnderANonAsciiFolder) {
    // The probe reads its UTF-8 paths as UTF-8, not in the ANSI code page.
    const std::string checkout = from_wide(root.wstring()) + "\\" + NON_ASCII;
    // One-byte files are enough, as nothing is started here: the lookup is tested by which files
    // exist.
    for (const char* file : {"\\venv\\Scripts\\python.exe", "\\corvane_cli\\main.py"}) {
        const std::filesystem::path made(to_wide(checkout + file));
        std::filesystem::create_directories(made.parent_path());
        std::ofstream(made).put('#');
    }
    EXPECT_TRUE(release::is_regular_file(checkout + "\\corvane_cli\\main.py"));
    EXPECT_FALSE(release::is_regular_file(checkout + "\\corvane_cli"));
    // The corvane.exe passed in is never created. The command names the python.exe beside it and
    // runs the module instead.
    auto command = release::engine_command(checkout + "\\venv\\Scripts\\corvane.exe");
    // The same file, whatever separators the joined path keeps.
    std::error_code error;
    // Compares the files themselves, not their spelling, so both must exist. With the error code
    // given, a missing file yields false instead of an exception.
    EXPECT_TRUE(
        std::filesystem::equivalent(to_wide(command.program), to_wide(checkout + "\\venv\\Scripts\\python.exe"), error))
        << command.program;
    EXPECT_EQ(command.args, (std::vector<std::string>{"-m", "corvane_cli.main"}));
}

TEST_F(TempTree, DiscoveryReadsACurrentFolderInAnyLetters) {
    const std::filesystem::path here = root / to_wide(NON_ASCII);
    std::filesystem::create_directories(here);
    // The current folder belongs to the whole process. It is put back before the first check of
    // the result, because a failed ASSERT would leave the test at once, and Windows can't remove a
    // folder that is still current.
    const std::filesystem::path before = std::filesystem::current_path();
    ASSERT_TRUE(::SetCurrentDirectoryW(here.c_str()));
    auto current = discovery::DiscoveryInputs::from_process().current_folder();
    ::SetCurrentDirectoryW(before.c_str());
    ASSERT_TRUE(current) << current.error();
    EXPECT_EQ(*current, from_wide(here.wstring()));
}
