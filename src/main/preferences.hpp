// The desktop preferences: the record, its strict reader, its exact pretty
// form and the file `preferences.json` in the configuration folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "command/command.hpp"
#include "common/result.hpp"
#include "platform/environment.hpp"
#include "preferences/preferences_record.hpp"

namespace corvane::desktop {

inline constexpr std::string_view PREFERENCES_FILE_NAME = "preferences.json";
// The file holds two paths and a flag: anything past this size is not a preferences file,
// and is not read further.
inline constexpr std::size_t MAX_PREFERENCES_BYTES = 1 << 20;
// Every failure of the file names it: "{prefix}{file}: {reason}".
inline constexpr std::string_view PREFERENCES_READ_PREFIX = "Cannot read desktop preferences: ";
inline constexpr std::string_view PREFERENCES_SAVE_PREFIX = "Cannot save desktop preferences: ";
inline constexpr std::string_view PREFERENCES_TOO_LARGE_TEXT = "the file is larger than 1 MiB.";
// A file that could not be read as preferences is kept under this name beside the new one.
inline constexpr std::string_view UNREADABLE_SUFFIX = ".unreadable";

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

// Reads one preferences file: all absent when it does not exist; otherwise a failure is
// "Cannot read desktop preferences: {file}: {reason}", the reason the system's error text,
// the size limit or the reader's message.
Result<Preferences> load_preferences_file(const std::filesystem::path& file);
// Replaces `folder`/preferences.json (the folder must exist) atomically and never through
// a link: a link there is replaced, its target untouched. What stood there and could not
// be read as preferences (a file that is no record, too large, unreadable, a link to one
// or a link loop) is first kept as preferences.json.unreadable. Failures:
// "Cannot save desktop preferences: {file}: {reason}".
Result<void> save_preferences_file(const std::filesystem::path& folder, const Preferences& preferences);

// The same on the configuration folder of `env` ("unknown path: …" when it cannot be
// resolved); a save first creates the folder (platform::create_app_folder).
Result<Preferences> load_preferences(const platform::Environment& env);
Result<void> save_preferences(const Preferences& preferences, const platform::Environment& env);
// On the process environment: what the commands, the close policy and discovery use.
Result<Preferences> load_preferences();
Result<void> save_preferences(const Preferences& preferences);

}  // namespace corvane::desktop
