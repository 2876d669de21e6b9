#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/acp_message_check.hpp"
#include "engine/engine_commands.hpp"
#include "support/engine_host_fixture.hpp"

namespace corvane::engine {
namespace {

using testing::Answer;

// Answers the byte length of every line it reads, one line each, as soon as it is complete.
constexpr const char* line_length_engine =
    "exec node -e 'let n = 0; process.stdin.on(\"data\", (c) => { let i; "
    "while ((i = c.indexOf(10)) >= 0) { process.stdout.write(n + i + \"\\n\"); n = 0; c = c.subarray(i + 1); } "
    "n += c.length; })'";

// A JSON text of exactly `bytes` bytes.
std::string json_text_of(std::size_t bytes) {
    std::string text(bytes, 'a');
    text.front() = '"';
    text.back() = '"';
    return text;
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

class EngineWriteTest : public testing::EngineHostFixture {
protected:
    // The lengths the engine reported, in order, once it reported `count` of them.
    std::vector<std::string> reported_lengths(std::size_t count) {
        std::vector<std::string> lengths;
        for (const auto& event : events_until("stdout", count)) {
            if (event.kind == "stdout") lengths.push_back(event.data);
        }
        return lengths;
    }
};

TEST_F(EngineWriteTest, ChecksAndWhatReachesTheEngine) {
    engine_script(line_length_engine);
    ASSERT_TRUE(start().ok);
    struct Case {
        const char* name;
        std::string message;
        std::optional<std::string_view> error;  // none: accepted
    } cases[] = {
        {"exactly 16 MiB", json_text_of(MAX_ACP_MESSAGE_BYTES), std::nullopt},
        {"16 MiB and one byte, valid JSON", json_text_of(MAX_ACP_MESSAGE_BYTES + 1), INVALID_ACP_MESSAGE_TEXT},
        {"line feed between tokens", "{\n}", INVALID_ACP_MESSAGE_TEXT},
        {"nesting 127", nested(127), std::nullopt},
        {"nesting 128", nested(128), INVALID_ACP_JSON_TEXT},
        {"trailing blanks kept", "1 \t", std::nullopt},
        {"carriage return, JSON white space", "1\r", std::nullopt},
        {"empty", "", INVALID_ACP_JSON_TEXT},
        {"two values", "1 2", INVALID_ACP_JSON_TEXT},
    };
    std::vector<std::string> expected_lengths;
    for (const auto& c : cases) {
        auto answer = write("1", c.message);
        if (c.error) {
            EXPECT_EQ(answer.error, *c.error) << c.name;
        } else {
            EXPECT_TRUE(is_ok(answer)) << c.name << ": " << answer.error;
            expected_lengths.push_back(std::to_string(c.message.size()));
        }
    }
    // Each accepted message arrived whole, as one line.
    EXPECT_EQ(reported_lengths(expected_lengths.size()), expected_lengths);
}

TEST_F(EngineWriteTest, ConcurrentLongLinesNeverInterleave) {
    engine_script(line_length_engine);
    ASSERT_TRUE(start().ok);
    // Three pieces each, so the calls could interleave if nothing ordered them.
    const std::string a = json_text_of(5'000'000);
    const std::string b = json_text_of(5'000'001);
    auto first = testing::invoke(host, "engine_write", {{"engineId", "1"}, {"message", a}}, page);
    auto second = testing::invoke(host, "engine_write", {{"engineId", "1"}, {"message", b}}, page);
    EXPECT_TRUE(is_ok(*first.responder->wait()));
    EXPECT_TRUE(is_ok(*second.responder->wait()));
    auto lengths = reported_lengths(2);
    std::sort(lengths.begin(), lengths.end());
    EXPECT_EQ(lengths, (std::vector<std::string>{"5000000", "5000001"}));
}

TEST_F(EngineWriteTest, StaleIdIsCheckedAfterTheMessage) {
    engine_script("exec cat >/dev/null");
    ASSERT_TRUE(start().ok);
    ASSERT_TRUE(is_ok(stop("1")));
    EXPECT_EQ(write("1", "not json").error, INVALID_ACP_JSON_TEXT);
    EXPECT_EQ(write("1", "{}").error, ENGINE_CLOSED_TEXT);
    EXPECT_EQ(write("never-started", "{}").error, ENGINE_CLOSED_TEXT);
}

TEST_F(EngineWriteTest, PipeFailureIsReportedByTheNextCall) {
    engine_script("exit 0");
    ASSERT_TRUE(start().ok);
    events_until_exit();
    const std::string broken_pipe = "Broken pipe (os error 32)";
    int sent = 0;
    auto next_answer = [&] {
        auto answer = write("1", "{\"n\":" + std::to_string(sent++) + "}");
        return answer.ok ? std::string("null") : answer.error;
    };
    // The exit event can come with the end of the tree, a moment before the last holder of
    // the input's read end has closed it: until then a write still fills the pipe. Once a
    // failed write has been reported, every write fails, each reported by the call after it.
    std::string answer = next_answer();
    for (int tries = 0; answer == "null" && tries < 500; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        answer = next_answer();
    }
    ASSERT_EQ(answer, broken_pipe);
    std::vector<std::string> answers;
    for (int i = 0; i < 4; ++i) answers.push_back(next_answer());
    EXPECT_EQ(answers, (std::vector<std::string>{"null", broken_pipe, "null", broken_pipe}));
}

}  // namespace
}  // namespace corvane::engine
