#include "common/strict_json.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "common/strict_json_parts.hpp"
#include "common/utf8.hpp"

namespace corvane::platform {

namespace {

using Json = nlohmann::json;

struct ParseStop {
    std::string what;
    std::size_t position = 0;  // bytes read when reading stopped, the offending one included
};

// The lexer's message without the token it quotes: a token can be megabytes long.
std::string describe(const nlohmann::detail::exception& error) {
    std::string text = error.what();
    if (error.id == 406) return "number out of range";
    auto column = text.find(", column ");
    auto start = column == std::string::npos ? std::string::npos : text.find(": ", column);
    text = start == std::string::npos ? text : text.substr(start + 2);
    auto quoted = text.find("; last read: ");
    if (quoted != std::string::npos) {
        auto expected = text.rfind("; expected ");
        std::string tail = expected != std::string::npos && expected > quoted ? text.substr(expected) : "";
        text = text.substr(0, quoted) + tail;
    }
    return text;
}

// Accepts every value and stops at the first error or at MAX_JSON_NESTING levels.
class StrictCheck final : public nlohmann::json_sax<Json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override {
        stop = ParseStop{describe(error), position};
        return false;
    }

    std::optional<ParseStop> stop;
    bool too_deep = false;

private:
    bool enter() {
        if (++depth_ < MAX_JSON_NESTING) return true;
        too_deep = true;
        return false;
    }
    bool leave() {
        --depth_;
        return true;
    }
    std::size_t depth_ = 0;
};

Failure located(std::string_view text, const std::string& what, std::size_t position) {
    std::size_t read = std::min(position, text.size());
    std::string_view before = text.substr(0, read);
    std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    auto last_break = before.rfind('\n');
    std::size_t column = last_break == std::string_view::npos ? read : read - last_break - 1;
    return fail(platform::utf8_lossy(what) + " at line " + std::to_string(line) + " column " + std::to_string(column));
}

}  // namespace

Result<void> check_json_by_positions(std::string_view text) {
    // The parser would skip a byte-order mark without a word.
    if (text.starts_with("\xEF\xBB\xBF")) return located(text, "expected a value", 1);
    // Its lexer also takes a NUL byte for the end of the input, so "{}\0junk" would pass;
    // a raw NUL is valid nowhere in JSON text.
    if (auto nul = text.find('\0'); nul != std::string_view::npos) {
        return located(text, "unexpected NUL byte", nul + 1);
    }
    StrictCheck check;
    bool ok = false;
    try {
        ok = Json::sax_parse(text.begin(), text.end(), &check, Json::input_format_t::json, true);
    } catch (const Json::exception& error) {
        return located(text, describe(error), text.size());
    }
    if (check.too_deep) {
        auto end = nesting_bracket_end(text, MAX_JSON_NESTING);
        return located(text, "nesting too deep", end == std::string_view::npos ? text.size() : end);
    }
    if (check.stop) return located(text, check.stop->what, check.stop->position);
    if (!ok) return located(text, "invalid JSON", text.size());
    return {};
}

Result<void> check_json_strictly(std::string_view text, std::size_t readable) {
    // The fast parser accepts only what the positional reader accepts; it refuses a little
    // more (integers beyond 64 bits, which that reader takes as doubles), so a refusal is
    // decided, and described, by the positional reader.
    if (fast_json_accepts(text, readable)) return {};
    return check_json_by_positions(text);
}

Result<Json> parse_json_strictly(std::string_view text) {
    if (auto checked = check_json_strictly(text); !checked) return checked.failure();
    return Json::parse(text.begin(), text.end());
}

}  // namespace corvane::platform
