// The values of an agent's secret variables: in the desktop's secret store when there is
// one, else in this process only, for the session. Never written anywhere else.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "agent/agent_choice.hpp"
#include "platform/secret_service.hpp"

namespace corvane::agent {

class AgentSecrets {
public:
    explicit AgentSecrets(platform::SecretBackend& backend) : backend_(backend) {}

    // Stores each value; those the store refuses are kept for the session. Answers the
    // names kept for the session only, and the store's reason.
    struct Kept {
        std::vector<std::string> session_only;
        std::string reason;
    };
    Kept store(const std::vector<AgentVariable>& values);

    // The value of `name`: this session's own first, then the store's; nothing when neither has one.
    std::optional<std::string> lookup(const std::string& name);

    // Forgets `name` here and in the store (a store that cannot be reached is left as it is).
    void forget(const std::string& name);

private:
    platform::SecretBackend& backend_;
    std::mutex mutex_;
    std::map<std::string, std::string> session_;
};

// The client's one keeper, over the system's store.
AgentSecrets& agent_secrets();

}  // namespace corvane::agent
