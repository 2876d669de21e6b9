// The strict JSON reader behind the release status: what it accepts, and where it says
// reading stopped when it does not.
#include <gtest/gtest.h>

#include "platform/strict_json.hpp"

using namespace corvane;
using platform::parse_json_strictly;

namespace {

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
        ASSERT_TRUE(value) << c.text << ": " << value.error();
        EXPECT_EQ(value->dump(), c.compact);
    }
}

TEST(StrictJson, RefusalsNameWhatAndWhere) {
    struct Case {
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
        EXPECT_TRUE(value.error().ends_with(c.where)) << value.error();
        EXPECT_EQ(value.error().find("last read"), std::string::npos) << value.error();
    }
}

TEST(StrictJson, DescriptionNeverQuotesTheInput) {
    // An unfinished string of a megabyte must not come back in the error text.
    std::string text = "\"" + std::string(1 << 20, 'x');
    auto value = parse_json_strictly(text);
    ASSERT_FALSE(value);
    EXPECT_LT(value.error().size(), 200u) << value.error().substr(0, 200);
}

}  // namespace
