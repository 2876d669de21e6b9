/*
 * Keeps secret values in the backend, and in a map of this process when the backend refuses them.
 * A name found in the map wins over the backend, so a successful store must clear it there. The
 * mutex guards the map alone and is not held during backend calls.
 */
#include "agent/agent_secrets.hpp"

namespace corvane::agent {

AgentSecrets::Kept AgentSecrets::store(const std::vector<AgentVariable>& values) {
    Kept kept;
    for (const auto& variable : values) {
        auto stored = backend_.store(variable.name, variable.value);
        std::lock_guard lock(mutex_);
        if (stored) {
            // An older session value would otherwise hide the one just stored, because lookup
            // reads the map first.
            session_.erase(variable.name);
            continue;
        }
        session_.insert_or_assign(variable.name, variable.value);
        kept.session_only.push_back(variable.name);
        // With several refusals, the first reason is the one reported.
        if (kept.reason.empty()) kept.reason = stored.error();
    }
    return kept;
}

std::optional<std::string> AgentSecrets::lookup(const std::string& name) {
    {
        std::lock_guard lock(mutex_);
        if (auto found = session_.find(name); found != session_.end()) return found->second;
    }
    auto stored = backend_.lookup(name);
    // The return type has no room for an error, so a failed lookup looks the same as no value.
    if (!stored) return std::nullopt;
    return *stored;
}

void AgentSecrets::forget(const std::string& name) {
    {
        std::lock_guard lock(mutex_);
        session_.erase(name);
    }
    (void)backend_.clear(name);
}

AgentSecrets& agent_secrets() {
    static AgentSecrets keeper(platform::system_secrets());
    return keeper;
}

}  // namespace corvane::agent
