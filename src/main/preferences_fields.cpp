/*
 * Maps keys to field positions, stores typed values by position and words the refusals. Readers
 * call field_index first for an object, or count elements for an array, and pass the position on
 * to set_field.
 */
#include "main/preferences_fields.hpp"

#include "command/command_args.hpp"

namespace corvane::desktop::preference_fields {

std::optional<std::size_t> field_index(std::string_view key) {
    for (std::size_t i = 0; i < FIELD_COUNT; ++i) {
        if (KEYS[i] == key) return i;
    }
    return std::nullopt;
}

// An empty result means success. On a type mismatch the field keeps its former value, and null
// clears it.
std::optional<std::string> set_field(Preferences& preferences, std::size_t field, const command::Json& value) {
    if (field == 2) {
        if (value.is_null()) preferences.close_to_tray.reset();
        else if (value.is_boolean()) preferences.close_to_tray = value.get<bool>();
        else return command::type_mismatch(value, "a boolean");
        return std::nullopt;
    }
    // Any position other than 0 and 2 lands in cwd, so callers must pass a position below
    // FIELD_COUNT.
    auto& text = field == 0 ? preferences.executable : preferences.cwd;
    if (value.is_null()) text.reset();
    else if (value.is_string()) text = value.get<std::string>();
    else return command::type_mismatch(value, "a string");
    return std::nullopt;
}

std::string unknown_field_text(std::string_view key) {
    std::string text = "unknown field `";
    text.append(key).append("`, expected one of ");
    for (std::size_t i = 0; i < FIELD_COUNT; ++i) {
        if (i) text += ", ";
        text.append("`").append(KEYS[i]).append("`");
    }
    return text;
}

// The position indexes KEYS unchecked, so it must come from field_index or stay below 3.
std::string duplicate_field_text(std::size_t field) {
    std::string text = "duplicate field `";
    text.append(KEYS[field]).append("`");
    return text;
}

std::string length_text(std::size_t length) {
    return "invalid length " + std::to_string(length) + ", expected struct Preferences with 3 elements";
}

std::string not_a_record_text(const command::Json& value) {
    return command::type_mismatch(value, "struct Preferences");
}

}  // namespace corvane::desktop::preference_fields
