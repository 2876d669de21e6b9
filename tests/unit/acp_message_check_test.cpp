// The size, line and strict JSON checks of engine_write.

// GCC 12 at -O3 (the Windows build) reports a false overlap inside std::string's operator+
// on a literal and a temporary (GCC bug 105329): the strings built here cannot overlap.
#pragma GCC diagnostic ignored "-Wrestrict"

#include <gtest/gtest.h>

#include "engine/acp_message_check.hpp"

using namespace corvane::engine;

namespace {

// bad_message stands for a refusal by the size or line feed check, bad_json for one by the JSON
// check; the test tells them apart by their error texts.
enum class Verdict { accepted, bad_message, bad_json };

// Each level is one bracket on either side, so a depth of 2 gives [[]]. Depth 0 would give an
// empty text, which is not JSON.
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }
// A depth of 2 gives {"a":{"a":1}}: only the braces count as levels, the number inside adds none.
std::string nested_objects(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "{\"a\":";
    text += "1";
    text += std::string(depth, '}');
    return text;
}
// A JSON text of exactly `size` bytes.
std::string text_of_size(std::size_t size) { return "\"" + std::string(size - 2, 'a') + "\""; }

struct Case {
    const char* name;
    // A std::string and not a C string, because some messages contain NUL bytes and are built with
    // an explicit length: "{}" and one NUL with length 3.
    std::string message;
    Verdict verdict;
};

// The rows also fix the order of the checks: size and line feeds come before JSON, so a broken
// message with a raw line feed, or one byte too many of plain x, is bad_message and not bad_json.
// Exactly 16 MiB of x passes the size check and fails as JSON. In the raw string rows \n is a
// backslash and a letter, not a line feed, so that message is accepted.
std::vector<Case> cases() {
    // The largest accepted size, 16777216 bytes. text_of_size(max) spends two of them on its
    // quotes, and the row with a trailing space is then 16777217 bytes, so white space counts
    // towards the size as well.
    const std::size_t max = MAX_ACP_MESSAGE_BYTES;
    return {
        {"16 MiB text", text_of_size(max), Verdict::accepted},
        {"16 MiB - 1 text", text_of_size(max - 1), Verdict::accepted},
        {"16 MiB + 1 text", text_of_size(max + 1), Verdict::bad_message},
        {"16 MiB + 1 by a trailing space", text_of_size(max) + " ", Verdict::bad_message},
        {"16 MiB of no JSON goes on to the JSON test", std::string(max, 'x'), Verdict::bad_json},
        {"16 MiB + 1 of no JSON", std::string(max + 1, 'x'), Verdict::bad_message},
        {"line feed between tokens", "{\"a\":\n1}", Verdict::bad_message},
        {"line feed at the end", "{}\n", Verdict::bad_message},
        {"line feed in a broken message", "{\n", Verdict::bad_message},
        {"carriage return is white space", "{\r}\r", Verdict::accepted},
        {"escaped line feed", R"({"text":"a\nb"})", Verdict::accepted},
        {"digit", "1", Verdict::accepted},
        {"quoted text", "\"hello\"", Verdict::accepted},
        {"null", "null", Verdict::accepted},
        {"true", "true", Verdict::accepted},
        {"empty array", "[]", Verdict::accepted},
        {"empty object", "{}", Verdict::accepted},
        {"trailing spaces and tabs", "{} \t \t", Verdict::accepted},
        {"leading white space", " \t\r{}", Verdict::accepted},
        {"a request",
         R"({"jsonrpc":"2.0","id":1,"method":"session/prompt","params":{"sessionId":"s","prompt":[{"type":"text","text":"hi \u00e9 \ud83d\ude00"}]}})",
         Verdict::accepted},
        {"duplicate keys", R"({"a":1,"a":2})", Verdict::accepted},
        {"raw non-ASCII", "\"zo\xC3\xAB \xE3\x83\x97\"", Verdict::accepted},
        {"DEL is no control character", "\"\x7F\"", Verdict::accepted},
        {"empty", "", Verdict::bad_json},
        {"only spaces", "   ", Verdict::bad_json},
        {"only tab and carriage return", "\t\r", Verdict::bad_json},
        {"two values", "{} {}", Verdict::bad_json},
        {"two numbers", "1 2", Verdict::bad_json},
        {"trailing character", "{}x", Verdict::bad_json},
        {"trailing NUL", std::string("{}\0", 3), Verdict::bad_json},
        {"NUL then more", std::string("{}\0{", 4), Verdict::bad_json},
        {"NUL then spaces", std::string("1\0  ", 4), Verdict::bad_json},
        {"trailing comma", "[1,]", Verdict::bad_json},
        {"single quotes", "{'a':1}", Verdict::bad_json},
        {"leading zero", "01", Verdict::bad_json},
        {"NaN", "NaN", Verdict::bad_json},
        {"comment", "{} // c", Verdict::bad_json},
        {"byte-order mark", "\xEF\xBB\xBF{}", Verdict::bad_json},
        {"nesting 127 arrays", nested_arrays(127), Verdict::accepted},
        {"nesting 128 arrays", nested_arrays(128), Verdict::bad_json},
        {"nesting 127 objects", nested_objects(127), Verdict::accepted},
        {"nesting 128 objects", nested_objects(128), Verdict::bad_json},
        {"nesting 10000", nested_arrays(10000), Verdict::bad_json},
        {"127 levels twice in a row", "[" + nested_arrays(126) + "," + nested_arrays(126) + "]", Verdict::accepted},
        {"1e308", "1e308", Verdict::accepted},
        {"1e-400 underflows", "1e-400", Verdict::accepted},
        {"2^64", "18446744073709551616", Verdict::accepted},
        {"1e400", "1e400", Verdict::bad_json},
        {"-1e400", "[-1e400]", Verdict::bad_json},
        {"400 digits", std::string(400, '9'), Verdict::bad_json},
        {"raw control character", "\"a\x01\"", Verdict::bad_json},
        {"raw tab in text", "\"a\tb\"", Verdict::bad_json},
        {"raw NUL in text", std::string("\"a\0\"", 4), Verdict::bad_json},
        {"lone leading surrogate", R"("\ud800")", Verdict::bad_json},
        {"lone trailing surrogate", R"("\udc00")", Verdict::bad_json},
        {"leading surrogate then letter", R"("\ud800\u0041")", Verdict::bad_json},
        {"surrogate pair", R"("\ud83d\ude00")", Verdict::accepted},
        {"invalid UTF-8", "\"\xFF\"", Verdict::bad_json},
        {"unterminated", "{\"a\":", Verdict::bad_json},
    };
}

TEST(AcpMessageCheck, Table) {
    for (const auto& c : cases()) {
        // Puts the row's name into each failure message, since all rows share the same
        // expectations.
        SCOPED_TRACE(c.name);
        auto result = check_acp_message(c.message);
        switch (c.verdict) {
            // The streamed error is evaluated only when the expectation fails, so error() is not
            // called on a result that is ok.
            case Verdict::accepted: EXPECT_TRUE(result.ok()) << result.error(); break;
            case Verdict::bad_message:
                // ASSERT leaves the test at once, so error() is never read from an accepted
                // message; the rows after it are then not run.
                ASSERT_FALSE(result.ok());
                EXPECT_EQ(result.error(), "Invalid ACP message.");
                break;
            case Verdict::bad_json:
                ASSERT_FALSE(result.ok());
                EXPECT_EQ(result.error(), "Invalid ACP JSON.");
                break;
        }
    }
}

// The table takes its sizes from the constant and would follow any change to it, so the value
// itself is pinned here: 16777216.
TEST(AcpMessageCheck, Constant) { EXPECT_EQ(MAX_ACP_MESSAGE_BYTES, 16u * 1024u * 1024u); }

}  // namespace
