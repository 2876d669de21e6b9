#include "common/fast_json.hpp"
#include "common/strict_json.hpp"
#include "common/strict_json_parts.hpp"

namespace corvane::platform {

bool fast_json_parser_present() { return true; }

bool fast_json_accepts(std::string_view text, std::size_t readable) {
    // The parser refuses a byte-order mark too; the prefix test keeps that verdict ours.
    if (text.starts_with("\xEF\xBB\xBF")) return false;
    return with_fast_json(
        text, readable, MAX_JSON_NESTING - 1,
        [](const simdjson::simdjson_result<simdjson::dom::element>& parsed) { return !parsed.error(); });
}

}  // namespace corvane::platform
