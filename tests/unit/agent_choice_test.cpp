/*
 * Checks how an agent's record is read from JSON, refused and written back, and how its secret
 * values are kept apart from it. Reading splits the input in two: the choice, where a secret
 * variable has an empty value and a flag, and the list of secret values. Such a list is what
 * AgentSecrets takes; it passes values to a store and holds on to those the store refuses. A store
 * in memory that can be switched off plays both cases.
 */
#include <gtest/gtest.h>

#include "agent/agent_choice.hpp"
#include "agent/agent_secrets.hpp"

namespace corvane::agent {
namespace {

using command::Json;

TEST(AgentChoiceTest, ReadsTheRecordAndKeepsSecretValuesOutOfIt) {
    // The four variables cover the ways to be secret: PLAIN is not, GEMINI_API_KEY and my_token
    // are by the end of their names, in either case of letters, and PASSWORD only by its flag.
    auto read = read_agent_choice(Json::parse(R"({
        "kind": "command", "name": "Gemini CLI", "command": "gemini", "args": ["--acp", "a b"],
        "env": [{"name": "PLAIN", "value": "x"}, {"name": "GEMINI_API_KEY", "value": "k1"},
                {"name": "PASSWORD", "value": "p1", "secret": true}, {"name": "my_token"}]})"));
    ASSERT_TRUE(read) << read.error();
    EXPECT_FALSE(read->choice.corvane);
    EXPECT_EQ(read->choice.args, (std::vector<std::string>{"--acp", "a b"}));
    EXPECT_EQ(
        read->choice.env,
        (std::vector<AgentVariable>{
            {"PLAIN", "x", false}, {"GEMINI_API_KEY", "", true}, {"PASSWORD", "", true}, {"my_token", "", true}}));
    // my_token is marked secret above but came without a value, so it has no entry here.
    EXPECT_EQ(read->secret_values,
              (std::vector<AgentVariable>{{"GEMINI_API_KEY", "k1", true}, {"PASSWORD", "p1", true}}));
    // What is written never holds a secret's value, and reads back as the same record.
    auto written = agent_choice_json(read->choice);
    EXPECT_EQ(written.dump().find("k1"), std::string::npos);
    // The round trip can be equal because the choice had lost its secret values before it was
    // written, while the secret flags are kept.
    EXPECT_EQ(read_agent_choice(written)->choice, read->choice);
}

TEST(AgentChoiceTest, RefusesWhatIsNoAgent) {
    // Each input is well-formed JSON, as Json::parse would throw otherwise, so the refusal comes
    // from read_agent_choice. A command of blanks alone counts as missing.
    struct Case {
        const char* json;
        const char* text;
    } cases[] = {
        {R"([])", "the agent must be a JSON object"},
        {R"({"name": "x"})", "the agent has no `kind`"},
        {R"({"kind": "shell"})", "`kind` must be \"corvane\" or \"command\""},
        {R"({"kind": "command", "command": "  "})", "Give the agent’s command."},
        {R"({"kind": "corvane", "extra": 1})", "unknown field `extra` in the agent"},
        {R"({"kind": "command", "command": 5})", "`command` must be a text"},
        {R"({"kind": "command", "command": "a\u0000b"})", "`command` holds a NUL character"},
        {R"({"kind": "command", "command": "a", "args": "--acp"})", "`args` must be a list of texts"},
        {R"({"kind": "corvane", "env": [{"name": "1X"}]})", "“1X” is not an environment variable name"},
        {R"({"kind": "corvane", "env": [{"name": "A=B"}]})", "“A=B” is not an environment variable name"},
        {R"({"kind": "corvane", "env": [{"name": "A"}, {"name": "A"}]})", "the variable A is given twice"},
        {R"({"kind": "corvane", "env": [{"name": "A", "secret": "yes"}]})", "`secret` must be true or false"},
    };
    for (const auto& c : cases) {
        auto read = read_agent_choice(Json::parse(c.json));
        ASSERT_FALSE(read) << c.json;
        EXPECT_EQ(read.error(), c.text) << c.json;
    }
    // One argument over the limit in a record that is otherwise valid, so the number of arguments
    // is the only ground for refusal.
    Json many = {{"kind", "command"}, {"command", "a"}, {"args", std::vector<std::string>(MAX_AGENT_ARGS + 1, "x")}};
    EXPECT_EQ(read_agent_choice(many).error(), "an agent takes at most 64 arguments");
}

TEST(AgentChoiceTest, SecretNamesEndInKeyTokenOrSecret) {
    for (const char* name : {"API_KEY", "GH_TOKEN", "client_secret", "KEY"}) EXPECT_TRUE(is_secret_name(name)) << name;
    // These contain the words without ending in them, or are empty; a search anywhere in the name
    // would wrongly take KEYS and TOKENIZER.
    for (const char* name : {"KEYS", "TOKENIZER", "PATH", ""}) EXPECT_FALSE(is_secret_name(name)) << name;
}

// A store that takes what it is given, or (down) refuses everything as a desktop without one.
class MemoryStore final : public platform::SecretBackend {
public:
    // While set, each call fails but values is left alone, so clearing it brings the earlier
    // entries back.
    bool down = false;
    // std::less<> lets find() take a string_view without building a string first.
    std::map<std::string, std::string, std::less<>> values;

    Result<void> store(std::string_view name, std::string_view value) override {
        if (down) return fail("no secret service");
        values[std::string(name)] = value;
        return {};
    }
    Result<std::optional<std::string>> lookup(std::string_view name) override {
        if (down) return fail("no secret service");
        auto found = values.find(name);
        // A name that is not there is a success without a value; failure is kept for a store that
        // cannot be asked.
        return found == values.end() ? std::optional<std::string>() : std::optional<std::string>(found->second);
    }
    Result<void> clear(std::string_view name) override {
        if (down) return fail("no secret service");
        // Erasing a name that is not there does nothing, so clearing it succeeds as well.
        values.erase(std::string(name));
        return {};
    }
};

TEST(AgentSecretsTest, KeepsForTheSessionWhatTheStoreRefuses) {
    MemoryStore store;
    AgentSecrets secrets(store);
    EXPECT_TRUE(secrets.store({{"A_KEY", "stored", true}}).session_only.empty());
    EXPECT_EQ(store.values["A_KEY"], "stored");

    store.down = true;
    auto kept = secrets.store({{"B_TOKEN", "session", true}});
    EXPECT_EQ(kept.session_only, std::vector<std::string>{"B_TOKEN"});
    EXPECT_EQ(kept.reason, "no secret service");
    EXPECT_EQ(secrets.lookup("B_TOKEN"), "session");
    // A_KEY went into the store and was not also kept for the session, so it cannot be found while
    // the store is down; the lookup answers nothing instead of an error.
    EXPECT_EQ(secrets.lookup("A_KEY"), std::nullopt);

    store.down = false;
    EXPECT_EQ(secrets.lookup("A_KEY"), "stored");
    // The two names lie in different places, B_TOKEN in the session's memory and A_KEY in the
    // store, and forget() has to reach both.
    secrets.forget("B_TOKEN");
    secrets.forget("A_KEY");
    EXPECT_EQ(secrets.lookup("B_TOKEN"), std::nullopt);
    EXPECT_TRUE(store.values.empty());
}

}  // namespace
}  // namespace corvane::agent
