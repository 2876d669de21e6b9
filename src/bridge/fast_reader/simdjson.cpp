// The call reader's fast path, over simdjson's DOM parser.
#include <optional>

#include "bridge/call_message_parts.hpp"
#include "common/fast_json.hpp"

namespace corvane::bridge {

namespace {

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

}  // namespace

std::optional<Result<CallMessage>> read_call_fast(std::string_view text) {
    return platform::with_fast_json(
        text, 0, MAX_CALL_NESTING - 1,
        [&](simdjson::simdjson_result<simdjson::dom::element> parsed) -> std::optional<Result<CallMessage>> {
            // Depth included: the fast parser counts a level more for a container that holds
            // a value, so the exact limit is the slow reader's nesting test.
            if (parsed.error()) return std::nullopt;  // the slow reader decides
            simdjson::dom::element root = parsed.value_unsafe();
            if (!root.is_object()) return Failure{std::string(INVALID_CALL_TEXT)};
            if (std::size_t budget = MAX_CALL_VALUES; !fits_value_budget(root, budget)) {
                return Failure{std::string(CALL_TOO_WIDE_TEXT)};
            }
            // The last of repeated keys counts, as in nlohmann's parser.
            std::optional<simdjson::dom::element> cmd, args;
            simdjson::dom::object fields;
            if (root.get(fields) != simdjson::SUCCESS) return Failure{std::string(INVALID_CALL_TEXT)};
            for (auto field : fields) {
                if (field.key == "cmd") cmd = field.value;
                else if (field.key == "args") args = field.value;
            }
            if (!cmd || !cmd->is_string()) return Failure{std::string(INVALID_CALL_TEXT)};
            CallMessage call;
            call.command = std::string(cmd->get_string().value_unsafe());
            call.args = args ? to_json(*args) : Json::object();
            return Result<CallMessage>(std::move(call));
        });
}

bool is_utf8(std::string_view text) { return simdjson::validate_utf8(text.data(), text.size()); }

}  // namespace corvane::bridge
