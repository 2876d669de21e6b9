// Path text for both styles: joining, components, comparison, PATH splitting.
#include <gtest/gtest.h>

#include "common/paths.hpp"

using namespace corvane::platform;

namespace {

// Checks path handling as pure text work, with the style passed in, so Windows and POSIX rules are
// both tested on either system. Joining and comparing run from tables that hold one case per row,
// while prefixes, components and search path splitting are checked call by call. Joining is
// compared as exact text, since it must keep the separators it was given; equality and prefix
// tests work on components, where separators and some dots do not count.
struct JoinCase {
    PathStyle style;
    std::string base;
    std::string piece;
    std::string joined;
};

TEST(Paths, Join) {
    const std::vector<JoinCase> cases = {
        {PathStyle::windows, R"(C:\Users\ann)", ".local/bin", R"(C:\Users\ann\.local/bin)"},
        {PathStyle::windows, R"(C:\Users\ann\.local/bin)", "corvane.exe", R"(C:\Users\ann\.local/bin\corvane.exe)"},
        {PathStyle::windows, R"(C:\tools\)", "corvane.exe", R"(C:\tools\corvane.exe)"},
        {PathStyle::windows, R"(C:\tools/)", "corvane.exe", R"(C:\tools/corvane.exe)"},
        {PathStyle::windows, "C:", "corvane.exe", "C:corvane.exe"},
        {PathStyle::windows, "c:", "x", "c:x"},
        {PathStyle::windows, "C:x", "y", R"(C:x\y)"},
        {PathStyle::windows, "", "corvane.exe", "corvane.exe"},
        {PathStyle::windows, "D:/", "x", "D:/x"},
        {PathStyle::windows, R"(\\server\share)", "x", R"(\\server\share\x)"},
        {PathStyle::windows, "rel", "", "rel\\"},
        // Extended-length: rebuilt from components.
        {PathStyle::windows, R"(\\?\C:\proj)", ".venv", R"(\\?\C:\proj\.venv)"},
        {PathStyle::windows, R"(\\?\C:\proj\)", ".venv", R"(\\?\C:\proj\.venv)"},
        {PathStyle::windows, R"(\\?\C:\proj)", ".local/bin", R"(\\?\C:\proj\.local\bin)"},
        {PathStyle::windows, R"(\\?\C:\proj)", "a/../b", R"(\\?\C:\proj\b)"},
        {PathStyle::windows, R"(\\?\C:\proj)", "./x/.", R"(\\?\C:\proj\x)"},
        {PathStyle::windows, R"(\\?\C:\proj)", "..", R"(\\?\C:\)"},
        {PathStyle::windows, R"(\\?\C:\a\\b)", "x", R"(\\?\C:\a\b\x)"},
        {PathStyle::windows, R"(\\?\C:\a\.\b)", "x", R"(\\?\C:\a\.\b\x)"},
        {PathStyle::windows, R"(\\?\C:)", "x", R"(\\?\C:\x)"},
        {PathStyle::windows, R"(\\?\UNC\srv\share)", "x", R"(\\?\UNC\srv\share\x)"},
        {PathStyle::windows, R"(\\?\UNC\srv\share\dir)", "x", R"(\\?\UNC\srv\share\dir\x)"},
        {PathStyle::windows, R"(\\?\Volume{1}\d)", "x", R"(\\?\Volume{1}\d\x)"},
        // POSIX.
        {PathStyle::posix, "/home/ann", ".local/bin", "/home/ann/.local/bin"},
        {PathStyle::posix, "/home/ann/", "x", "/home/ann/x"},
        {PathStyle::posix, "/", "x", "/x"},
        {PathStyle::posix, "", "corvane", "corvane"},
        {PathStyle::posix, "a", "", "a/"},
        {PathStyle::posix, R"(C:\tools\)", "corvane", R"(C:\tools\/corvane)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base + " + " + c.piece);
        // Plain string comparison on purpose: path equality would let a wrong or doubled separator
        // pass.
        EXPECT_EQ(join_path(c.base, c.piece, c.style), c.joined);
    }
}

struct CompareCase {
    PathStyle style;
    std::string a;
    std::string b;
    bool equal;
};

TEST(Paths, Equality) {
    const std::vector<CompareCase> cases = {
        {PathStyle::windows, R"(C:\Users\ann\.local\bin\corvane.exe)", R"(C:\Users\ann\.local/bin\corvane.exe)", true},
        {PathStyle::windows, R"(c:\x)", R"(C:\x)", true},
        {PathStyle::windows, R"(C:\X)", R"(C:\x)", false},
        {PathStyle::windows, R"(\\?\C:\x)", R"(C:\x)", false},
        {PathStyle::windows, R"(\\?\c:\x)", R"(\\?\C:\x)", true},
        {PathStyle::windows, R"(C:\a\\b\)", R"(C:\a\b)", true},
        {PathStyle::windows, R"(C:\a\.\b\.)", R"(C:\a\b)", true},
        {PathStyle::windows, R"(\\?\C:\a\.\b)", R"(\\?\C:\a\b)", false},
        {PathStyle::windows, R"(\\?\C:\a\\b\)", R"(\\?\C:\a\b)", true},
        {PathStyle::windows, R"(\\?\C:\a/b)", R"(\\?\C:\a\b)", false},
        {PathStyle::windows, R"(C:\a\..\b)", R"(C:\b)", false},
        {PathStyle::windows, R"(.\a)", R"(.\a)", true},
        {PathStyle::windows, R"(.\a)", "a", false},
        {PathStyle::windows, R"(a\.)", "a", true},
        {PathStyle::windows, "C:a", R"(C:\a)", false},
        {PathStyle::windows, R"(\\server\share\x)", "//server/share/x", true},
        {PathStyle::windows, R"(\\server\share)", R"(\\server\share\)", true},
        {PathStyle::windows, R"(\\Server\share)", R"(\\server\share)", false},
        {PathStyle::windows, R"(\\?\UNC\srv\share\x)", R"(\\srv\share\x)", false},
        {PathStyle::windows, R"(\\.\COM1)", R"(\\.\COM1\)", true},
        {PathStyle::windows, R"(\x)", R"(/x)", true},
        {PathStyle::windows, "", "", true},
        {PathStyle::windows, "corvane.exe", R"(.\corvane.exe)", false},
        {PathStyle::posix, "/a//b/", "/a/b", true},
        {PathStyle::posix, "/a/./b", "/a/b", true},
        {PathStyle::posix, "./a", "a", false},
        {PathStyle::posix, "/a/../b", "/b", false},
        {PathStyle::posix, "/A", "/a", false},
        {PathStyle::posix, R"(a\b)", "a/b", false},
        {PathStyle::posix, "a", "/a", false},
        {PathStyle::posix, "C:/x", "c:/x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " vs " + c.b);
        EXPECT_EQ(paths_equal(c.a, c.b, c.style), c.equal);
        // Swapped operands must give the same answer.
        EXPECT_EQ(paths_equal(c.b, c.a, c.style), c.equal);
    }
}

// Matches whole components, so C:\proj is a prefix of C:\proj\.venv but not of C:\projx. A path
// starts with itself and with the empty path, and the drive letter is the one part whose case is
// ignored.
TEST(Paths, StartsWith) {
    EXPECT_TRUE(path_starts_with(R"(C:\proj\.venv\Scripts\corvane.exe)", R"(C:\proj)", PathStyle::windows));
    EXPECT_TRUE(path_starts_with(R"(C:\proj\.venv)", R"(c:/proj/)", PathStyle::windows));
    EXPECT_FALSE(path_starts_with(R"(C:\proj\.venv)", R"(C:\PROJ)", PathStyle::windows));
    EXPECT_FALSE(path_starts_with(R"(C:\projx\a)", R"(C:\proj)", PathStyle::windows));
    EXPECT_TRUE(path_starts_with(R"(C:\proj)", R"(C:\proj)", PathStyle::windows));
    EXPECT_TRUE(path_starts_with(R"(C:\proj)", "", PathStyle::windows));
    EXPECT_TRUE(path_starts_with("corvane.exe", "", PathStyle::windows));
    EXPECT_FALSE(path_starts_with(R"(C:\proj)", R"(C:\proj\a)", PathStyle::windows));
    EXPECT_FALSE(path_starts_with(R"(\\?\C:\proj\a)", R"(C:\proj)", PathStyle::windows));
    EXPECT_TRUE(path_starts_with("/home/ann/x", "/home/ann/", PathStyle::posix));
    EXPECT_FALSE(path_starts_with("/home/anna", "/home/ann", PathStyle::posix));
}

TEST(Paths, Components) {
    auto parts = path_components(R"(\\?\UNC\srv\share\x\.\y)", PathStyle::windows);
    // Prefix, root, x, the dot and y. The dot is kept because the path starts with \\?\; in an
    // ordinary path it would be skipped here.
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[0].kind, ComponentKind::prefix);
    EXPECT_EQ(parts[0].prefix_kind, PrefixKind::verbatim_unc);
    EXPECT_EQ(parts[0].text, R"(\\?\UNC\srv\share)");
    // For a UNC prefix these hold the server and share names without the leading marks.
    EXPECT_EQ(parts[0].first, "srv");
    EXPECT_EQ(parts[0].second, "share");
    EXPECT_EQ(parts[1].kind, ComponentKind::root);
    EXPECT_EQ(parts[2].text, "x");
    EXPECT_EQ(parts[3].kind, ComponentKind::current);
    EXPECT_EQ(parts[4].text, "y");

    auto drive = path_components("C:x/../y", PathStyle::windows);
    // The prefix, x, .. and y. There is no root, since nothing separates the drive from x, and ..
    // is reported rather than cancelling x.
    ASSERT_EQ(drive.size(), 4u);
    EXPECT_EQ(drive[0].prefix_kind, PrefixKind::disk);
    EXPECT_EQ(drive[1].text, "x");
    EXPECT_EQ(drive[2].kind, ComponentKind::parent);

    auto posix = path_components("/a//b/", PathStyle::posix);
    // The root, a and b: neither the doubled nor the trailing slash adds a component.
    ASSERT_EQ(posix.size(), 3u);
    EXPECT_EQ(posix[0].kind, ComponentKind::root);
    EXPECT_EQ(posix[2].text, "b");
    EXPECT_TRUE(path_components("", PathStyle::posix).empty());
}

TEST(Paths, SplitSearchPathWindows) {
    using V = std::vector<std::string>;
    // A semicolon inside quotes does not split, and the quotes are removed. The final semicolon
    // opens one more, empty entry.
    EXPECT_EQ(split_search_path(R"(C:\a;;"C:\b;c";C:\d;)", PathStyle::windows),
              (V{R"(C:\a)", "", R"(C:\b;c)", R"(C:\d)", ""}));
    // Empty text gives one empty entry, not an empty list, so N separators outside quotes give N +
    // 1 entries.
    EXPECT_EQ(split_search_path("", PathStyle::windows), (V{""}));
    EXPECT_EQ(split_search_path("a", PathStyle::windows), (V{"a"}));
    EXPECT_EQ(split_search_path(";", PathStyle::windows), (V{"", ""}));
    EXPECT_EQ(split_search_path(";a", PathStyle::windows), (V{"", "a"}));
    EXPECT_EQ(split_search_path(R"(a;"")", PathStyle::windows), (V{"a", ""}));
    // A quote that is not closed protects the rest of the text, so the semicolon here is part of
    // the entry.
    EXPECT_EQ(split_search_path(R"("C:\x;y)", PathStyle::windows), (V{R"(C:\x;y)"}));
    // Spaces around an entry are kept.
    EXPECT_EQ(split_search_path(" a ; b ", PathStyle::windows), (V{" a ", " b "}));
}

TEST(Paths, SplitSearchPathPosix) {
    using V = std::vector<std::string>;
    EXPECT_EQ(split_search_path("/usr/bin::/bin:", PathStyle::posix), (V{"/usr/bin", "", "/bin", ""}));
    EXPECT_EQ(split_search_path("", PathStyle::posix), (V{""}));
    EXPECT_EQ(split_search_path(":", PathStyle::posix), (V{"", ""}));
    // Quotes have no meaning in this style: the colon splits between them and each half keeps its
    // quote mark.
    EXPECT_EQ(split_search_path(R"("/a:b")", PathStyle::posix), (V{R"("/a)", R"(b")"}));
    // Only the colon separates here, so the semicolon stays in the entry.
    EXPECT_EQ(split_search_path("/a;/b", PathStyle::posix), (V{"/a;/b"}));
}

}  // namespace
