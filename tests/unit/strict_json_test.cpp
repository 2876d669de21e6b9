// The strict JSON reader behind the release status: what it accepts, and where it says
// reading stopped when it does not.

// GCC 12 at -O3 (the Windows build) reports a false overlap inside std::string's operator+
// on a literal and a temporary (GCC bug 105329): the strings built here cannot overlap.
#pragma GCC diagnostic ignored "-Wrestrict"

#include <gtest/gtest.h>

#include <vector>

#include "common/strict_json.hpp"
#include "common/strict_json_parts.hpp"

using namespace corvane;
using platform::parse_json_strictly;

namespace {

// Arrays inside each other with nothing in the innermost: `nested(3)` is `[[[]]]`. The cases use
// it on both sides of the depth limit, where 127 is accepted and 128 refused.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(StrictJson, AcceptedValuesComeBackCompactAndSorted) {
    struct Case {
        std::string text;
        std::string compact;
    } cases[] = {
        {"{\"b\":1,\"a\":{\"d\":[3,2],\"c\":null}}\n", "{\"a\":{\"c\":null,\"d\":[3,2]},\"b\":1}"},
        {"{\r\n  \"z\": true,\r\n  \"y\": \"\\u00e9\"\r\n}\r\n", "{\"y\":\"\xC3\xA9\",\"z\":true}"},
        {" \t[1, \"two\", {\"three\": 3}] ", "[1,\"two\",{\"three\":3}]"},
        {"{\"k\":1,\"k\":2}", "{\"k\":2}"},
        {"[18446744073709551615,-9223372036854775808,1.5]", "[18446744073709551615,-9223372036854775808,1.5]"},
        {"\"bare string\"", "\"bare string\""},
        {nested(127), nested(127)},
    };
    for (const auto& c : cases) {
        auto value = parse_json_strictly(c.text);
        // Has to end the test on a refusal, since the next line reads the value through `value->`.
        ASSERT_TRUE(value) << c.text << ": " << value.error();
        EXPECT_EQ(value->dump(), c.compact);
    }
}

TEST(StrictJson, RefusalsNameWhatAndWhere) {
    struct Case {
        // A text with a NUL needs an explicit length, as in the case of 7 bytes: built from the
        // bare literal it would end at the NUL and be plain `{}`.
        std::string text;
        std::string what;   // part of the description
        std::string where;  // the exact ending
    } cases[] = {
        {"", "end of input", " at line 1 column 0"},
        {"   \n", "end of input", " at line 2 column 0"},
        {"{\"a\":1}\nDone.\n", "expected end of input", " at line 2 column 1"},
        {"{} {}", "expected end of input", " at line 1 column 4"},
        {"{\"current_version\": \"0.9.0\",\n", "end of input", " at line 2 column 0"},
        {nested(128), "nesting too deep", " at line 1 column 128"},
        {"\xEF\xBB\xBF{}", "expected a value", " at line 1 column 1"},
        {std::string("{}\0junk", 7), "NUL", " at line 1 column 3"},
        {"[1e400]", "number out of range", " at line 1 column 6"},
        {"\"\xFF\"", "UTF-8", " at line 1 column 2"},
        {"\"a\x01\"", "control character", " at line 1 column 3"},
        {"\"\\ud800\"", "surrogate", " at line 1 column 8"},
    };
    for (const auto& c : cases) {
        auto value = parse_json_strictly(c.text);
        ASSERT_FALSE(value) << c.text;
        EXPECT_NE(value.error().find(c.what), std::string::npos) << value.error();
        // The position must close the message, so text added after it fails here even when the
        // position is right.
        EXPECT_TRUE(value.error().ends_with(c.where)) << value.error();
        EXPECT_EQ(value.error().find("last read"), std::string::npos) << value.error();
    }
}

TEST(StrictJson, DescriptionNeverQuotesTheInput) {
    // An unfinished string of a megabyte must not come back in the error text.
    std::string text = "\"" + std::string(1 << 20, 'x');
    auto value = parse_json_strictly(text);
    ASSERT_FALSE(value);
    // The input is one byte over a megabyte, so a bound of 200 leaves no room for a quoted part of
    // any length that matters. The failure output is cut to 200 bytes for the same reason.
    EXPECT_LT(value.error().size(), 200u) << value.error().substr(0, 200);
}

}  // namespace

namespace {

// The fast parser against the positional reader, case by case: the fast parser may
// accept only what the positional reader accepts, and the strict reader answers as the
// positional one does, texts included.
enum class Verdict { accepted, refused, accepted_after_fast_refusal };  // the last: decided by the positional reader

// One text and who accepts it. `name` labels a failure in place of the text, which may hold NULs,
// invalid UTF-8 or 100000 brackets.
struct VerdictCase {
    const char* name;
    std::string text;
    Verdict verdict;
};

// `nested_objects(2)` is `{"a":{"a":1}}`. The innermost object holds a number, so at depth 127 the
// fast parser counts 128 levels and refuses, while the positional reader counts 127 and accepts.
std::string nested_objects(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "{\"a\":";
    return text + "1" + std::string(depth, '}');
}

// The rows sit in pairs around each limit, so a changed limit shows up as one wrong verdict. 126
// arrays around a number pass the fast parser, 127 pass only the positional reader. Integers
// outside 64 bits, such as 2^64, are also left to the positional reader, but 1e309 is refused by
// both because no finite double holds it; 1e-400 merely becomes zero. Depth is what is open at one
// moment, not a total: two runs of 126 side by side in one array reach 127 and pass.
std::vector<VerdictCase> verdict_cases() {
    return {
        {"object", R"({"a":[1,2.5,-3e2,true,false,null,"x"],"b":{}})", Verdict::accepted},
        {"scalar number", "1", Verdict::accepted},
        {"scalar text", "\"t\"", Verdict::accepted},
        {"literal", "null", Verdict::accepted},
        {"white space around", " \t\r\n[]\r\n\t ", Verdict::accepted},
        {"duplicate keys", R"({"k":1,"k":2})", Verdict::accepted},
        {"escapes", R"("\"\\\/\b\f\n\r\t\u0000\u00e9")", Verdict::accepted},
        {"surrogate pair", R"("\ud83d\ude00")", Verdict::accepted},
        {"upper-case pair", R"("\uD83D\uDE00")", Verdict::accepted},
        {"raw UTF-8 of every length", "\"\x24\xC2\xA2\xE2\x82\xAC\xF0\x90\x8D\x88\"", Verdict::accepted},
        {"highest code point", "\"\xF4\x8F\xBF\xBF\"", Verdict::accepted},
        {"DEL", "\"\x7F\"", Verdict::accepted},
        {"empty", "", Verdict::refused},
        {"blank", " \n", Verdict::refused},
        {"second value", "{} {}", Verdict::refused},
        {"second number", "1 2", Verdict::refused},
        {"trailing word", "{\"a\":1}garbage", Verdict::refused},
        {"trailing comma", "[1,]", Verdict::refused},
        {"form feed is no white space", "\f1", Verdict::refused},
        {"byte-order mark", "\xEF\xBB\xBF{}", Verdict::refused},
        {"NUL after the value", std::string("{}\0", 3), Verdict::refused},
        {"NUL then more", std::string("{}\0junk", 7), Verdict::refused},
        {"NUL inside a text", std::string("\"a\0b\"", 5), Verdict::refused},
        {"NUL between tokens", std::string("[1,\0 2]", 7), Verdict::refused},
        {"NUL before the value", std::string("\0{}", 3), Verdict::refused},
        {"raw control character", "\"a\x1F\"", Verdict::refused},
        {"raw tab in a text", "\"a\tb\"", Verdict::refused},
        {"unknown escape", R"("\x")", Verdict::refused},
        {"short unicode escape", R"("\u12")", Verdict::refused},
        {"unclosed text", "\"abc", Verdict::refused},
        {"unclosed array", "[1", Verdict::refused},
        {"lone high surrogate", R"("\ud800")", Verdict::refused},
        {"lone low surrogate", R"("\udc00")", Verdict::refused},
        {"high surrogate then a letter", R"("\ud800\u0041")", Verdict::refused},
        {"two high surrogates", R"("\ud800\ud800")", Verdict::refused},
        {"reversed pair", R"("\ude00\ud83d")", Verdict::refused},
        {"overlong NUL", "\"\xC0\x80\"", Verdict::refused},
        {"overlong slash", "\"\xC1\xAF\"", Verdict::refused},
        {"overlong three bytes", "\"\xE0\x80\xAF\"", Verdict::refused},
        {"overlong four bytes", "\"\xF0\x80\x80\xAF\"", Verdict::refused},
        {"encoded surrogate", "\"\xED\xA0\x80\"", Verdict::refused},
        {"beyond U+10FFFF", "\"\xF4\x90\x80\x80\"", Verdict::refused},
        {"lone continuation byte", "\"\x80\"", Verdict::refused},
        {"truncated sequence", "\"\xE2\x82\"", Verdict::refused},
        {"invalid byte outside a text", "[\xC3]", Verdict::refused},
        {"0xFF", "\"\xFF\"", Verdict::refused},
        {"127 arrays", nested(127), Verdict::accepted},
        {"128 arrays", nested(128), Verdict::refused},
        // The fast parser counts a level more for a container that holds a value.
        {"127 objects", nested_objects(127), Verdict::accepted_after_fast_refusal},
        {"127 arrays around a number", std::string(127, '[') + "1" + std::string(127, ']'),
         Verdict::accepted_after_fast_refusal},
        {"126 arrays around a number", std::string(126, '[') + "1" + std::string(126, ']'), Verdict::accepted},
        {"128 objects", nested_objects(128), Verdict::refused},
        {"100000 arrays", nested(100000), Verdict::refused},
        {"100000 unclosed arrays", std::string(100000, '['), Verdict::refused},
        {"127 levels twice", "[" + nested(126) + "," + nested(126) + "]", Verdict::accepted},
        {"brackets in a text do not nest", "[\"" + std::string(200, '[') + "\"]", Verdict::accepted},
        {"zero", "0", Verdict::accepted},
        {"negative zero", "-0.0", Verdict::accepted},
        {"largest double", "1.7976931348623157e308", Verdict::accepted},
        {"1e308", "-1e308", Verdict::accepted},
        {"smallest denormal", "4.9e-324", Verdict::accepted},
        {"underflow to zero", "1e-400", Verdict::accepted},
        {"long fraction", "0." + std::string(400, '1'), Verdict::accepted},
        {"largest u64", "18446744073709551615", Verdict::accepted},
        {"smallest i64", "-9223372036854775808", Verdict::accepted},
        {"2^64", "18446744073709551616", Verdict::accepted_after_fast_refusal},
        {"below the smallest i64", "-9223372036854775809", Verdict::accepted_after_fast_refusal},
        {"30 digits", "123456789012345678901234567890", Verdict::accepted_after_fast_refusal},
        {"1e309", "1e309", Verdict::refused},
        {"1e400", "1e400", Verdict::refused},
        {"-1e400", "[-1e400]", Verdict::refused},
        {"just above the largest double", "1.8e308", Verdict::refused},
        {"leading zero", "01", Verdict::refused},
        {"bare minus", "-", Verdict::refused},
        {"dot without digits", "1.", Verdict::refused},
        {"leading dot", ".5", Verdict::refused},
        {"plus sign", "+1", Verdict::refused},
        {"exponent without digits", "1e", Verdict::refused},
        {"NaN", "NaN", Verdict::refused},
        {"Infinity", "-Infinity", Verdict::refused},
        {"cut literal", "tru", Verdict::refused},
    };
}

// `text` in a buffer with room to spare past its end, as a caller that reserved it has.
std::string padded(const std::string& text) {
    std::string copy;
    // Reserved before the text is assigned, so that the assignment fits in this larger buffer and
    // the capacity still covers the padding afterwards. A plain copy of the text would promise no
    // such room.
    copy.reserve(text.size() + platform::JSON_READ_PADDING);
    copy = text;
    return copy;
}

TEST(StrictJson, FastParserAndPositionalReaderAgree) {
    for (const auto& c : verdict_cases()) {
        SCOPED_TRACE(c.name);
        // Both accepting verdicts count here: which parser decided must not show in the final
        // answer.
        const bool accepted = c.verdict != Verdict::refused;
        // The positional reader is checked against the table first, as its answer and error text
        // are the reference for the strict reader below.
        auto reference = platform::check_json_by_positions(c.text);
        EXPECT_EQ(reference.ok(), accepted) << (reference ? "" : reference.error());

        // Without a fast parser in the build it accepts nothing and the positional reader
        // decides every text; the verdicts below must hold all the same.
        const bool fast_accepts = platform::fast_json_parser_present() && c.verdict == Verdict::accepted;
        EXPECT_EQ(platform::fast_json_accepts(c.text), fast_accepts);
        const std::string in_room = padded(c.text);
        // The second argument is the size of the whole buffer, not the spare part. The same text
        // is judged with and without that room, and the verdict must not depend on it.
        EXPECT_EQ(platform::fast_json_accepts(in_room, in_room.capacity()), fast_accepts);

        auto strict = platform::check_json_strictly(c.text);
        // Ends the test on a mismatch, because the comparison of error texts below needs both
        // readers to have refused.
        ASSERT_EQ(strict.ok(), accepted);
        if (!accepted) {
            // Compares the whole message, position included, so a refusal reads the same whichever
            // parser saw the text first.
            EXPECT_EQ(strict.error(), reference.error());
        }
    }
}

}  // namespace
