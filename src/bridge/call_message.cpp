#include "bridge/call_message.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/fast_json.hpp"

namespace corvane::bridge {

namespace {

using command::Json;

Json string_value(std::string_view text) {
    if (text.size() < PADDED_STRING_BYTES) return Json(std::string(text));
    std::string owned;
    owned.reserve(text.size() + platform::JSON_READ_PADDING);
    owned.assign(text);
    return Json(std::move(owned));
}

// The same value types as nlohmann's own parser gives: non-negative integers unsigned,
// negative ones signed, the rest doubles. Recursion is bounded by MAX_CALL_NESTING.
Json to_json(simdjson::dom::element element) {
    using Type = simdjson::dom::element_type;
    switch (element.type()) {
        case Type::OBJECT: {
            simdjson::dom::object fields;
            if (element.get(fields) != simdjson::SUCCESS) break;
            Json object = Json::object();
            // A repeated key keeps its first place and its last value, as nlohmann's parser does.
            for (auto field : fields) object[std::string(field.key)] = to_json(field.value);
            return object;
        }
        case Type::ARRAY: {
            simdjson::dom::array items;
            if (element.get(items) != simdjson::SUCCESS) break;
            Json array = Json::array();
            for (auto item : items) array.push_back(to_json(item));
            return array;
        }
        case Type::STRING: return string_value(element.get_string().value_unsafe());
        case Type::INT64: {
            const std::int64_t value = element.get_int64().value_unsafe();
            if (value >= 0) return Json(static_cast<std::uint64_t>(value));
            return Json(value);
        }
        case Type::UINT64: return Json(element.get_uint64().value_unsafe());
        case Type::DOUBLE: return Json(element.get_double().value_unsafe());
        case Type::BOOL: return Json(element.get_bool().value_unsafe());
        case Type::NULL_VALUE: return Json(nullptr);
    }
    return Json(nullptr);
}

// Whether `element` holds at most `budget` members and elements in all, the budget spent as
// they are counted. Recursion is bounded by MAX_CALL_NESTING.
bool fits_value_budget(simdjson::dom::element element, std::size_t& budget) {
    using Type = simdjson::dom::element_type;
    if (element.type() == Type::OBJECT) {
        for (auto field : simdjson::dom::object(element.get_object().value_unsafe())) {
            if (budget == 0) return false;
            --budget;
            if (!fits_value_budget(field.value, budget)) return false;
        }
    } else if (element.type() == Type::ARRAY) {
        for (auto item : simdjson::dom::array(element.get_array().value_unsafe())) {
            if (budget == 0) return false;
            --budget;
            if (!fits_value_budget(item, budget)) return false;
        }
    }
    return true;
}

// The same count for what only nlohmann's parser reads, as events: no value is built.
class ValueCounter final : public nlohmann::json_sax<Json> {
public:
    bool null() override { return counted(); }
    bool boolean(bool) override { return counted(); }
    bool number_integer(number_integer_t) override { return counted(); }
    bool number_unsigned(number_unsigned_t) override { return counted(); }
    bool number_float(number_float_t, const string_t&) override { return counted(); }
    bool string(string_t&) override { return counted(); }
    bool binary(binary_t&) override { return counted(); }
    bool start_object(std::size_t) override { return counted() && opened(false); }
    bool key(string_t&) override { return spend(); }
    bool end_object() override { return closed(); }
    bool start_array(std::size_t) override { return counted() && opened(true); }
    bool end_array() override { return closed(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
    bool too_wide() const { return too_wide_; }

private:
    // A value counts as an element inside an array; members are counted at their keys.
    bool counted() { return in_array_.empty() || !in_array_.back() || spend(); }
    bool spend() {
        if (budget_ == 0) {
            too_wide_ = true;
            return false;
        }
        --budget_;
        return true;
    }
    bool opened(bool array) {
        in_array_.push_back(array);
        return true;
    }
    bool closed() {
        if (!in_array_.empty()) in_array_.pop_back();
        return true;
    }
    std::vector<bool> in_array_;
    std::size_t budget_ = MAX_CALL_VALUES;
    bool too_wide_ = false;
};

Result<CallMessage> from_json(Json message) {
    if (!message.is_object()) return fail(std::string(INVALID_CALL_TEXT));
    auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string()) return fail(std::string(INVALID_CALL_TEXT));
    CallMessage call;
    call.command = std::move(cmd->get_ref<std::string&>());
    auto args = message.find("args");
    call.args = args == message.end() ? Json::object() : std::move(*args);
    return call;
}

// What the fast parser refuses but nlohmann's parser takes (integers beyond 64 bits, a
// leading byte-order mark) is read as before, after the nesting test.
Result<CallMessage> read_slowly(std::string_view text) {
    if (platform::nesting_bracket_end(text, MAX_CALL_NESTING) != std::string_view::npos) {
        return fail(std::string(CALL_TOO_DEEP_TEXT));
    }
    ValueCounter counter;
    (void)Json::sax_parse(text.begin(), text.end(), &counter, nlohmann::detail::input_format_t::json, false);
    if (counter.too_wide()) return fail(std::string(CALL_TOO_WIDE_TEXT));
    Json message = Json::parse(text.begin(), text.end(), nullptr, false);
    if (message.is_discarded()) return fail(std::string(INVALID_CALL_TEXT));
    return from_json(std::move(message));
}

}  // namespace

Result<CallMessage> read_call_message(std::string_view text) {
    if (text.size() > MAX_CALL_BYTES) return fail(std::string(CALL_TOO_LARGE_TEXT));
    return platform::with_fast_json(
        text, 0, MAX_CALL_NESTING - 1,
        [&](simdjson::simdjson_result<simdjson::dom::element> parsed) -> Result<CallMessage> {
            // Depth included: the fast parser counts a level more for a container that holds
            // a value, so the exact limit is the slow reader's nesting test.
            if (parsed.error()) return read_slowly(text);
            simdjson::dom::element root = parsed.value_unsafe();
            if (!root.is_object()) return fail(std::string(INVALID_CALL_TEXT));
            if (std::size_t budget = MAX_CALL_VALUES; !fits_value_budget(root, budget)) {
                return fail(std::string(CALL_TOO_WIDE_TEXT));
            }
            // The last of repeated keys counts, as in nlohmann's parser.
            std::optional<simdjson::dom::element> cmd, args;
            simdjson::dom::object fields;
            if (root.get(fields) != simdjson::SUCCESS) return fail(std::string(INVALID_CALL_TEXT));
            for (auto field : fields) {
                if (field.key == "cmd") cmd = field.value;
                else if (field.key == "args") args = field.value;
            }
            if (!cmd || !cmd->is_string()) return fail(std::string(INVALID_CALL_TEXT));
            CallMessage call;
            call.command = std::string(cmd->get_string().value_unsafe());
            call.args = args ? to_json(*args) : Json::object();
            return call;
        });
}

Result<CallMessage> read_call_with_text(std::string_view message) {
    if (message.size() > MAX_CALL_BYTES) return fail(std::string(CALL_TOO_LARGE_TEXT));
    // ASCII only, whatever the locale says a letter is.
    const auto is_word = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    const auto key_end = message.find('\n');
    const auto key = message.substr(0, key_end);
    if (key_end == std::string_view::npos || key.empty() || !std::all_of(key.begin(), key.end(), is_word)) {
        return fail(std::string(INVALID_CALL_TEXT));
    }
    const auto body = message.substr(key_end + 1);
    const auto header_end = body.find('\n');
    if (header_end == std::string_view::npos) return fail(std::string(INVALID_CALL_TEXT));
    auto call = read_call_message(body.substr(0, header_end));
    if (!call) return call;
    if (!call->args.is_object() || call->args.contains(key)) return fail(std::string(INVALID_CALL_TEXT));
    const auto text = body.substr(header_end + 1);
    if (!simdjson::validate_utf8(text.data(), text.size())) return fail(std::string(TEXT_NOT_UTF8_TEXT));
    call->args[std::string(key)] = string_value(text);
    return call;
}

}  // namespace corvane::bridge
