#include "platform/secret_service.hpp"

namespace corvane::platform {

namespace {

// The Windows build has no secret store yet: every secret is kept for the session only.
class NoSecretStore final : public SecretBackend {
public:
    Result<void> store(std::string_view, std::string_view) override { return unavailable(); }
    Result<std::optional<std::string>> lookup(std::string_view) override { return unavailable(); }
    Result<void> clear(std::string_view) override { return unavailable(); }

private:
    static Failure unavailable() { return fail("this system has no secret store"); }
};

}  // namespace

SecretBackend& system_secrets() {
    static NoSecretStore store;
    return store;
}

}  // namespace corvane::platform
