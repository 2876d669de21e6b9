// The bridge's reading of a command message: the same calls as nlohmann's own parser makes
// of it, and a clear refusal, without recursion, of a message that nests too deep.
#include <gtest/gtest.h>

#include "bridge/call_message.hpp"
#include "common/json_nesting.hpp"

using namespace corvane;
using bridge::read_call_message;
using bridge::read_call_with_text;
using command::Json;
using namespace std::string_literals;

namespace {

std::string call_nesting(std::size_t levels) {
    // The message's own object is the first level.
    return "{\"cmd\":\"x\",\"args\":" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
}

TEST(CallMessage, ReadsAsTheJsonParserDoes) {
    const std::string cases[] = {
        R"({"cmd":"engine_write","args":{"engineId":"1","message":"{\"a\":[1,2]}"}})",
        R"({"cmd":"preferences_load"})",
        R"({"cmd":"c","args":null})",
        R"({"args":{"b":1,"a":2,"b":3},"cmd":"first","cmd":"last"})",
        R"({"cmd":"n","args":{"u":18446744073709551615,"i":-5,"zero":0,"d":1.0,"e":1e2,"t":true,"z":null}})",
        R"({"cmd":"big","args":{"n":18446744073709551616}})",
        "\xEF\xBB\xBF{\"cmd\":\"after a byte-order mark\"}",
        R"({"cmd":"e","args":{"s":"\u00e9\ud83d\ude00 \"q\""}})",
        R"({"cmd":"long","args":{"s":")" + std::string(100000, 'x') + "\"}}",
        call_nesting(bridge::MAX_CALL_NESTING - 1),
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text.substr(0, 80));
        Json expected = Json::parse(text);
        auto call = read_call_message(text);
        ASSERT_TRUE(call) << call.error();
        EXPECT_EQ(call->command, expected["cmd"].get<std::string>());
        Json args = expected.contains("args") ? expected["args"] : Json::object();
        EXPECT_EQ(call->args.dump(), args.dump());
        EXPECT_EQ(call->args, args);
    }
}

TEST(CallMessage, RefusesWithItsTexts) {
    const std::string invalid(bridge::INVALID_CALL_TEXT), deep(bridge::CALL_TOO_DEEP_TEXT);
    const struct {
        std::string text;
        std::string answer;
    } cases[] = {
        {"", invalid},
        {"not json", invalid},
        {"[\"cmd\"]", invalid},
        {R"({"cmd":1})", invalid},
        {R"({"args":{}})", invalid},
        {R"({"cmd":"x"} trailing)", invalid},
        {R"({"cmd":"\ud800"})", invalid},
        {call_nesting(bridge::MAX_CALL_NESTING), deep},
        {call_nesting(100000), deep},
        {"{\"cmd\":\"x\",\"args\":" + std::string(100000, '['), deep},
        // A number only the slow reader takes does not let a deep value past it.
        {"{\"cmd\":\"x\",\"args\":[18446744073709551616," + std::string(100000, '[') + std::string(100000, ']') + "]}",
         deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        auto call = read_call_message(c.text);
        ASSERT_FALSE(call);
        EXPECT_EQ(call.error(), c.answer);
    }
}

// A message whose args object has `keys` members; the message's own two members count too.
std::string call_with_keys(std::size_t keys, const std::string& first_value = "0") {
    std::string text = R"({"cmd":"x","args":{)";
    for (std::size_t i = 0; i < keys; ++i)
        text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + (i ? "0" : first_value);
    return text + "}}";
}

std::string repeated(const std::string& item, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += (i ? "," : "") + item;
    return text;
}

TEST(CallMessage, TakesAsManyKeysAndElementsAsTheLimitAndRefusesMore) {
    const std::string wide(bridge::CALL_TOO_WIDE_TEXT);
    const std::size_t limit = bridge::MAX_CALL_VALUES;
    const std::string big_integer = "18446744073709551616";  // read by the slow reader
    const struct {
        std::string what;
        std::string text;
        bool accepted;
    } cases[] = {
        {"keys up to the limit", call_with_keys(limit - 2), true},
        {"one key more", call_with_keys(limit - 1), false},
        {"160,000 keys", call_with_keys(160000), false},
        {"keys up to the limit, slow reader", call_with_keys(limit - 2, big_integer), true},
        {"one key more, slow reader", call_with_keys(limit - 1, big_integer), false},
        // The message's cmd and args, the key a, and its elements.
        {"elements up to the limit", R"({"cmd":"x","args":{"a":[)" + repeated("0", limit - 3) + "]}}", true},
        {"elements spread over nested arrays", R"({"cmd":"x","args":{"a":[)" + repeated("[]", limit) + "]}}", false},
        {"elements in nested arrays, slow reader",
         R"({"cmd":"x","args":{"n":)" + big_integer + R"(,"a":[)" + repeated("[0]", limit / 2) + "]}}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto call = read_call_message(c.text);
        if (c.accepted) {
            ASSERT_TRUE(call) << call.error();
            EXPECT_EQ(call->args, Json::parse(c.text)["args"]);
        } else {
            ASSERT_FALSE(call);
            EXPECT_EQ(call.error(), wide);
        }
    }
    // The text door's header is the same reading.
    auto header = read_call_with_text("message\n" + call_with_keys(limit - 1) + "\ntext");
    ASSERT_FALSE(header);
    EXPECT_EQ(header.error(), wide);
}

TEST(CallWithText, PutsTheTextBesideTheOtherArguments) {
    const std::string large = "\"" + std::string(100000, 'x') + "\u00e9\"";
    const struct {
        std::string body;
        std::string key;
        Json args;
    } cases[] = {
        {R"({"cmd":"engine_write","args":{"engineId":"1"}})"
         "\n{\"a\":\"\u00e9\xF0\x9F\x98\x80\"}",
         "message",
         {{"engineId", "1"}, {"message", "{\"a\":\"\u00e9\xF0\x9F\x98\x80\"}"}}},
        // The text is taken as it is: line feeds, a NUL, quotes and backslashes included.
        {R"({"cmd":"c"})"
         "\nline\nfeed\0nul \"\\"s,
         "text",
         {{"text", "line\nfeed\0nul \"\\"s}}},
        {R"({"cmd":"c"})"
         "\n",
         "empty_1",
         {{"empty_1", ""}}},
        {R"({"cmd":"c","args":{}})"
         "\n" +
             large,
         "message",
         {{"message", large}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 80));
        auto call = read_call_with_text(c.key + "\n" + c.body);
        ASSERT_TRUE(call) << call.error();
        EXPECT_EQ(call->command, Json::parse(c.body.substr(0, c.body.find('\n')))["cmd"].get<std::string>());
        EXPECT_EQ(call->args, c.args);
    }
    // A large text keeps room for the strict check to read it in place.
    auto call = read_call_with_text(
        "message\n"
        R"({"cmd":"c"})"
        "\n" +
        large);
    ASSERT_TRUE(call);
    EXPECT_GE(call->args["message"].get_ref<const std::string&>().capacity(),
              large.size() + platform::JSON_READ_PADDING);
}

TEST(CallWithText, RefusesWithItsTexts) {
    const std::string invalid(bridge::INVALID_CALL_TEXT), deep(bridge::CALL_TOO_DEEP_TEXT),
        not_utf8(bridge::TEXT_NOT_UTF8_TEXT);
    const std::string deep_header = "{\"cmd\":\"x\",\"args\":" + std::string(300, '[') + std::string(300, ']') + "}";
    const struct {
        std::string body;
        std::string key;
        std::string answer;
    } cases[] = {
        {R"({"cmd":"c"})", "message", invalid},  // no line feed after the call
        {"\ntext", "message", invalid},          // no call
        {"5\ntext", "message", invalid},         // a call that is no object
        {R"({"cmd":5})"
         "\ntext",
         "message", invalid},
        {R"({"cmd":"c","args":["a"]})"
         "\ntext",
         "message", invalid},  // arguments that are no object
        {R"({"cmd":"c","args":null})"
         "\ntext",
         "message", invalid},
        {R"({"cmd":"c","args":{"message":"{}"}})"
         "\ntext",
         "message", invalid},  // the key twice
        {R"({"cmd":"c"})"
         "\ntext",
         "", invalid},
        {R"({"cmd":"c"})"
         "\ntext",
         "a/b", invalid},
        {R"({"cmd":"c"})"
         "\ntext",
         "m%20", invalid},
        {R"({"cmd":"c"})"
         "\ntext",
         "m\xC3\xA9", invalid},
        {deep_header + "\ntext", "message", deep},
        {R"({"cmd":"c"})"
         "\n\xFF",
         "message", not_utf8},
        {R"({"cmd":"c"})"
         "\n\xED\xA0\x80",
         "message", not_utf8},  // an encoded lone surrogate
        {R"({"cmd":"c"})"
         "\n\xC0\xAF",
         "message", not_utf8},  // an overlong form
        {R"({"cmd":"c"})"
         "\nabc\xE2\x82",
         "message", not_utf8},  // cut short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 80) + " / " + c.key);
        auto call = read_call_with_text(c.key + "\n" + c.body);
        ASSERT_FALSE(call);
        EXPECT_EQ(call.error(), c.answer);
    }
    // No line feed after the key either.
    auto keyless = read_call_with_text("message");
    ASSERT_FALSE(keyless);
    EXPECT_EQ(keyless.error(), invalid);
}

// A message of exactly `size` bytes on either door.
std::string text_call_of(std::size_t size) {
    const std::string head =
        "message\n"
        R"({"cmd":"c"})"
        "\n";
    return head + std::string(size - head.size(), 'a');
}

std::string json_call_of(std::size_t size) {
    const std::string head = R"({"cmd":"c","args":{"s":")", tail = "\"}}";
    return head + std::string(size - head.size() - tail.size(), 'a') + tail;
}

TEST(CallMessage, TakesMessagesUpToTheLimitAndRefusesLargerOnesUnread) {
    const std::string too_large(bridge::CALL_TOO_LARGE_TEXT);
    EXPECT_TRUE(read_call_with_text(text_call_of(bridge::MAX_CALL_BYTES)));
    EXPECT_TRUE(read_call_message(json_call_of(bridge::MAX_CALL_BYTES)));
    // One byte more is refused before any of it is read: even a message that is no call.
    for (const std::string& text :
         {text_call_of(bridge::MAX_CALL_BYTES + 1), std::string(bridge::MAX_CALL_BYTES + 1, '[')}) {
        auto call = read_call_with_text(text);
        ASSERT_FALSE(call);
        EXPECT_EQ(call.error(), too_large);
    }
    for (const std::string& text :
         {json_call_of(bridge::MAX_CALL_BYTES + 1), std::string(bridge::MAX_CALL_BYTES + 1, '[')}) {
        auto call = read_call_message(text);
        ASSERT_FALSE(call);
        EXPECT_EQ(call.error(), too_large);
    }
}

}  // namespace
