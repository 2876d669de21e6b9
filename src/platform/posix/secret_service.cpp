#include <libsecret/secret.h>

#include <memory>

#include "platform/secret_service.hpp"

namespace corvane::platform {

namespace {

const SecretSchema* agent_secret_schema() {
    static const SecretSchema schema = {
        "ai.corvane.desktop.AgentVariable",
        SECRET_SCHEMA_NONE,
        {{"variable", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

Failure service_failure(GError* raw) {
    std::unique_ptr<GError, ErrorFree> error(raw);
    return fail(error && error->message ? error->message : "the secret store did not answer");
}

class LibsecretStore final : public SecretBackend {
public:
    Result<void> store(std::string_view name, std::string_view value) override {
        const std::string key(name), text(value), label = "Corvane Desktop: " + key;
        GError* error = nullptr;
        gboolean stored = secret_password_store_sync(agent_secret_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                     text.c_str(), nullptr, &error, "variable", key.c_str(), nullptr);
        if (!stored || error) return service_failure(error);
        return {};
    }

    Result<std::optional<std::string>> lookup(std::string_view name) override {
        const std::string key(name);
        GError* error = nullptr;
        gchar* found = secret_password_lookup_sync(agent_secret_schema(), nullptr, &error, "variable", key.c_str(), nullptr);
        if (error) return service_failure(error);
        if (!found) return std::optional<std::string>();
        std::optional<std::string> value(found);
        secret_password_free(found);
        return value;
    }

    Result<void> clear(std::string_view name) override {
        const std::string key(name);
        GError* error = nullptr;
        secret_password_clear_sync(agent_secret_schema(), nullptr, &error, "variable", key.c_str(), nullptr);
        if (error) return service_failure(error);
        return {};
    }
};

}  // namespace

SecretBackend& system_secrets() {
    static LibsecretStore store;
    return store;
}

}  // namespace corvane::platform
