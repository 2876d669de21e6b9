// The desktop's secret store (the Secret Service over D-Bus on Linux), for values keyed by
// one name each. Calls block until the service answers; run them off the main thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace corvane::platform {

class SecretBackend {
public:
    virtual ~SecretBackend() = default;
    // Stores `value` under `name` in the default collection, replacing an earlier value.
    virtual Result<void> store(std::string_view name, std::string_view value) = 0;
    // The value stored under `name`, or nothing when there is none.
    virtual Result<std::optional<std::string>> lookup(std::string_view name) = 0;
    virtual Result<void> clear(std::string_view name) = 0;
};

// The system's store: libsecret on Linux; on Windows none, so every call fails.
SecretBackend& system_secrets();

}  // namespace corvane::platform
