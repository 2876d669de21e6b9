// The agent the client runs: the Corvane engine (found by discovery) or another ACP agent
// given as a command, its arguments and its environment. Kept in `agent.json` beside the
// preferences; secret values never are (they live in the secret store, agent_secrets.hpp).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/command.hpp"
#include "common/result.hpp"

namespace corvane::agent {

struct AgentVariable {
    std::string name;
    std::string value;    // empty for a secret: its value is in the secret store
    bool secret = false;  // always true for a name that reads as a secret (is_secret_name)

    bool operator==(const AgentVariable&) const = default;
};

struct AgentChoice {
    bool corvane = true;  // JSON "kind": "corvane" or "command"
    std::string name;     // how the pages name the agent; may be empty
    std::string command;  // the program, a path or a name looked up on PATH
    std::vector<std::string> args;
    std::vector<AgentVariable> env;

    bool operator==(const AgentChoice&) const = default;
};

inline constexpr std::string_view AGENT_FILE_NAME = "agent.json";
inline constexpr std::size_t MAX_AGENT_FILE_BYTES = std::size_t{256} * 1024;
inline constexpr std::size_t MAX_AGENT_ARGS = 64;
inline constexpr std::size_t MAX_AGENT_VARIABLES = 64;
inline constexpr std::size_t MAX_AGENT_TEXT_BYTES = 8192;

// A name ending in KEY, TOKEN or SECRET (any letter case): its value is a secret whatever
// the page says.
bool is_secret_name(std::string_view name);

// A portable environment variable name: a letter or underscore, then letters, digits or underscores.
bool is_variable_name(std::string_view name);

// The record from JSON: {"kind", "name", "command", "args", "env": [{"name", "value", "secret"}]}.
// Every key but "kind" may be missing; unknown keys, wrong types, a text holding NUL, a
// command agent without a command, a bad or repeated variable name and the limits above are
// refused with a text that says which. A secret's value is read into `secret_values`
// (name, value) when given and never kept in the record.
struct ReadChoice {
    AgentChoice choice;
    std::vector<AgentVariable> secret_values;
};
Result<ReadChoice> read_agent_choice(const command::Json& value);

// The record as the file and `agent_load` give it: every key written, secrets without a value.
command::Json agent_choice_json(const AgentChoice& choice);

// `agent.json` in `folder`: the Corvane engine when the file does not exist.
Result<AgentChoice> load_agent_choice(const std::filesystem::path& folder);
// Writes `agent.json` in `folder` (created when missing) atomically; refuses to write through
// a link, so the record cannot be made to land in another file.
Result<void> save_agent_choice(const std::filesystem::path& folder, const AgentChoice& choice);

}  // namespace corvane::agent
