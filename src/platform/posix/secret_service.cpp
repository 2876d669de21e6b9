/*
 * Stores, looks up and clears named secrets through libsecret's blocking calls. Each operation
 * copies its arguments into null-terminated strings and creates a Deadline, whose thread cancels
 * the call if it runs past the limit. A GError from the call goes to service_failure, which frees
 * it and turns it into a Failure. The calling thread is blocked meanwhile, for up to about the
 * limit.
 */
#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/secret_service.hpp"

namespace corvane::platform {

namespace {

const SecretSchema* agent_secret_schema() {
    static const SecretSchema schema = {
        "ai.corvane.desktop.AgentVariable",
        SECRET_SCHEMA_NONE,
        {{"variable", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

// A Secret Service that cannot answer without a prompt (a keyring that must first be created
// or unlocked, with no prompter to ask) may never answer: every call gives up after this long.
constexpr auto SECRET_CALL_LIMIT = std::chrono::seconds(10);

// Cancels its call when the limit passes; ends its watch as soon as the call is over.
class Deadline {
public:
    Deadline()
        : cancellable_(g_cancellable_new()), watch_([this] {
              std::unique_lock lock(mutex_);
              // The predicate is tested before sleeping too, so a call that ends before this
              // thread first waits is not missed, and a spurious wake-up does not cancel.
              if (!over_.wait_for(lock, SECRET_CALL_LIMIT, [this] { return done_; }))
                  g_cancellable_cancel(cancellable_);
          }) {}
    ~Deadline() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        over_.notify_one();
        // The watch thread may still be using cancellable_, so it is joined before the reference
        // is dropped.
        watch_.join();
        g_object_unref(cancellable_);
    }
    GCancellable* cancellable() const { return cancellable_; }

private:
    GCancellable* cancellable_;
    std::mutex mutex_;
    std::condition_variable over_;
    bool done_ = false;
    // Declared last, so that the mutex, the condition and done_ are initialised before the thread
    // that uses them starts.
    std::thread watch_;
};

// Takes ownership of `raw`, which may be null: a call can report failure without setting an error.
// Null and a passed deadline both give the general text.
Failure service_failure(GError* raw) {
    std::unique_ptr<GError, ErrorFree> error(raw);
    if (!error || !error->message || g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return fail("the secret store did not answer");
    }
    return fail(error->message);
}

class LibsecretStore final : public SecretBackend {
public:
    Result<void> store(std::string_view name, std::string_view value) override {
        const std::string key(name), text(value), label = "Corvane Desktop: " + key;
        GError* error = nullptr;
        Deadline deadline;
        gboolean stored =
            secret_password_store_sync(agent_secret_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(),
                                       deadline.cancellable(), &error, "variable", key.c_str(), nullptr);
        if (!stored || error) return service_failure(error);
        return {};
    }

    Result<std::optional<std::string>> lookup(std::string_view name) override {
        const std::string key(name);
        GError* error = nullptr;
        Deadline deadline;
        gchar* found = secret_password_lookup_sync(agent_secret_schema(), deadline.cancellable(), &error, "variable",
                                                   key.c_str(), nullptr);
        if (error) return service_failure(error);
        // Null without an error means that no such secret exists, which is a success with an empty
        // optional.
        if (!found) return std::optional<std::string>();
        std::optional<std::string> value(found);
        // The string now holds its own copy; libsecret's buffer needs its own free function, which
        // also wipes it.
        secret_password_free(found);
        return value;
    }

    Result<void> clear(std::string_view name) override {
        const std::string key(name);
        GError* error = nullptr;
        Deadline deadline;
        secret_password_clear_sync(agent_secret_schema(), deadline.cancellable(), &error, "variable", key.c_str(),
                                   nullptr);
        // The call also returns false when nothing matched, so only the error counts, and clearing
        // an absent name succeeds.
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
