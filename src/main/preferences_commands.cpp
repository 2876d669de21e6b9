#include "main/preferences_commands.hpp"

#include "main/command_args.hpp"
#include "main/preferences.hpp"

namespace corvane::host {

Result<shell::Json> preferences_load_command(Host&, const shell::Invocation&) {
    auto preferences = load_preferences();
    if (!preferences) return preferences.failure();
    return preferences_to_json(*preferences);
}

Result<shell::Json> preferences_save_command(Host&, const shell::Invocation& call) {
    auto argument = required_arg(call, "preferences");
    if (!argument) return argument.failure();
    auto preferences = preferences_from_json(**argument);
    if (!preferences) return invalid_args("preferences", call.command, preferences.error());
    auto saved = save_preferences(*preferences);
    if (!saved) return saved.failure();
    return shell::Json(nullptr);
}

}  // namespace corvane::host
