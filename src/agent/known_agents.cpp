/*
 * Matches a fixed table of agents against the folders of PATH and returns copies of the entries
 * whose program is there.
 */
#include "agent/known_agents.hpp"

#include "platform/process_spawn.hpp"

namespace corvane::agent {

const std::vector<KnownAgent>& known_agents() {
    // The views point at string literals, which last as long as the program.
    static const std::vector<KnownAgent> table{
        {"gemini", "Gemini CLI", "gemini", {"--acp"}},
        {"qwen", "Qwen Code", "qwen", {"--acp"}},
        {"opencode", "OpenCode", "opencode", {"acp"}},
        {"claude", "Claude Code (ACP adapter)", "claude-code-acp", {}},
        {"codex", "Codex (ACP adapter)", "codex-acp", {}},
        {"copilot", "GitHub Copilot CLI", "copilot", {"--acp"}},
        {"goose", "Goose", "goose", {"acp"}},
    };
    return table;
}

std::vector<FoundAgent> find_known_agents(const std::optional<std::string>& path_variable) {
    std::vector<FoundAgent> found;
    // An unset PATH gives an empty list, not a failure.
    if (!path_variable) return found;
    for (const auto& agent : known_agents()) {
        auto program = platform::resolve_program(std::string(agent.program), true, path_variable);
        // A result without a slash is a bare name, not a location, and FoundAgent promises a full
        // path.
        if (!program || program->find('/') == std::string::npos) continue;
        FoundAgent entry{std::string(agent.id), std::string(agent.name), *program, {}};
        for (auto arg : agent.args) entry.args.emplace_back(arg);
        found.push_back(std::move(entry));
    }
    return found;
}

}  // namespace corvane::agent
