// What runs for the chosen agent: its program, arguments and environment, built from the
// saved choice and the secret store. No shell is involved: arguments are passed as given.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "agent/agent_choice.hpp"
#include "agent/agent_secrets.hpp"
#include "common/result.hpp"
#include "platform/environment.hpp"

namespace corvane::agent {

// The saved choice in the configuration folder of `env`.
Result<AgentChoice> current_agent_choice(const platform::Environment& env);

// `base` with each plain variable of the choice set, and each secret whose value the keeper
// has; a secret without a value is left as `base` has it.
platform::Environment agent_environment(const AgentChoice& choice, platform::Environment base, AgentSecrets& secrets);

// How the pages and failure texts name a command agent: its name, else its command.
std::string agent_label(const AgentChoice& choice);

}  // namespace corvane::agent
