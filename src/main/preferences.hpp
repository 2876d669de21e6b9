// The desktop preferences: the record, its strict reader, its exact pretty
// form and the file `preferences.json` in the configuration folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.hpp"
#include "platform/result.hpp"
#include "command/command.hpp"

namespace corvane::host {

struct Preferences {
    std::optional<std::string> executable;  // the engine executable chosen by the user
    std::optional<std::string> cwd;         // the workspace folder
    std::optional<bool> close_to_tray;      // JSON key closeToTray; absent counts as true

    bool operator==(const Preferences&) const = default;
};

inline constexpr std::string_view PREFERENCES_FILE_NAME = "preferences.json";
// The file holds two paths and a flag: anything past this size is not a preferences file,
// and is not read further.
inline constexpr std::size_t MAX_PREFERENCES_BYTES = 1 << 20;
inline constexpr std::string_view PREFERENCES_TOO_LARGE_TEXT =
    "Cannot read desktop preferences: the file is larger than 1 MiB.";

// The strict record reader over JSON text (the file): one object with any of the three
// keys (each at most once) or an array of exactly three elements; JSON white space may
// surround it. No byte-order mark, nothing after the value. A failure's text is the
// reader's message, ending " at line {L} column {C}".
Result<Preferences> parse_preferences(std::string_view text);

// The same record rules over an already parsed value (the `preferences` argument of
// `preferences_save`); messages without a position.
Result<Preferences> preferences_from_json(const command::Json& value);

// The file's exact form: two-space indent, the three keys in order, null for an absent
// value, single line feeds, nothing after the closing brace, non-ASCII unchanged.
std::string write_preferences(const Preferences& preferences);

// The `preferences_load` result: an object with all three keys, an absent value as null.
command::Json preferences_to_json(const Preferences& preferences);

// Reads one preferences file: all absent when it does not exist; the system's error text
// when it cannot be read; "Cannot read desktop preferences: {}" when it is no valid record.
Result<Preferences> load_preferences_file(const std::filesystem::path& file);
// Creates `folder` (and its parents) and replaces `folder`/preferences.json atomically.
Result<void> save_preferences_file(const std::filesystem::path& folder, const Preferences& preferences);

// The same on the configuration folder of `env` ("unknown path" when it cannot be resolved).
Result<Preferences> load_preferences(const platform::Environment& env);
Result<void> save_preferences(const Preferences& preferences, const platform::Environment& env);
// On the process environment: what the commands, the close policy and discovery use.
Result<Preferences> load_preferences();
Result<void> save_preferences(const Preferences& preferences);

}  // namespace corvane::host
