/*
 * Runs short shell scripts as the engine and compares the events that reach the page with what the
 * scripts printed. The fixture tests set a script, start the engine on a channel and wait for its
 * exit event, since the list of events is complete only then. They cover line splitting, UTF-8
 * decoding, the independence of the two output pipes and the relay's behaviour while the page
 * takes no messages. One test needs no engine: it compares the event writer with the general JSON
 * serializer.
 */
#include <filesystem>
#include <thread>

#include "engine/engine_event.hpp"
#include "support/engine_host_fixture.hpp"

namespace corvane::engine {
namespace {

using testing::Event;

// The helpers build expected events for engine "1", the id of the first engine a test starts. A
// test that starts more must rewrite the ids it receives before comparing.
class OutputRelayTest : public testing::EngineHostFixture {
protected:
    static Event out(std::string data) { return {"1", "stdout", std::move(data)}; }
    static Event err(std::string data) { return {"1", "stderr", std::move(data)}; }
    static Event exit() { return {"1", "exit", std::string(ENGINE_DISCONNECTED_TEXT)}; }
};

TEST_F(OutputRelayTest, EventsAreCompactWithKeysInOrder) {
    engine_script("printf 'a\"b\\n'");
    ASSERT_TRUE(start().ok);
    events_until_exit();
    // Compares the raw message texts, because parsed events would hide a change in key order or
    // spacing.
    EXPECT_EQ(channel()->messages(),
              (std::vector<std::string>{
                  R"({"engineId":"1","kind":"stdout","data":"a\"b"})",
                  R"({"engineId":"1","kind":"exit","data":"The engine disconnected. Refresh to reconnect your chat."})",
              }));
}

TEST(EngineEventJson, EscapesEveryByteWhereverItStands) {
    // Each byte that needs an escape, at every place of a line longer than a word, and once
    // more at its end: the scan goes on after an escape, within a word and in the tail.
    std::vector<std::string> specials = {"\"", "\\", "\x7f", "\xC3\xA9", "/"};
    // The count of one keeps the zero byte as a one-byte string; built from a C string it would be
    // empty.
    for (int c = 0; c < 0x20; ++c) specials.push_back(std::string(1, char(c)));
    for (const auto& special : specials) {
        // Filler totals 18 bytes, so 3 gives three a's, the special, fifteen b's and the special
        // again; at 18 the two specials stand side by side.
        for (std::size_t at = 0; at <= 18; ++at) {
            std::string data = std::string(at, 'a') + special + std::string(18 - at, 'b') + special;
            const std::string json = engine_event_json({"7", "stdout", data});
            EXPECT_EQ(json, command::Json({{"engineId", "7"}, {"kind", "stdout"}, {"data", data}}).dump()) << at;
        }
    }
}

// A carriage return is stripped before decoding: the bytes a, E2, 82, CR, LF must give an
// incomplete sequence from index 1, not an invalid one. A decoding failure on stdout becomes one
// stderr event, and later lines such as "never" are dropped.
TEST_F(OutputRelayTest, LineEndsAndDecoding) {
    const std::string long_line(10'000, 'x');
    struct Case {
        const char* name;
        std::string script;
        std::vector<Event> events;
    } cases[] = {
        {"lone line feed", "printf '\\n'", {out(""), exit()}},
        {"carriage return and line feed", "printf '\\r\\n'", {out(""), exit()}},
        {"one carriage return stripped, inner ones kept", "printf 'a\\rb\\r\\n'", {out("a\rb"), exit()}},
        {"only one carriage return stripped", "printf 'a\\r\\r\\n'", {out("a\r"), exit()}},
        {"last line without line feed keeps its carriage return",
         "printf 'one\\nlast\\r'",
         {out("one"), out("last\r"), exit()}},
        {"line over the read buffer", "head -c 10000 /dev/zero | tr '\\0' x; printf '\\n'", {out(long_line), exit()}},
        {"multi-byte text", "printf 'caf\\303\\251 \\342\\202\\254\\n'", {out("caf\xC3\xA9 \xE2\x82\xAC"), exit()}},
        {"invalid byte stops stdout",
         "printf 'ok\\n\\377\\376\\nnever\\n'",
         {out("ok"), err("invalid utf-8 sequence of 1 bytes from index 0"), exit()}},
        {"bad continuation",
         "printf 'ab\\342\\050x\\n'",
         {err("invalid utf-8 sequence of 1 bytes from index 2"), exit()}},
        {"encoded surrogate",
         "printf '\\355\\240\\200\\n'",
         {err("invalid utf-8 sequence of 1 bytes from index 0"), exit()}},
        {"four-byte sequence cut after three",
         "printf '\\360\\237\\230x\\n'",
         {err("invalid utf-8 sequence of 3 bytes from index 0"), exit()}},
        {"line ends inside a sequence",
         "printf 'a\\342\\202\\r\\n'",
         {err("incomplete utf-8 byte sequence from index 1"), exit()}},
        {"stream ends inside a sequence",
         "printf 'a\\342'",
         {err("incomplete utf-8 byte sequence from index 1"), exit()}},
    };
    // Each case starts another engine on a fresh channel of the same host, so events of earlier
    // cases cannot mix in.
    std::uint64_t channel_id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine_script(c.script);
        auto launch = start(++channel_id);
        ASSERT_TRUE(launch.ok) << launch.error;
        auto id = launch.value["engineId"].get<std::string>();
        auto events = events_until_exit(channel_id);
        for (auto& event : events) {
            EXPECT_EQ(event.engine_id, id);
            // The real id was checked just above; "1" makes the event comparable with the helpers'
            // events.
            event.engine_id = "1";
        }
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(OutputRelayTest, StderrDecodingFailureEndsOnlyStderr) {
    engine_script("printf 'warn\\r\\n\\377\\nlost\\n' >&2; printf 'still\\n'");
    ASSERT_TRUE(start().ok);
    events_until("stderr");
    std::vector<Event> from_stdout, from_stderr;
    // The order between the two pipes is not fixed, so each is compared alone. The exit event
    // lands with stdout.
    for (const auto& event : events_until_exit()) (event.kind == "stderr" ? from_stderr : from_stdout).push_back(event);
    EXPECT_EQ(from_stdout, (std::vector<Event>{out("still"), exit()}));
    EXPECT_EQ(from_stderr, (std::vector<Event>{err("warn")}));
}

TEST_F(OutputRelayTest, PipesAreNotReadWhileThePageLagsBehind) {
    // 1 MiB of output, far more than a pipe holds: the engine can finish its writes only
    // when the relay reads them.
    const std::string marker = temp / "written";
    // awk prints 1024 lines of 1023 characters and a line feed, 1,048,576 bytes. The marker is
    // touched only after awk has ended, so its presence shows that all output was taken from the
    // pipe.
    engine_script(
        "awk 'BEGIN { s = sprintf(\"%1023s\", \"\"); gsub(/ /, \"x\", s); for (i = 0; i < 1024; i++) print s }'; "
        "touch '" +
        marker + "'");
    // Must come before the start, or early lines could reach the page before the hold.
    channel()->hold();
    ASSERT_TRUE(start().ok);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(channel()->messages().empty());
    EXPECT_FALSE(std::filesystem::exists(marker));

    channel()->release();
    auto events = events_until_exit();
    EXPECT_TRUE(std::filesystem::exists(marker));
    // 1024 lines and the exit event: nothing was lost while the channel was held.
    ASSERT_EQ(events.size(), 1025u);
    for (std::size_t i = 0; i < 1024; ++i) EXPECT_EQ(events[i], out(std::string(1023, 'x'))) << i;
    EXPECT_EQ(events.back(), exit());
}

}  // namespace
}  // namespace corvane::engine
