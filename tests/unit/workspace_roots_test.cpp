// Workspace roots, the suggested workspace and the source labels, in both path styles,
// over a table of files instead of the disk.
#include <gtest/gtest.h>

#include <set>

#include "discovery/discovery_report.hpp"
#include "discovery/workspace_roots.hpp"

using namespace corvane;
using namespace corvane::discovery;
using platform::PathStyle;
using Roots = std::vector<std::string>;

namespace {

// Paths are matched as exact text: a trailing slash or another separator makes a different entry.
// Listing a file doesn't add the folders above it, so a test names every path that it wants found.
struct FakeFiles {
    std::set<std::string> regular;
    std::set<std::string> folders;
    std::set<std::string> other;  // links to nowhere are absent; these are e.g. sockets

    // The functions hold a pointer to this object, not copies of the sets. The object must outlive
    // the result, and changes to the sets show through it.
    DiscoveryFiles view() const {
        DiscoveryFiles files;
        files.is_regular_file = [this](const std::string& p) { return regular.contains(p); };
        files.is_folder = [this](const std::string& p) { return folders.contains(p); };
        files.exists = [this](const std::string& p) {
            return regular.contains(p) || folders.contains(p) || other.contains(p);
        };
        // Every path is already its own canonical form here, so links and failed lookups play no
        // part in these tests.
        files.canonical = [](const std::string& p) { return std::optional<std::string>(p); };
        return files;
    }
};

TEST(ParentFolder, BothStyles) {
    const struct {
        PathStyle style;
        const char* path;
        // No value means that there is nothing above the path; an empty string is a real answer.
        // The relative path "a" has the parent "", and "" itself has none.
        std::optional<std::string> parent;
    } cases[] = {
        {PathStyle::posix, "/a/b", "/a"},
        {PathStyle::posix, "/a/b/", "/a"},
        {PathStyle::posix, "/a", "/"},
        {PathStyle::posix, "/", std::nullopt},
        {PathStyle::posix, "", std::nullopt},
        {PathStyle::posix, "a", ""},
        {PathStyle::posix, "a//b", "a"},
        {PathStyle::windows, R"(C:\a\b)", R"(C:\a)"},
        {PathStyle::windows, R"(C:\a)", R"(C:\)"},
        {PathStyle::windows, R"(C:\)", std::nullopt},
        {PathStyle::windows, "C:", std::nullopt},
        {PathStyle::windows, "C:a", "C:"},
        {PathStyle::windows, R"(C:/a/b)", "C:/a"},
        {PathStyle::windows, R"(\\srv\share\x)", R"(\\srv\share\)"},
        {PathStyle::windows, R"(\\srv\share\)", std::nullopt},
        {PathStyle::windows, R"(\\?\C:\x\y)", R"(\\?\C:\x)"},
        {PathStyle::windows, R"(\\?\C:\)", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parent_folder(c.path, c.style), c.parent) << c.path;
    }
}

TEST(AgentFolder, EngineHomeRules) {
    EXPECT_EQ(agent_folder({}, "/home/ann", PathStyle::posix), "/home/ann/.corvane/corvane-agent");
    // The variable replaces the home folder and the .corvane level together, so only corvane-agent
    // is added to it.
    EXPECT_EQ(agent_folder({{"CORVANE_HOME", "/opt/eng"}}, "/home/ann", PathStyle::posix), "/opt/eng/corvane-agent");
    // A variable that is set but empty still counts as set. It doesn't fall back to the home
    // folder, and the result is a relative path.
    EXPECT_EQ(agent_folder({{"CORVANE_HOME", ""}}, "/home/ann", PathStyle::posix), "corvane-agent");
    EXPECT_EQ(agent_folder({}, R"(C:\Users\ann)", PathStyle::windows), R"(C:\Users\ann\.corvane\corvane-agent)");
    EXPECT_EQ(agent_folder({{"CORVANE_HOME", R"(D:\eng)"}}, R"(C:\Users\ann)", PathStyle::windows),
              R"(D:\eng\corvane-agent)");
}

// The starting point for the POSIX tests: no folder given, and the current folder and the program
// in separate trees. None of these paths is a root through a project file until a test's table
// adds one.
RootInputs posix_inputs() {
    return RootInputs{std::nullopt, "/work/here", "/opt/app/bin/corvane-desktop", "/home/ann",
                      "/home/ann/.corvane/corvane-agent"};
}

TEST(WorkspaceRoots, NothingFoundGivesHomeThenAgentFolder) {
    FakeFiles files;
    // The current folder exists but holds no project file, so it isn't a root. The agent folder is
    // returned although the table doesn't list it: it is added without a test for its existence.
    files.folders = {"/home/ann", "/work/here"};
    const auto roots = workspace_roots(posix_inputs(), files.view(), PathStyle::posix);
    EXPECT_EQ(roots, (Roots{"/home/ann", "/home/ann/.corvane/corvane-agent"}));
    EXPECT_EQ(suggested_workspace(roots, "/home/ann", files.view(), PathStyle::posix), "/home/ann");
}

TEST(WorkspaceRoots, CurrentFolderNeedsARegularProjectFileOrAnyGitEntry) {
    const struct {
        const char* name;
        // The three braces in each row fill regular files, folders and other entries, in that
        // order.
        FakeFiles files;
        bool is_root;
    } cases[] = {
        {"pyproject.toml file", {{"/work/here/pyproject.toml"}, {}, {}}, true},
        {"pyproject.toml folder", {{}, {"/work/here/pyproject.toml"}, {}}, false},
        {".git folder", {{}, {"/work/here/.git"}, {}}, true},
        {".git file", {{"/work/here/.git"}, {}, {}}, true},
        {".git of another kind", {{}, {}, {"/work/here/.git"}}, true},
    };
    for (const auto& c : cases) {
        const auto roots = workspace_roots(posix_inputs(), c.files.view(), PathStyle::posix);
        // With no folder given, a current folder that qualifies comes first, so the front entry
        // alone decides the row.
        EXPECT_EQ(roots.front() == "/work/here", c.is_root) << c.name;
    }
}

TEST(WorkspaceRoots, OnlySixFoldersUpFromTheProgramAreTested) {
    auto inputs = posix_inputs();
    // Counting starts at the program's folder: l9 is the first and l8, l7, l6 and l5 follow, so l4
    // is the sixth. The l3 folder would be the seventh and stays out, though it has a project file
    // as well.
    inputs.own_executable = "/l1/l2/l3/l4/l5/l6/l7/l8/l9/prog";
    FakeFiles files;
    // The program's folder is /l1/…/l9; its sixth folder upward is /l1/l2/l3/l4.
    files.regular = {"/l1/l2/l3/l4/l5/l6/l7/l8/l9/pyproject.toml", "/l1/l2/l3/l4/pyproject.toml",
                     "/l1/l2/l3/pyproject.toml", "/pyproject.toml"};
    // The home folder is missing from the list because it only stands in when no project folder
    // was found. The agent folder is added either way.
    EXPECT_EQ(workspace_roots(inputs, files.view(), PathStyle::posix),
              (Roots{"/l1/l2/l3/l4/l5/l6/l7/l8/l9", "/l1/l2/l3/l4", "/home/ann/.corvane/corvane-agent"}));

    // A shallow program reaches the root folder, which is one of the six.
    inputs.own_executable = "/app/prog";
    EXPECT_EQ(workspace_roots(inputs, files.view(), PathStyle::posix),
              (Roots{"/", "/home/ann/.corvane/corvane-agent"}));
}

// The current folder and the walk up from the program each add what they find, and repeats aren't
// removed. A caller that shows or searches the roots must expect the same path twice.
TEST(WorkspaceRoots, CurrentFolderThatIsTheProgramFolderCountsTwice) {
    auto inputs = posix_inputs();
    inputs.current_folder = "/opt/app/bin";
    FakeFiles files;
    files.regular = {"/opt/app/bin/pyproject.toml"};
    EXPECT_EQ(workspace_roots(inputs, files.view(), PathStyle::posix),
              (Roots{"/opt/app/bin", "/opt/app/bin", "/home/ann/.corvane/corvane-agent"}));
}

TEST(WorkspaceRoots, GivenFolderComesFirstAndDecidesTheSuggestion) {
    FakeFiles files;
    // The root / is listed as a folder on purpose: it is turned down as a suggestion for having no
    // parent, not for being absent.
    files.folders = {"/home/ann", "/work/proj", "/"};
    files.regular = {"/work/here/pyproject.toml"};
    const struct {
        std::string cwd;
        std::string suggestion;
    } cases[] = {
        {"/work/proj", "/work/proj"},
        {"/work/missing", "/home/ann"},  // not a folder: home, not the current folder
        {"/", "/home/ann"},              // a root has no parent
        {"", "/home/ann"},
    };
    for (const auto& c : cases) {
        auto inputs = posix_inputs();
        // A given folder is kept as the first root without any test. Even "" stays in the list,
        // since an optional that holds an empty string still has a value.
        inputs.cwd = c.cwd;
        const auto roots = workspace_roots(inputs, files.view(), PathStyle::posix);
        EXPECT_EQ(roots, (Roots{c.cwd, "/work/here", "/home/ann/.corvane/corvane-agent"})) << c.cwd;
        EXPECT_EQ(suggested_workspace(roots, "/home/ann", files.view(), PathStyle::posix), c.suggestion) << c.cwd;
    }
}

TEST(WorkspaceRoots, WindowsPaths) {
    RootInputs inputs{R"(C:\)", R"(C:\work)", R"(C:\Program Files\Corvane\corvane.exe)", R"(C:\Users\ann)",
                      R"(C:\Users\ann\.corvane\corvane-agent)"};
    FakeFiles files;
    files.folders = {R"(C:\)", R"(C:\work)"};
    files.regular = {R"(C:\work\pyproject.toml)", R"(C:\Program Files\pyproject.toml)"};
    const auto roots = workspace_roots(inputs, files.view(), PathStyle::windows);
    EXPECT_EQ(roots, (Roots{R"(C:\)", R"(C:\work)", R"(C:\Program Files)", R"(C:\Users\ann\.corvane\corvane-agent)"}));
    EXPECT_EQ(suggested_workspace(roots, R"(C:\Users\ann)", files.view(), PathStyle::windows), R"(C:\Users\ann)");
}

TEST(SourceLabel, BothStyles) {
    // The workspace root is tried before the home folder, and a path under neither is a system
    // installation. A root equal to home is passed over, with or without a slash at its end.
    const struct {
        PathStyle style;
        const char* path;
        const char* root;
        const char* home;
        std::string_view label;
    } cases[] = {
        {PathStyle::posix, "/w/p/.venv/bin/corvane", "/w/p", "/home/ann", WORKSPACE_INSTALLATION},
        {PathStyle::posix, "/home/ann/.local/bin/corvane", "/w/p", "/home/ann", USER_INSTALLATION},
        {PathStyle::posix, "/usr/bin/corvane", "/w/p", "/home/ann", SYSTEM_INSTALLATION},
        // The home folder as a root never makes workspace installations.
        {PathStyle::posix, "/home/ann/.venv/bin/corvane", "/home/ann", "/home/ann", USER_INSTALLATION},
        {PathStyle::posix, "/home/ann/.venv/bin/corvane", "/home/ann/", "/home/ann", USER_INSTALLATION},
        // The empty root holds every path.
        {PathStyle::posix, "/usr/bin/corvane", "", "/home/ann", WORKSPACE_INSTALLATION},
        // Components, not text: /w/pp is not under /w/p.
        {PathStyle::posix, "/w/pp/.venv/bin/corvane", "/w/p", "/home/ann", SYSTEM_INSTALLATION},
        {PathStyle::windows, R"(c:\proj\.venv\Scripts\corvane.exe)", R"(C:\proj)", R"(C:\Users\ann)",
         WORKSPACE_INSTALLATION},
        {PathStyle::windows, R"(C:\Proj\.venv\Scripts\corvane.exe)", R"(C:\proj)", R"(C:\Users\ann)",
         SYSTEM_INSTALLATION},
        {PathStyle::windows, R"(C:\Users\ann\.local/bin\corvane.exe)", R"(C:\proj)", R"(C:\Users\ann)",
         USER_INSTALLATION},
        {PathStyle::windows, R"(\\?\C:\proj\.venv\Scripts\corvane.exe)", R"(C:\proj)", R"(C:\Users\ann)",
         SYSTEM_INSTALLATION},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(source_label(c.path, c.root, c.home, c.style), c.label) << c.path << " in " << c.root;
    }
}

}  // namespace
