/*
 * Joins the saved choice with the environment and the secret keeper to give what an agent is run
 * with.
 */
#include "agent/agent_launch.hpp"

#include "platform/app_folders.hpp"

namespace corvane::agent {

Result<AgentChoice> current_agent_choice(const platform::Environment& env) {
    auto folder = platform::config_folder(env);
    // Without a configuration folder nothing can have been saved, so the default choice, the
    // engine, stands.
    if (!folder) return AgentChoice{};
    return load_agent_choice(*folder);
}

platform::Environment agent_environment(const AgentChoice& choice, platform::Environment base, AgentSecrets& secrets) {
    for (const auto& variable : choice.env) {
        // A plain variable with an empty value is still set, and so replaces what `base` had.
        if (!variable.secret) {
            base.set(variable.name, variable.value);
        } else if (auto value = secrets.lookup(variable.name)) {
            base.set(variable.name, std::move(*value));
        }
    }
    return base;
}

std::string agent_label(const AgentChoice& choice) {
    // A name of just spaces and tabs counts as none, but one with other characters is returned
    // untrimmed.
    if (choice.name.find_first_not_of(" \t") != std::string::npos) return choice.name;
    return choice.command;
}

}  // namespace corvane::agent
