/*
 * Converts the desktop preferences between the record, JSON and the file on disk. A load resolves
 * the configuration folder, reads the file within a size limit and hands the bytes to
 * parse_preferences; a missing file counts as an empty record. A save creates the folder, tries a
 * load to learn whether the present entry is readable, moves an unreadable one aside, and then
 * writes the new text atomically. No state is kept between calls, so each load sees the file as it
 * stands.
 */
#include "main/preferences.hpp"

#include "main/preferences_fields.hpp"
#include "platform/app_folders.hpp"
#include "platform/file_io.hpp"
#include "platform/file_kind.hpp"
#include "platform/file_move.hpp"

namespace corvane::desktop {

namespace fields = preference_fields;
using command::Json;

// Absent keys leave their fields absent, so an empty object is a valid record, while the array
// form must spell out all three elements, with null for an absent one.
Result<Preferences> preferences_from_json(const command::Json& value) {
    Preferences record;
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            auto field = fields::field_index(key);
            if (!field) return fail(fields::unknown_field_text(key));
            // The first refusal ends the read, and the partly filled record is dropped with it.
            if (auto refusal = fields::set_field(record, *field, member)) return fail(std::move(*refusal));
        }
        return record;
    }
    if (value.is_array()) {
        // Checked before the loop because indexing a const JSON array past its end is undefined
        // behaviour.
        if (value.size() != fields::FIELD_COUNT) return fail(fields::length_text(value.size()));
        for (std::size_t i = 0; i < fields::FIELD_COUNT; ++i) {
            if (auto refusal = fields::set_field(record, i, value[i])) return fail(std::move(*refusal));
        }
        return record;
    }
    return fail(fields::not_a_record_text(value));
}

namespace {

// A JSON string: quote and backslash escaped, control characters as JSON requires
// (short forms where JSON has them, else \u00XX), every other byte unchanged.
void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (char ch : text) {
        // Unsigned, because with a signed char the bytes from 0x80 up would be negative, pass the
        // test below 0x20 and index the hex table out of range.
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 0x0F];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

// An empty string is written as a pair of quotes and an absent value as null, so the two stay
// distinct when the file is read back.
void append_text_or_null(std::string& out, const std::optional<std::string>& value) {
    if (value) append_json_string(out, *value);
    else out += "null";
}

}  // namespace

std::string write_preferences(const Preferences& preferences) {
    std::string out = "{\n  \"executable\": ";
    append_text_or_null(out, preferences.executable);
    out += ",\n  \"cwd\": ";
    append_text_or_null(out, preferences.cwd);
    out += ",\n  \"closeToTray\": ";
    // The outer test asks whether the flag is set, the inner one for its value: a stored false
    // must not come out as null.
    out += preferences.close_to_tray ? (*preferences.close_to_tray ? "true" : "false") : "null";
    out += "\n}";
    return out;
}

command::Json preferences_to_json(const Preferences& preferences) {
    auto text = [](const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); };
    // nlohmann makes an object of this list because each element is a pair that starts with a
    // string.
    return command::Json{
        {"executable", text(preferences.executable)},
        {"cwd", text(preferences.cwd)},
        {"closeToTray", preferences.close_to_tray ? Json(*preferences.close_to_tray) : Json(nullptr)},
    };
}

namespace {

std::string file_failure(std::string_view prefix, const std::filesystem::path& file, std::string_view reason) {
    return std::string(prefix) + platform::path_to_utf8(file) + ": " + std::string(reason);
}

// Whatever stands at `file` and is no folder: a file, a link (also one that loops or
// dangles), a device.
bool holds_entry_besides_folder(const std::filesystem::path& file) {
    // symlink_status looks at the link itself, so a dangling link still counts as an entry. A
    // missing entry or a failed query gives false, and the save then moves nothing.
    std::error_code error;
    const auto status = std::filesystem::symlink_status(file, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}  // namespace

Result<Preferences> load_preferences_file(const std::filesystem::path& file) {
    auto bytes = platform::read_whole_file(file, MAX_PREFERENCES_BYTES);
    if (!bytes) return fail(file_failure(PREFERENCES_READ_PREFIX, file, bytes.error()));
    // The outer result is the read's success, the inner optional the file's existence: a missing
    // file is no failure.
    if (!*bytes) return Preferences{};
    // A file of exactly 1048576 bytes passes; a longer one is refused before any parsing.
    if ((*bytes)->size() > MAX_PREFERENCES_BYTES) {
        return fail(file_failure(PREFERENCES_READ_PREFIX, file, PREFERENCES_TOO_LARGE_TEXT));
    }
    auto record = parse_preferences(**bytes);
    if (!record) return fail(file_failure(PREFERENCES_READ_PREFIX, file, record.error()));
    return record;
}

Result<void> save_preferences_file(const std::filesystem::path& folder, const Preferences& preferences) {
    const auto file = folder / PREFERENCES_FILE_NAME;
    // The user may want back what the save would otherwise overwrite unseen. A folder of
    // that name is left alone: the save below then fails and names it.
    if (!load_preferences_file(file) && holds_entry_besides_folder(file)) {
        auto kept = folder / (std::string(PREFERENCES_FILE_NAME) + std::string(UNREADABLE_SUFFIX));
        // The move has to succeed before anything is written; if it fails, the save stops here and
        // the unreadable entry is not overwritten.
        if (auto moved = platform::move_entry(file, kept); !moved) {
            return fail(std::string(PREFERENCES_SAVE_PREFIX) + moved.error());
        }
    }
    auto written = platform::write_file_atomically(file, write_preferences(preferences));
    if (!written) return fail(file_failure(PREFERENCES_SAVE_PREFIX, file, written.error()));
    return {};
}

// A folder that cannot be resolved is reported with its own text, without the read prefix, since
// no file is known yet.
Result<Preferences> load_preferences(const platform::Environment& env) {
    auto folder = platform::config_folder(env);
    if (!folder) return folder.failure();
    return load_preferences_file(*folder / PREFERENCES_FILE_NAME);
}

Result<void> save_preferences(const Preferences& preferences, const platform::Environment& env) {
    auto folder = platform::config_folder(env);
    if (!folder) return folder.failure();
    // The folder must exist before save_preferences_file runs, as that function does not create
    // it.
    if (auto created = platform::create_app_folder(*folder, env); !created) {
        return fail(std::string(PREFERENCES_SAVE_PREFIX) + created.error());
    }
    return save_preferences_file(*folder, preferences);
}

Result<Preferences> load_preferences() { return load_preferences(platform::Environment::from_process()); }

Result<void> save_preferences(const Preferences& preferences) {
    return save_preferences(preferences, platform::Environment::from_process());
}

}  // namespace corvane::desktop
