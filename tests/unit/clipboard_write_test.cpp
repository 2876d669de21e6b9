// The host's copy to the clipboard: its arguments, a text sent in pieces, and NULs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/clipboard_write.hpp"
#include "support/recording_shell.hpp"

using namespace corvane;
using command::Json;
using corvane::testing::Answer;

namespace {

// Sends clipboard_write through a command host to a recording app. GoogleTest builds a new fixture
// for each test, so pieces gathered in one test never reach another, while writes within a test
// share them.
class ClipboardWriteTest : public ::testing::Test {
protected:
    // The gathered pieces live in the app's managed state, which is registered here before any
    // test sends a command.
    ClipboardWriteTest() { app.states().manage<desktop::ClipboardGather>(); }
    Answer write(Json args) { return corvane::testing::call(host, "clipboard_write", std::move(args)); }

    // Members are built in this order and destroyed in reverse: the host is made from the app and
    // the runtime, so it must come after them.
    corvane::testing::RecordingApp app;
    platform::Runtime runtime{1, 1};
    command::Host host{app, runtime, nullptr};
};

TEST_F(ClipboardWriteTest, RefusesArgumentsOfTheWrongKind) {
    // Each expected error continues right after the backquote, beginning with the name of the
    // argument at fault.
    const std::string prefix = "invalid args `";
    const struct {
        Json args;
        std::string error;
    } cases[] = {
        {Json::object(), "text` for command `clipboard_write`: command clipboard_write missing required key text"},
        {{{"text", nullptr}}, "text` for command `clipboard_write`: invalid type: null, expected a string"},
        {{{"text", 5}}, "text` for command `clipboard_write`: invalid type: integer `5`, expected a string"},
        {{{"text", "x"}, {"copy", -1}},
         "copy` for command `clipboard_write`: invalid type: integer `-1`, expected a non-negative integer"},
        {{{"text", "x"}, {"copy", 1.5}},
         "copy` for command `clipboard_write`: invalid type: floating point `1.5`, expected a non-negative integer"},
        {{{"text", "x"}, {"piece", "1"}},
         "piece` for command `clipboard_write`: invalid type: string `\"1\"`, expected a non-negative integer"},
        {{{"text", "x"}, {"last", 1}},
         "last` for command `clipboard_write`: invalid type: integer `1`, expected a boolean"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        const auto answer = write(c.args);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.error, prefix + c.error);
    }
    // No case wrote anything, not even those with a valid text beside the wrong argument.
    EXPECT_FALSE(app.clipboard.has_value());
}

TEST_F(ClipboardWriteTest, PutsTheWholeTextOnTheClipboardAtItsLastPiece) {
    // A text alone is a whole copy: without last, a piece counts as the final one, and without
    // piece, as the first. Later calls in this test leave out one or the other.
    const auto once = write({{"text", "at once"}});
    EXPECT_TRUE(once.ok);
    // The extra parentheses keep the macro from splitting the braces at their comma.
    EXPECT_EQ(once.value, (Json{{"replaced", 0}}));
    EXPECT_EQ(app.clipboard, "at once");

    // Until the last piece the clipboard keeps what it had.
    EXPECT_EQ(write({{"text", "one "}, {"copy", 7}, {"piece", 0}, {"last", false}}).value, Json(nullptr));
    // A piece that does not finish its copy is answered with null; the replaced count comes only
    // with the write itself.
    EXPECT_EQ(write({{"text", "two "}, {"copy", 7}, {"piece", 1}, {"last", false}}).value, Json(nullptr));
    EXPECT_EQ(app.clipboard, "at once");
    EXPECT_TRUE(write({{"text", "three"}, {"copy", 7}, {"piece", 2}, {"last", true}}).ok);
    EXPECT_EQ(app.clipboard, "one two three");

    // A copy's first piece drops an unfinished one.
    EXPECT_TRUE(write({{"text", "lost"}, {"copy", 8}, {"last", false}}).ok);
    EXPECT_TRUE(write({{"text", "kept"}, {"copy", 9}, {"last", false}}).ok);
    EXPECT_TRUE(write({{"text", " whole"}, {"copy", 9}, {"piece", 1}}).ok);
    // Copy 8 was never finished, so its text must not turn up in front of copy 9's.
    EXPECT_EQ(app.clipboard, "kept whole");
}

TEST_F(ClipboardWriteTest, RefusesAPieceThatDoesNotFollowAndDropsItsCopy) {
    const struct {
        std::string what;
        std::vector<Json> before;
        Json piece;
        std::string error;
    } cases[] = {
        {"no copy started",
         {},
         {{"text", "x"}, {"copy", 1}, {"piece", 1}},
         "Piece 1 of copy 1 does not follow the pieces sent before it."},
        {"another copy's",
         {{{"text", "a"}, {"copy", 1}, {"last", false}}},
         {{"text", "x"}, {"copy", 2}, {"piece", 1}},
         "Piece 1 of copy 2 does not follow the pieces sent before it."},
        {"a piece skipped",
         {{{"text", "a"}, {"copy", 3}, {"last", false}}},
         {{"text", "x"}, {"copy", 3}, {"piece", 2}},
         "Piece 2 of copy 3 does not follow the pieces sent before it."},
        {"a piece sent twice",
         {{{"text", "a"}, {"copy", 4}, {"last", false}}, {{"text", "b"}, {"copy", 4}, {"piece", 1}, {"last", false}}},
         {{"text", "x"}, {"copy", 4}, {"piece", 1}},
         "Piece 1 of copy 4 does not follow the pieces sent before it."},
        {"after the copy's last piece",
         {{{"text", "a"}, {"copy", 5}}},
         {{"text", "x"}, {"copy", 5}, {"piece", 1}},
         "Piece 1 of copy 5 does not follow the pieces sent before it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& args : c.before) ASSERT_TRUE(write(args).ok);
        // The last case finishes a copy during its preparation, which puts text on the clipboard;
        // clearing it makes the check below speak for the refused pieces alone.
        app.clipboard.reset();
        const auto refused = write(c.piece);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.error, c.error);
        // The copy is gone: its next piece is refused too, and nothing reached the clipboard.
        auto next = c.piece;
        // The piece sent twice shows the drop best: pieces 0 and 1 were accepted and the second 1
        // refused, so 2 would have followed correctly had the copy been kept. With no last given,
        // an accepted piece would also have reached the clipboard.
        next["piece"] = next["piece"].get<int>() + 1;
        EXPECT_FALSE(write(next).ok);
        EXPECT_FALSE(app.clipboard.has_value());
    }
}

TEST_F(ClipboardWriteTest, CopiesNulCharactersAsReplacementCharacters) {
    // The texts with NULs are built with an explicit length, as a plain C string would end at the
    // first one. The expected literal is split before the b because b is a hex digit and would be
    // read as part of the escape. Each NUL becomes the three bytes of U+FFFD, and replaced counts
    // characters, not bytes: 2 for the second case.
    const struct {
        std::string text;
        std::string copied;
        int replaced;
    } cases[] = {
        {"plain \xC3\xA9", "plain \xC3\xA9", 0},
        {std::string("a\0b\0", 4),
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD",
         2},
        {std::string(3, '\0'), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 3},
    };
    for (const auto& c : cases) {
        const auto answer = write({{"text", c.text}});
        EXPECT_EQ(answer.value, (Json{{"replaced", c.replaced}}));
        EXPECT_EQ(app.clipboard, c.copied);
    }
}

TEST_F(ClipboardWriteTest, AnswersTheClipboardsFailure) {
    app.clipboard_failure = "The desktop has no clipboard.";
    const auto answer = write({{"text", "x"}});
    EXPECT_FALSE(answer.ok);
    // The clipboard's own message reaches the caller unchanged, without the prefix that argument
    // errors carry.
    EXPECT_EQ(answer.error, "The desktop has no clipboard.");
}

}  // namespace
