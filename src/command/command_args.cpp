/*
 * Turns entries of a call's JSON argument object into typed values, or into a failure that names
 * the key and the command. The typed readers first look the key up through required_arg or
 * optional_arg, then check the JSON type, and only then extract the value. Nothing is converted
 * between types, so the text "true" is no boolean. Failures found here or by the page's channel
 * reader are all worded by invalid_args.
 */
#include "command/command_args.hpp"

namespace corvane::command {

Failure invalid_args(std::string_view key, std::string_view command, std::string_view reader_text) {
    std::string text = "invalid args `";
    text.append(key).append("` for command `").append(command).append("`: ").append(reader_text);
    return fail(std::move(text));
}

// Scalars are shown as JSON text, so the string yes read as a boolean gives: invalid type: string
// `"yes"`, expected a boolean.
std::string type_mismatch(const Json& value, std::string_view expected) {
    std::string kind;
    std::string shown;
    switch (value.type()) {
        case Json::value_t::null: kind = "null"; break;
        case Json::value_t::boolean:
            kind = "boolean";
            shown = value.dump();
            break;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            kind = "integer";
            shown = value.dump();
            break;
        case Json::value_t::number_float:
            kind = "floating point";
            shown = value.dump();
            break;
        case Json::value_t::string:
            kind = "string";
            shown = value.dump();
            break;
        // Arrays and objects leave `shown` empty, which keeps their contents, however large, out
        // of the answer.
        case Json::value_t::array: kind = "sequence"; break;
        case Json::value_t::object: kind = "map"; break;
        default: kind = "value"; break;
    }
    std::string text = "invalid type: " + kind;
    if (!shown.empty()) text += " `" + shown + "`";
    text += ", expected ";
    text.append(expected);
    return text;
}

// The pointer leads into call.args, so it holds only while that entry stays in place. A JSON null
// counts as present here and fails later, in the reader's type check.
Result<const Json*> required_arg(const Invocation& call, std::string_view key) {
    if (call.args.is_object()) {
        auto it = call.args.find(key);
        if (it != call.args.end()) return &*it;
    }
    std::string text = "command ";
    text.append(call.command).append(" missing required key ").append(key);
    return invalid_args(key, call.command, text);
}

const Json* optional_arg(const Invocation& call, std::string_view key) {
    if (!call.args.is_object()) return nullptr;
    auto it = call.args.find(key);
    if (it == call.args.end() || it->is_null()) return nullptr;
    return &*it;
}

Result<std::string> read_text(const Invocation& call, std::string_view key) {
    auto value = required_arg(call, key);
    if (!value) return value.failure();
    if (!(*value)->is_string()) return invalid_args(key, call.command, type_mismatch(**value, "a string"));
    return (*value)->get<std::string>();
}

// The type check comes before the move, so a failed call leaves the arguments untouched. After
// success the key remains, but its string is moved from: read each key this way once.
Result<std::string> take_text(Invocation& call, std::string_view key) {
    auto value = required_arg(call, key);
    if (!value) return value.failure();
    if (!(*value)->is_string()) return invalid_args(key, call.command, type_mismatch(**value, "a string"));
    // Looked up again because required_arg gives only a const pointer, which cannot be moved from.
    return std::move(call.args.find(key)->get_ref<std::string&>());
}

Result<std::optional<std::string>> read_optional_text(const Invocation& call, std::string_view key) {
    const Json* value = optional_arg(call, key);
    // Absence is a success holding an empty optional; only a present value of another type fails.
    if (!value) return std::optional<std::string>{};
    if (!value->is_string()) return invalid_args(key, call.command, type_mismatch(*value, "a string"));
    return std::optional<std::string>{value->get<std::string>()};
}

Result<bool> read_bool(const Invocation& call, std::string_view key) {
    auto value = required_arg(call, key);
    if (!value) return value.failure();
    if (!(*value)->is_boolean()) return invalid_args(key, call.command, type_mismatch(**value, "a boolean"));
    return (*value)->get<bool>();
}

Result<std::shared_ptr<Channel>> read_channel(const Invocation& call, std::string_view key) {
    auto value = required_arg(call, key);
    if (!value) return value.failure();
    // Checked after the key, so a missing argument is reported first even when the call has no
    // page.
    if (!call.page) return invalid_args(key, call.command, "no page to deliver to");
    auto channel = call.page->channel(**value);
    if (!channel) return invalid_args(key, call.command, channel.error());
    return channel;
}

}  // namespace corvane::command
