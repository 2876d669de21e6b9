/*
 * Checks that engine_start runs the agent command the user has saved, and how it reports a choice
 * that cannot be read or run. A choice is split in two on its way in: the record goes to
 * agent.json in the config folder, the secret values go to a separate store, and the start brings
 * both together in the new process. The choice therefore has to be saved before the start. The
 * tests share the fixture's temporary folder and environment, which keep them off the real
 * configuration.
 */
#include <fstream>

#include "agent/agent_choice.hpp"
#include "agent/agent_secrets.hpp"
#include "engine/engine_commands.hpp"
#include "support/engine_host_fixture.hpp"

namespace corvane::engine {
namespace {

using testing::Event;

class AgentStartTest : public testing::EngineHostFixture {
protected:
    AgentStartTest() {
        environment.set("XDG_CONFIG_HOME", temp / "config");
        // No secret store reachable: secrets are kept for the session.
        environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + temp / "no-bus");
    }
    // The folder must be the one under XDG_CONFIG_HOME that the start reads. A failed ASSERT
    // leaves just this helper, so the test that called it goes on.
    void choose(const Json& record) {
        auto read = agent::read_agent_choice(record);
        ASSERT_TRUE(read) << read.error();
        ASSERT_TRUE(agent::save_agent_choice(temp / "config/ai.corvane.desktop", read->choice));
        agent::agent_secrets().store(read->secret_values);
    }
};

TEST_F(AgentStartTest, RunsTheChosenCommandWithItsArgumentsAndEnvironment) {
    // Also a Corvane engine in the project: the choice, not discovery, decides what runs.
    engine_script("echo corvane; exec cat >/dev/null");
    // printf repeats its format for each value, so the output is the argument count, the arguments
    // and the two variables, each followed by a bar. cat then keeps the agent running.
    std::string agent = temp.script(
        "bin/some-agent", R"(printf '%s|' "$#" "$@" "$PLAIN" "$AGENT_TEST_TOKEN"; echo; exec cat >/dev/null)");
    // The bare name some-agent is found through temp/bin; the system folders stay on the path
    // because the script itself needs cat.
    environment.set("PATH", temp / "bin" + ":/usr/bin:/bin");
    choose({{"kind", "command"},
            {"command", "some-agent"},
            {"args", {"--acp", "two words", "$HOME;rm"}},
            {"env", {{{"name", "PLAIN"}, {"value", "p"}}, {{"name", "AGENT_TEST_TOKEN"}, {"value", "t0ken"}}}}});

    auto launch = start();
    ASSERT_TRUE(launch.ok) << launch.error;
    EXPECT_EQ(launch.value["executable"], agent);
    // No shell between: every argument arrives as one word, as written.
    EXPECT_EQ(events_until("stdout").front(), (Event{"1", "stdout", "3|--acp|two words|$HOME;rm|p|t0ken|"}));
    // The secret's value is nowhere in the saved record.
    std::ifstream file(temp / "config/ai.corvane.desktop/agent.json");
    std::string saved((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(saved.find("t0ken"), std::string::npos);
    // The variable's name stays in the record, while its value reached the process by way of the
    // secret store.
    EXPECT_NE(saved.find("AGENT_TEST_TOKEN"), std::string::npos);
}

// Two different failures: a name found nowhere on the path, and an executable file that the system
// cannot run. The first message uses the choice's name; the second choice has none, so its command
// stands in.
TEST_F(AgentStartTest, ACommandThatCannotRunSaysWhich) {
    choose({{"kind", "command"}, {"name", "My Agent"}, {"command", "no-such-agent-here"}});
    EXPECT_EQ(start().error,
              "Could not start My Agent: no-such-agent-here was not found. Check the agent’s command in Settings.");
    std::string text = temp.write("not-a-program", "plain text", 0755);
    choose({{"kind", "command"}, {"command", text}});
    EXPECT_EQ(start().error, "Could not start " + text + ": Exec format error (os error 8)");
}

TEST_F(AgentStartTest, AnUnreadableChoiceIsReported) {
    // Written directly, because choose() would already fail on a record without a command.
    temp.write("config/ai.corvane.desktop/agent.json", "{\"kind\": \"command\"}");
    EXPECT_EQ(start().error, "Cannot read the agent choice: Give the agent’s command.");
}

// The save must fail at the link and leave its target as it was: following the link would
// overwrite a file outside the config folder.
TEST_F(AgentStartTest, TheChoiceIsNeverWrittenThroughALink) {
    std::string target = temp.write("elsewhere.json", "keep");
    std::filesystem::create_directories(temp / "config/ai.corvane.desktop");
    std::filesystem::create_symlink(target, temp / "config/ai.corvane.desktop/agent.json");
    auto saved = agent::save_agent_choice(temp / "config/ai.corvane.desktop", agent::AgentChoice{});
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().find("is a link"), std::string::npos);
    std::ifstream file(target);
    std::string kept((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(kept, "keep");
}

}  // namespace
}  // namespace corvane::engine
