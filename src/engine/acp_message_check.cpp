#include "engine/acp_message_check.hpp"

#include <nlohmann/json.hpp>

namespace corvane::engine {

namespace {

using Json = nlohmann::json;

// Accepts every value and counts nesting; refusing at MAX_ACP_NESTING stops the parse.
class NestingCheck final : public nlohmann::json_sax<Json> {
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
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool enter() { return ++depth_ < MAX_ACP_NESTING; }
    bool leave() {
        --depth_;
        return true;
    }
    std::size_t depth_ = 0;
};

}  // namespace

Result<void> check_acp_message(std::string_view message) {
    if (message.size() > MAX_ACP_MESSAGE_BYTES || message.find('\n') != std::string_view::npos) {
        return fail(std::string(INVALID_ACP_MESSAGE_TEXT));
    }
    // nlohmann skips a leading byte-order mark without a word; a strict reader refuses it.
    if (message.starts_with("\xEF\xBB\xBF")) return fail(std::string(INVALID_ACP_JSON_TEXT));
    // Its lexer also takes a NUL byte for the end of the input, so "{}\0junk" would pass.
    // A raw NUL is valid nowhere in JSON text.
    if (message.find('\0') != std::string_view::npos) return fail(std::string(INVALID_ACP_JSON_TEXT));
    NestingCheck check;
    bool ok = false;
    try {
        ok = Json::sax_parse(message.begin(), message.end(), &check, Json::input_format_t::json, true);
    } catch (const Json::exception&) {
        ok = false;
    }
    if (!ok) return fail(std::string(INVALID_ACP_JSON_TEXT));
    return {};
}

}  // namespace corvane::engine
