/*
 * Connects the load and save commands to the preferences file. A save checks its argument
 * completely before the file is touched and answers null on success.
 */
#include "main/preferences_commands.hpp"

#include "command/command_args.hpp"
#include "main/preferences.hpp"

namespace corvane::desktop {

Result<command::Json> preferences_load_command(command::Host&, const command::Invocation&) {
    auto preferences = load_preferences();
    if (!preferences) return preferences.failure();
    return preferences_to_json(*preferences);
}

Result<command::Json> preferences_save_command(command::Host&, const command::Invocation& call) {
    auto argument = command::required_arg(call, "preferences");
    if (!argument) return argument.failure();
    auto preferences = preferences_from_json(**argument);
    // A refused record becomes an invalid-argument failure that carries the command's name;
    // failures of the file itself are passed on unchanged.
    if (!preferences) return command::invalid_args("preferences", call.command, preferences.error());
    auto saved = save_preferences(*preferences);
    if (!saved) return saved.failure();
    return command::Json(nullptr);
}

}  // namespace corvane::desktop
