// The engine candidate list, for the Windows rows and the Linux list.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/engine_candidates.hpp"
#include "platform/folder_entries.hpp"

using namespace corvane;
using engine::engine_candidates;
using platform::Environment;
using platform::PathStyle;
using List = std::vector<std::string>;

namespace {

// Folder listings from a table; remembers which roots were asked for.
struct FakeFolders {
    // Keys must match the joined path text exactly, mixed slashes included, because the lookup
    // compares plain strings.
    std::map<std::string, List> folders;
    // Grows in call order over the life of the object; a test that reuses the object must clear it
    // before checking a single call.
    std::vector<std::string> asked;

    // The returned function holds a pointer to this object, so the object must outlive it and both
    // members stay visible to the test afterwards.
    platform::FolderLister lister() {
        return [this](const std::string& folder, std::size_t limit) {
            // Recorded before the lookup, so a folder missing from the table still counts as asked
            // for.
            asked.push_back(folder);
            auto it = folders.find(folder);
            // An unknown folder looks the same as an empty one: no names and no error.
            if (it == folders.end()) return List{};
            List names = it->second;
            // Keeps the first names in table order; 16 names with a limit of 12 give the first 12.
            if (names.size() > limit) names.resize(limit);
            return names;
        };
    }
};

const std::string ANN = R"(C:\Users\ann)";

// Fixes the home folder and the path style, so a test varies just the configured executable,
// workspace, search path, environment and folder listings.
List windows(const std::optional<std::string>& executable, const std::string& workspace,
             const std::optional<std::string>& path_env, const Environment& env, FakeFolders& folders) {
    return engine_candidates(executable, workspace, ANN, path_env, env, PathStyle::windows, folders.lister());
}

// ---------------------------------------------------------------------------------
// Windows.

TEST(EngineCandidatesWindows, NothingSetGivesSevenRows) {
    FakeFolders folders;
    // An absent search path adds no row, and without CORVANE_HOME the engine home is .corvane
    // under the user's home. The mixed slashes are expected: pieces such as .local/bin are
    // appended as written.
    EXPECT_EQ(windows(std::nullopt, R"(C:\proj)", std::nullopt, {}, folders),
              (List{
                  R"(C:\proj\.venv\Scripts\corvane.exe)",
                  R"(C:\proj\venv\Scripts\corvane.exe)",
                  R"(C:\Users\ann\.local/bin\corvane.exe)",
                  R"(C:\Users\ann\.corvane\corvane-agent\venv\Scripts\corvane.exe)",
                  R"(C:\Users\ann\.corvane\corvane-agent\.venv\Scripts\corvane.exe)",
                  R"(C:\Users\ann\.local/share/pipx/venvs/corvane-agent\Scripts\corvane.exe)",
                  R"(C:\Users\ann\.local/pipx/venvs/corvane-agent\Scripts\corvane.exe)",
              }));
    // The Python roots come from APPDATA and LOCALAPPDATA; with neither set there is nothing to
    // list.
    EXPECT_TRUE(folders.asked.empty());
}

// The full order is two workspace rows, the search path, the user's .local/bin, two engine home
// rows, two LOCALAPPDATA rows, two pipx rows, then one row per listed Python folder, which makes
// 13 here.
TEST(EngineCandidatesWindows, EveryRowInOrder) {
    FakeFolders folders;
    folders.folders[R"(C:\Users\ann\AppData\Roaming\Python)"] = {"Python312"};
    folders.folders[R"(C:\Users\ann\AppData\Local\Programs/Python)"] = {"Python311", "Python313"};
    // CORVANE_HOME replaces the whole .corvane folder, so its rows start at D:\eng and nothing
    // under the home's .corvane appears.
    Environment env{{"LOCALAPPDATA", R"(C:\Users\ann\AppData\Local)"},
                    {"APPDATA", R"(C:\Users\ann\AppData\Roaming)"},
                    {"CORVANE_HOME", R"(D:\eng)"}};
    EXPECT_EQ(windows(std::nullopt, R"(C:\proj)", std::string(R"(C:\tools)"), env, folders),
              (List{
                  R"(C:\proj\.venv\Scripts\corvane.exe)",
                  R"(C:\proj\venv\Scripts\corvane.exe)",
                  R"(C:\tools\corvane.exe)",
                  R"(C:\Users\ann\.local/bin\corvane.exe)",
                  R"(D:\eng\corvane-agent\venv\Scripts\corvane.exe)",
                  R"(D:\eng\corvane-agent\.venv\Scripts\corvane.exe)",
                  R"(C:\Users\ann\AppData\Local\corvane\bin\corvane.exe)",
                  R"(C:\Users\ann\AppData\Local\corvane\corvane-agent/venv/Scripts\corvane.exe)",
                  R"(C:\Users\ann\.local/share/pipx/venvs/corvane-agent\Scripts\corvane.exe)",
                  R"(C:\Users\ann\.local/pipx/venvs/corvane-agent\Scripts\corvane.exe)",
                  R"(C:\Users\ann\AppData\Roaming\Python\Python312\Scripts\corvane.exe)",
                  R"(C:\Users\ann\AppData\Local\Programs/Python\Python311\Scripts\corvane.exe)",
                  R"(C:\Users\ann\AppData\Local\Programs/Python\Python313\Scripts\corvane.exe)",
              }));
    // The APPDATA root is listed before the LOCALAPPDATA one, matching the order of their rows,
    // and each is asked for once.
    EXPECT_EQ(folders.asked,
              (List{R"(C:\Users\ann\AppData\Roaming\Python)", R"(C:\Users\ann\AppData\Local\Programs/Python)"}));
}

// A configured executable that is more than white space replaces the search entirely; a blank one
// counts as not configured.
TEST(EngineCandidatesWindows, ConfiguredExecutable) {
    FakeFolders folders;
    // The list without any configured executable, kept to compare with the blank one at the end.
    const List search = windows(std::nullopt, R"(C:\proj)", std::nullopt, {}, folders);
    struct Case {
        std::string executable;
        bool searched;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"   ", true},
        {"\t\n\v\f\r", true},
        {"\xC2\x85\xC2\xA0\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\x9F\xE3\x80"
         "\x80",
         true},
        {" C:\\e\\corvane.exe ", false},
        {R"(C:\does\not\exist.exe)", false},
        {"\xE2\x80\x8B", false},  // U+200B ZERO WIDTH SPACE is not White_Space
        {"\xFF", false},          // not UTF-8: something remains
        {"x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable);
        // The fake is shared by all cases, so the folders asked for by an earlier searched case
        // must be dropped before the emptiness check below.
        folders.asked.clear();
        // The search path and APPDATA are both set so that a search would leave traces: extra rows
        // and a request for A\Python.
        auto list = windows(c.executable, R"(C:\proj)", std::string(R"(C:\a)"), {{"APPDATA", "A"}}, folders);
        if (c.searched) {
            EXPECT_GT(list.size(), 1u);
        } else {
            // The text is returned as given, with its surrounding spaces and without a check that
            // the file exists.
            EXPECT_EQ(list, List{c.executable});
            EXPECT_TRUE(folders.asked.empty()) << "the search places are not consulted";
        }
    }
    // A blank executable must give exactly the list of an absent one, not merely a long one.
    EXPECT_EQ(windows(std::string("  "), R"(C:\proj)", std::nullopt, {}, folders), search);
}

// The five entries are C:\a, an empty one, C:\b;c, C:\d and a last empty one after the final
// semicolon. Quotes protect the semicolon inside them and are dropped, and an empty entry gives
// the bare file name.
TEST(EngineCandidatesWindows, SearchPathEntries) {
    FakeFolders folders;
    auto list = windows(std::nullopt, R"(C:\proj)", std::string(R"(C:\a;;"C:\b;c";C:\d;)"), {}, folders);
    // Rows 0 and 1 belong to the workspace, so the five search path rows take indexes 2 to 6 and
    // the user's row follows at 7.
    List path_rows(list.begin() + 2, list.begin() + 7);
    EXPECT_EQ(path_rows, (List{R"(C:\a\corvane.exe)", "corvane.exe", R"(C:\b;c\corvane.exe)", R"(C:\d\corvane.exe)",
                               "corvane.exe"}));
    EXPECT_EQ(list[7], R"(C:\Users\ann\.local/bin\corvane.exe)");
}

// A separator already at the end of an entry is kept and not doubled, whichever slash it is. A
// bare drive gets no separator, since C:\corvane.exe would name the root of the drive instead of
// its current folder.
TEST(EngineCandidatesWindows, SearchPathSeparatorsAndDrives) {
    FakeFolders folders;
    auto list = windows(std::nullopt, R"(C:\proj)", std::string(R"(C:\tools\;D:\tools/;C:)"), {}, folders);
    EXPECT_EQ(List(list.begin() + 2, list.begin() + 5),
              (List{R"(C:\tools\corvane.exe)", R"(D:\tools/corvane.exe)", "C:corvane.exe"}));
}

TEST(EngineCandidatesWindows, EmptySearchPathIsOneEmptyEntry) {
    FakeFolders folders;
    auto list = windows(std::nullopt, R"(C:\proj)", std::string(""), {}, folders);
    // Seven fixed rows plus one: a search path that is set but empty differs from an absent one,
    // which adds no row.
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list[2], "corvane.exe");
}

// A row is dropped when it equals the row just before it by path comparison, not by text, and the
// earlier form stays. Equal rows with another between them are both kept.
TEST(EngineCandidatesWindows, NeighbourDuplicatesOnly) {
    FakeFolders folders;
    auto twice = windows(std::nullopt, R"(C:\proj)", std::string(R"(C:\a;c:\a\)"), {}, folders);
    // The two entries differ in drive letter case and a trailing separator, which comparison
    // ignores, so they give one row and the total is 7 + 1.
    EXPECT_EQ(twice.size(), 8u);
    EXPECT_EQ(twice[2], R"(C:\a\corvane.exe)");
    auto apart = windows(std::nullopt, R"(C:\proj)", std::string(R"(C:\a;C:\b;C:\a)"), {}, folders);
    EXPECT_EQ(List(apart.begin() + 2, apart.begin() + 5),
              (List{R"(C:\a\corvane.exe)", R"(C:\b\corvane.exe)", R"(C:\a\corvane.exe)"}));
    // Letter case of names matters.
    auto cased = windows(std::nullopt, R"(C:\proj)", std::string(R"(C:\A;C:\a)"), {}, folders);
    // Here both entries stay, giving 7 + 2 rows.
    EXPECT_EQ(cased.size(), 9u);
}

// The last search path row is followed directly by the user's .local/bin row. Both name the same
// path, so the later one is dropped and the backslash form from the search path remains; index 4
// is then already the engine home.
TEST(EngineCandidatesWindows, SearchPathFormWinsOverRowFour) {
    FakeFolders folders;
    auto list = windows(std::nullopt, R"(C:\proj)", std::string(R"(C:\x;C:\Users\ann\.local\bin)"), {}, folders);
    EXPECT_EQ(List(list.begin() + 2, list.begin() + 5),
              (List{R"(C:\x\corvane.exe)", R"(C:\Users\ann\.local\bin\corvane.exe)",
                    R"(C:\Users\ann\.corvane\corvane-agent\venv\Scripts\corvane.exe)"}));
}

// Without a search path the engine home rows sit at indexes 3 and 4, after two workspace rows and
// the user's row.
TEST(EngineCandidatesWindows, EngineHome) {
    FakeFolders folders;
    auto set = windows(std::nullopt, R"(C:\proj)", std::nullopt, {{"CORVANE_HOME", R"(D:\eng)"}}, folders);
    EXPECT_EQ(set[3], R"(D:\eng\corvane-agent\venv\Scripts\corvane.exe)");
    EXPECT_EQ(set[4], R"(D:\eng\corvane-agent\.venv\Scripts\corvane.exe)");
    auto empty = windows(std::nullopt, R"(C:\proj)", std::nullopt, {{"CORVANE_HOME", ""}}, folders);
    // Joining onto an empty base adds no separator, so the row is relative. An empty value is not
    // replaced by the default under the home folder.
    EXPECT_EQ(empty[3], R"(corvane-agent\venv\Scripts\corvane.exe)");
    EXPECT_EQ(empty[4], R"(corvane-agent\.venv\Scripts\corvane.exe)");
}

// An empty LOCALAPPDATA still counts as set: its two rows and its Python root appear, all
// relative. The folder key in the table therefore has no leading separator.
TEST(EngineCandidatesWindows, EmptyLocalAppDataGivesRelativePaths) {
    FakeFolders folders;
    folders.folders["Programs/Python"] = {"Python312"};
    auto list = windows(std::nullopt, R"(C:\proj)", std::nullopt, {{"LOCALAPPDATA", ""}}, folders);
    // Two workspace rows, the user's row and two engine home rows come first, hence index 5.
    EXPECT_EQ(List(list.begin() + 5, list.begin() + 7),
              (List{R"(corvane\bin\corvane.exe)", R"(corvane\corvane-agent/venv/Scripts\corvane.exe)"}));
    // APPDATA is absent, so its root is not asked for.
    EXPECT_EQ(folders.asked, List{"Programs/Python"});
    EXPECT_EQ(list.back(), R"(Programs/Python\Python312\Scripts\corvane.exe)");
}

// At most twelve folders of a Python root become rows. The table holds 16 names, and those from
// Python30 to Python311 are used, in the order listed.
TEST(EngineCandidatesWindows, PythonRootTakesTwelve) {
    FakeFolders folders;
    List names;
    for (int i = 0; i < 15; ++i) names.push_back("Python3" + std::to_string(i));
    names.push_back("readme.txt");
    folders.folders[R"(A\Python)"] = names;
    auto list = windows(std::nullopt, R"(C:\proj)", std::nullopt, {{"APPDATA", "A"}}, folders);
    // Seven rows need no listing; the other twelve come from the one Python root.
    ASSERT_EQ(list.size(), 7u + 12u);
    EXPECT_EQ(list[7], R"(A\Python\Python30\Scripts\corvane.exe)");
    EXPECT_EQ(list.back(), R"(A\Python\Python311\Scripts\corvane.exe)");
}

TEST(EngineCandidatesWindows, ExtendedLengthWorkspaceKeepsItsForm) {
    FakeFolders folders;
    auto list = windows(std::nullopt, R"(\\?\C:\proj)", std::nullopt, {}, folders);
    EXPECT_EQ(list[0], R"(\\?\C:\proj\.venv\Scripts\corvane.exe)");
    EXPECT_EQ(list[1], R"(\\?\C:\proj\venv\Scripts\corvane.exe)");
}

// ---------------------------------------------------------------------------------
// Linux.

List posix(const std::optional<std::string>& path_env, const Environment& env, FakeFolders& folders,
           const std::string& home = "/home/ann") {
    // No executable is configured and the workspace is /w, so each list starts with the same two
    // rows.
    return engine_candidates(std::nullopt, "/w", home, path_env, env, PathStyle::posix, folders.lister());
}

// Version folders keep the order the lister gave them: 3.12.1 stays ahead of 3.11.9. The uv tool
// row comes last, after them.
TEST(EngineCandidatesPosix, EveryRowInOrder) {
    FakeFolders folders;
    folders.folders["/home/ann/.pyenv/versions"] = {"3.12.1", "3.11.9"};
    // The empty entry between the two colons becomes the bare name corvane, in its place between
    // its neighbours.
    EXPECT_EQ(posix(std::string("/usr/local/bin::/usr/bin"), {}, folders),
              (List{
                  "/w/.venv/bin/corvane",
                  "/w/venv/bin/corvane",
                  "/usr/local/bin/corvane",
                  "corvane",
                  "/usr/bin/corvane",
                  "/home/ann/.local/bin/corvane",
                  "/home/ann/.corvane/corvane-agent/venv/bin/corvane",
                  "/home/ann/.corvane/corvane-agent/.venv/bin/corvane",
                  "/home/ann/.local/share/corvane/bin/corvane",
                  "/home/ann/.local/share/corvane/corvane-agent/venv/bin/corvane",
                  "/home/ann/.local/share/pipx/venvs/corvane-agent/bin/corvane",
                  "/home/ann/.local/pipx/venvs/corvane-agent/bin/corvane",
                  "/home/ann/.pyenv/versions/3.12.1/bin/corvane",
                  "/home/ann/.pyenv/versions/3.11.9/bin/corvane",
                  "/home/ann/.local/share/uv/tools/corvane-agent/bin/corvane",
              }));
    EXPECT_EQ(folders.asked, List{"/home/ann/.pyenv/versions"});
}

// XDG_DATA_HOME moves the two corvane rows and the uv row to /data, but both pipx rows stay under
// the home folder. PYENV_ROOT replaces .pyenv, and versions is appended to it.
TEST(EngineCandidatesPosix, Variables) {
    FakeFolders folders;
    Environment env{{"CORVANE_HOME", "/eng"}, {"XDG_DATA_HOME", "/data"}, {"PYENV_ROOT", "/py"}};
    folders.folders["/py/versions"] = {"3.13.0"};
    EXPECT_EQ(posix(std::nullopt, env, folders), (List{
                                                     "/w/.venv/bin/corvane",
                                                     "/w/venv/bin/corvane",
                                                     "/home/ann/.local/bin/corvane",
                                                     "/eng/corvane-agent/venv/bin/corvane",
                                                     "/eng/corvane-agent/.venv/bin/corvane",
                                                     "/data/corvane/bin/corvane",
                                                     "/data/corvane/corvane-agent/venv/bin/corvane",
                                                     "/home/ann/.local/share/pipx/venvs/corvane-agent/bin/corvane",
                                                     "/home/ann/.local/pipx/venvs/corvane-agent/bin/corvane",
                                                     "/py/versions/3.13.0/bin/corvane",
                                                     "/data/uv/tools/corvane-agent/bin/corvane",
                                                 }));
}

TEST(EngineCandidatesPosix, EmptyOrRelativeVariables) {
    FakeFolders folders;
    // CORVANE_HOME set but empty is used unchanged; XDG_DATA_HOME empty or relative and
    // PYENV_ROOT empty fall back to their defaults.
    Environment env{{"CORVANE_HOME", ""}, {"XDG_DATA_HOME", "rel/data"}, {"PYENV_ROOT", ""}};
    auto list = posix(std::nullopt, env, folders);
    // With no search path, indexes 3 and 4 are the engine home rows and 5 is the first data folder
    // row.
    EXPECT_EQ(list[3], "corvane-agent/venv/bin/corvane");
    EXPECT_EQ(list[4], "corvane-agent/.venv/bin/corvane");
    EXPECT_EQ(list[5], "/home/ann/.local/share/corvane/bin/corvane");
    EXPECT_EQ(folders.asked, List{"/home/ann/.pyenv/versions"});
    EXPECT_EQ(posix(std::nullopt, {{"XDG_DATA_HOME", ""}}, folders)[5], "/home/ann/.local/share/corvane/bin/corvane");
}

TEST(EngineCandidatesPosix, SearchPathEntriesAndDuplicates) {
    FakeFolders folders;
    EXPECT_EQ(posix(std::string(""), {}, folders)[2], "corvane");
    // The three spellings differ just in extra slashes, so each equals the row before it and one
    // row is left, in the first spelling.
    auto twice = posix(std::string("/opt/bin:/opt/bin/:/opt//bin"), {}, folders);
    EXPECT_EQ(twice[2], "/opt/bin/corvane");
    EXPECT_EQ(twice[3], "/home/ann/.local/bin/corvane");
    auto apart = posix(std::string("/a:/b:/a"), {}, folders);
    EXPECT_EQ(List(apart.begin() + 2, apart.begin() + 5), (List{"/a/corvane", "/b/corvane", "/a/corvane"}));
    // A search path ending in ~/.local/bin/ stands for row 4, in its own form.
    auto local = posix(std::string("/x:/home/ann/.local/bin/"), {}, folders);
    // The user's row is dropped as a neighbour duplicate, so the engine home follows at index 4.
    EXPECT_EQ(List(local.begin() + 2, local.begin() + 5), (List{"/x/corvane", "/home/ann/.local/bin/corvane",
                                                                "/home/ann/.corvane/corvane-agent/venv/bin/corvane"}));
}

TEST(EngineCandidatesPosix, ConfiguredExecutable) {
    FakeFolders folders;
    auto one = engine_candidates(std::string(" /opt/corvane "), "/w", "/home/ann", std::nullopt, {}, PathStyle::posix,
                                 folders.lister());
    EXPECT_EQ(one, List{" /opt/corvane "});
    auto blank = engine_candidates(std::string("\xE3\x80\x80 "), "/w", "/home/ann", std::nullopt, {}, PathStyle::posix,
                                   folders.lister());
    // Two workspace rows, one user row, two each for engine home, data folder and pipx, and one
    // for uv make 10; the fake lists no versions, so none are added.
    EXPECT_EQ(blank.size(), 10u);
}

}  // namespace
