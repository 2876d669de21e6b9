// The field rules of the `Preferences` record, shared by its two readers (JSON text and
// an already parsed value), and the texts they refuse with.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "main/preferences.hpp"

namespace corvane::desktop::preference_fields {

inline constexpr std::size_t FIELD_COUNT = 3;
// In record order: the order of the JSON keys on output and of the array form's elements.
inline constexpr std::array<std::string_view, FIELD_COUNT> KEYS{"executable", "cwd", "closeToTray"};

// The field's position for a key (case-sensitive), or nothing for another name.
std::optional<std::size_t> field_index(std::string_view key);

// Stores `value` (null, or a string for the first two fields, a boolean for the third)
// into the field; a value of another type gives the reader's type-mismatch text.
std::optional<std::string> set_field(Preferences& preferences, std::size_t field, const command::Json& value);

// "unknown field `{key}`, expected one of `executable`, `cwd`, `closeToTray`"
std::string unknown_field_text(std::string_view key);
// "duplicate field `{key}`"
std::string duplicate_field_text(std::size_t field);
// "invalid length {n}, expected struct Preferences with 3 elements"
std::string length_text(std::size_t length);
// For a value that is neither an object nor an array: "invalid type: ..., expected struct Preferences"
std::string not_a_record_text(const command::Json& value);

}  // namespace corvane::desktop::preference_fields
