// An agent's terminal sign-in: the chosen agent's command with the method's arguments and
// variables, run in the user's terminal emulator so that the user can answer it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "agent/agent_choice.hpp"
#include "common/result.hpp"
#include "platform/environment.hpp"

namespace corvane::agent {

// The command line that runs `argv` in a terminal: x-terminal-emulator (the system's
// choice) first, then the desktops' own terminals, each with the flag after which a program
// and its arguments follow. Fails with a text that shows what to run by hand.
Result<std::vector<std::string>> terminal_command_line(const std::vector<std::string>& argv,
                                                       const std::optional<std::string>& path_variable);

// Starts the sign-in: the agent's command, its arguments, then `extra_args`; its environment
// with `extra_env` over it. The terminal's tree ends at the latest with the client; a second
// sign-in ends the first.
Result<void> start_terminal_sign_in(const AgentChoice& choice, const std::vector<std::string>& extra_args,
                                    const std::map<std::string, std::string>& extra_env,
                                    platform::Environment environment);

}  // namespace corvane::agent
