/*
 * Tests how engine_start picks and launches an engine, and what a start does to the one already
 * running. There is one slot: a start that gets past the project folder check ends the engine in
 * it, even if the new one then fails to launch. Ids are drawn for engines that did start. A write
 * to an id serves as the probe for which engine holds the slot, and each start's channel receives
 * the events of its own engine.
 */
#include <set>

#include "engine/engine_commands.hpp"
#include "engine/engine_event.hpp"
#include "support/engine_host_fixture.hpp"

namespace corvane::engine {
namespace {

using testing::Event;

// Reads its input to the end, so it runs until it is stopped.
constexpr const char* reading_engine = "exec cat >/dev/null";

class EngineStartTest : public testing::EngineHostFixture {};

// The folder is given through a link and a trailing "/.", and both must be resolved in the answer
// and in the engine's own working folder. The script prints its argument count, its first argument
// and pwd, so "1 acp" shows that nothing else was passed.
TEST_F(EngineStartTest, LaunchNamesIdExecutableAndCanonicalFolder) {
    std::string script = engine_script("echo \"$# $1 $(pwd)\"; exec cat >/dev/null");
    std::filesystem::create_directory_symlink(project(), temp / "via-link");

    auto launch = start(1, {{"cwd", temp / "via-link/."}});
    ASSERT_TRUE(launch.ok) << launch.error;
    EXPECT_EQ(launch.value, (Json{{"engineId", "1"}, {"executable", script}, {"cwd", canonical_project()}}));
    // One argument, "acp", in the canonical folder.
    auto events = events_until("stdout");
    EXPECT_EQ(events.front(), (Event{"1", "stdout", "1 acp " + canonical_project()}));
}

TEST_F(EngineStartTest, IdsCountUpOnlyForStartedEngines) {
    engine_script(reading_engine);
    EXPECT_EQ(start().value["engineId"], "1");

    // This start gets past the folder check and so ends engine 1, then finds no executable. It
    // draws no id, which is why the next engine is "2" and not "3".
    auto missing = start(2, {{"executable", temp / "nowhere/corvane"}});
    EXPECT_EQ(missing.error, ENGINE_NOT_FOUND_TEXT);
    // The failed start ended the running engine all the same.
    EXPECT_EQ(write("1", "{}").error, ENGINE_CLOSED_TEXT);

    EXPECT_EQ(start(3).value["engineId"], "2");
}

// The folder is checked before the running engine is touched, unlike the missing executable above,
// which costs the user the old engine. An empty folder fails like a missing one, and a path to a
// file gets its own text.
TEST_F(EngineStartTest, ProjectFolderFailuresLeaveTheRunningEngine) {
    engine_script(reading_engine);
    ASSERT_TRUE(start().ok);
    std::string file = temp.write("project/notes.txt", "not a folder");
    struct Case {
        std::string cwd;
        std::string text;
    } cases[] = {
        {temp / "missing", "Cannot open project: No such file or directory (os error 2)"},
        {"", "Cannot open project: No such file or directory (os error 2)"},
        {file, "Choose a project folder."},
    };
    for (const auto& c : cases) {
        auto answer = start(2, {{"cwd", c.cwd}});
        EXPECT_FALSE(answer.ok) << c.cwd;
        EXPECT_EQ(answer.error, c.text) << c.cwd;
        // Repeated after each case, so the message names the folder whose refusal ended the
        // engine.
        EXPECT_TRUE(is_ok(write("1", "{}"))) << "engine 1 should still run after " << c.cwd;
    }
}

// .venv is tried before venv. When both fail, the error has one line for each, in that order, with
// no line break at the end.
TEST_F(EngineStartTest, CandidatesThatCannotStartAreListedInOrder) {
    // Text files saved under the engine's name: they exist, but the system cannot run them.
    temp.write("project/.venv/bin/corvane", "not a program\n", 0755);
    temp.write("project/venv/bin/corvane", "not a program\n", 0755);
    const std::string folder = canonical_project();
    EXPECT_EQ(start().error, "Could not launch Corvane:\n" + folder +
                                 "/.venv/bin/corvane: Exec format error (os error 8)\n" + folder +
                                 "/venv/bin/corvane: Exec format error (os error 8)");

    // A failing first candidate followed by a working one: the second starts.
    temp.script("project/venv/bin/corvane", reading_engine);
    auto launch = start();
    ASSERT_TRUE(launch.ok) << launch.error;
    EXPECT_EQ(launch.value["executable"], canonical_project() + "/venv/bin/corvane");
    // Still "1": the start that failed on both candidates used up no id.
    EXPECT_EQ(launch.value["engineId"], "1");
}

TEST_F(EngineStartTest, ConcurrentStartsGetConsecutiveIdsAndOneEngineRemains) {
    engine_script(reading_engine);
    // Each call gets its own channel, so the exit of the replaced engine can be told from the
    // events of the one that remains.
    auto args = [&](std::uint64_t channel) {
        Json args = {{"cwd", project()}};
        args["events"]["__corvaneChannel"] = channel;
        return args;
    };
    auto a = testing::invoke(host, "engine_start", args(1), page);
    // Sent before the first is answered, so the two starts can overlap.
    auto b = testing::invoke(host, "engine_start", args(2), page);
    auto first = a.responder->wait();
    auto second = b.responder->wait();
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->ok && second->ok) << first->error << " / " << second->error;
    // Either call may draw "1", so the ids are compared as a set.
    std::set<std::string> ids{first->value["engineId"], second->value["engineId"]};
    EXPECT_EQ(ids, (std::set<std::string>{"1", "2"}));
    // The start that drew "1" was replaced: its channel saw its exit; "2" still takes writes.
    std::uint64_t replaced_channel = first->value["engineId"] == "1" ? 1 : 2;
    EXPECT_EQ(events_until_exit(replaced_channel).back(), (Event{"1", "exit", std::string(ENGINE_DISCONNECTED_TEXT)}));
    EXPECT_TRUE(is_ok(write("2", "{}")));
    EXPECT_EQ(write("1", "{}").error, ENGINE_CLOSED_TEXT);
}

}  // namespace
}  // namespace corvane::engine
