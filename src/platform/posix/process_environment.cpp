/*
 * Copies the process's environment into an Environment; entries without an equals sign are
 * skipped.
 */
#include "platform/environment.hpp"

extern char** environ;

namespace corvane::platform {

Environment Environment::from_process() {
    Environment env;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        // The first equals sign splits: A=b=c gives A the value b=c.
        auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        env.vars_.try_emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return env;
}

}  // namespace corvane::platform
