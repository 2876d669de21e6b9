// The bridge's reading of a command message: the same calls as nlohmann's own parser makes
// of it, and a clear refusal, without recursion, of a message that nests too deep.
#include <gtest/gtest.h>

#include "platform/json_nesting.hpp"
#include "shell/call_message.hpp"

using namespace corvane;
using command::Json;
using shell::read_call_message;
using shell::read_call_with_text;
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
        call_nesting(shell::MAX_CALL_NESTING - 1),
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
    const std::string invalid(shell::INVALID_CALL_TEXT), deep(shell::CALL_TOO_DEEP_TEXT);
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
        {call_nesting(shell::MAX_CALL_NESTING), deep},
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

TEST(CallWithText, PutsTheTextBesideTheOtherArguments) {
    const std::string large = "\"" + std::string(100000, 'x') + "\u00e9\"";
    const struct {
        std::string body;
        std::string key;
        Json args;
    } cases[] = {
        {R"({"cmd":"engine_write","args":{"engineId":"1"}})" "\n{\"a\":\"\u00e9\xF0\x9F\x98\x80\"}", "message",
         {{"engineId", "1"}, {"message", "{\"a\":\"\u00e9\xF0\x9F\x98\x80\"}"}}},
        // The text is taken as it is: line feeds, a NUL, quotes and backslashes included.
        {R"({"cmd":"c"})" "\nline\nfeed\0nul \"\\"s, "text", {{"text", "line\nfeed\0nul \"\\"s}}},
        {R"({"cmd":"c"})" "\n", "empty_1", {{"empty_1", ""}}},
        {R"({"cmd":"c","args":{}})" "\n" + large, "message", {{"message", large}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 80));
        auto call = read_call_with_text(c.body, c.key);
        ASSERT_TRUE(call) << call.error();
        EXPECT_EQ(call->command, Json::parse(c.body.substr(0, c.body.find('\n')))["cmd"].get<std::string>());
        EXPECT_EQ(call->args, c.args);
    }
    // A large text keeps room for the strict check to read it in place.
    auto call = read_call_with_text(R"({"cmd":"c"})" "\n" + large, "message");
    ASSERT_TRUE(call);
    EXPECT_GE(call->args["message"].get_ref<const std::string&>().capacity(), large.size() + platform::JSON_READ_PADDING);
}

TEST(CallWithText, RefusesWithItsTexts) {
    const std::string invalid(shell::INVALID_CALL_TEXT), deep(shell::CALL_TOO_DEEP_TEXT),
        not_utf8(shell::TEXT_NOT_UTF8_TEXT);
    const std::string deep_header = "{\"cmd\":\"x\",\"args\":" + std::string(300, '[') + std::string(300, ']') + "}";
    const struct {
        std::string body;
        std::string key;
        std::string answer;
    } cases[] = {
        {R"({"cmd":"c"})", "message", invalid},                      // no line feed after the call
        {"\ntext", "message", invalid},                              // no call
        {"5\ntext", "message", invalid},                             // a call that is no object
        {R"({"cmd":5})" "\ntext", "message", invalid},
        {R"({"cmd":"c","args":["a"]})" "\ntext", "message", invalid},  // arguments that are no object
        {R"({"cmd":"c","args":null})" "\ntext", "message", invalid},
        {R"({"cmd":"c","args":{"message":"{}"}})" "\ntext", "message", invalid},  // the key twice
        {R"({"cmd":"c"})" "\ntext", "", invalid},
        {R"({"cmd":"c"})" "\ntext", "a/b", invalid},
        {R"({"cmd":"c"})" "\ntext", "m%20", invalid},
        {R"({"cmd":"c"})" "\ntext", "m\xC3\xA9", invalid},
        {deep_header + "\ntext", "message", deep},
        {R"({"cmd":"c"})" "\n\xFF", "message", not_utf8},
        {R"({"cmd":"c"})" "\n\xED\xA0\x80", "message", not_utf8},  // an encoded lone surrogate
        {R"({"cmd":"c"})" "\n\xC0\xAF", "message", not_utf8},      // an overlong form
        {R"({"cmd":"c"})" "\nabc\xE2\x82", "message", not_utf8},   // cut short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 80) + " / " + c.key);
        auto call = read_call_with_text(c.body, c.key);
        ASSERT_FALSE(call);
        EXPECT_EQ(call.error(), c.answer);
    }
}

}  // namespace
