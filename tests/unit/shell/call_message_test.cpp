// The bridge's reading of a command message: the same calls as nlohmann's own parser makes
// of it, and a clear refusal, without recursion, of a message that nests too deep.
#include <gtest/gtest.h>

#include "shell/call_message.hpp"

using namespace corvane;
using command::Json;
using shell::read_call_message;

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

}  // namespace
