/*
 * Turns a page's message into a command name and its arguments. Both entry points test the size
 * first. The fast parser then gets the text, and what it leaves undecided goes through three
 * passes here: a nesting scan, a count that builds nothing, and the parse that builds the values.
 * The form with a separate text argument cuts off its key and its text, and gives the JSON between
 * them to the plain reader.
 */
#include "bridge/call_message.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "bridge/call_message_parts.hpp"
#include "common/json_nesting.hpp"

namespace corvane::bridge {

Json string_value(std::string_view text) {
    if (text.size() < PADDED_STRING_BYTES) return Json(std::string(text));
    std::string owned;
    // Reserving before assigning leaves the spare bytes in the capacity, and the move below hands
    // that same buffer to the Json; a copy could be allocated without them.
    owned.reserve(text.size() + platform::JSON_READ_PADDING);
    owned.assign(text);
    return Json(std::move(owned));
}

namespace {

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
    // A container is counted in its parent before it is pushed: `{"args":[1,{}]}` spends three,
    // for the key, the 1 and the empty object, and nothing for the message itself.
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
    // 1024 values pass and the next one sets the flag. Returning false stops the parse there; the
    // flag tells this stop from a syntax error, which leaves it unset.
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
    // Arguments of any type pass here, null included; read_call_with_text makes its own test for
    // an object.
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
    // Syntax errors surface here: with exceptions off, the parse gives a discarded value instead
    // of throwing.
    Json message = Json::parse(text.begin(), text.end(), nullptr, false);
    if (message.is_discarded()) return fail(std::string(INVALID_CALL_TEXT));
    return from_json(std::move(message));
}

}  // namespace

Result<CallMessage> read_call_message(std::string_view text) {
    if (text.size() > MAX_CALL_BYTES) return fail(std::string(CALL_TOO_LARGE_TEXT));
    // Only an empty optional means undecided; a refusal by the fast parser is a result too, and is
    // returned without a second read.
    if (auto read = read_call_fast(text)) return std::move(*read);
    return read_slowly(text);
}

Result<CallMessage> read_call_with_text(std::string_view message) {
    if (message.size() > MAX_CALL_BYTES) return fail(std::string(CALL_TOO_LARGE_TEXT));
    // ASCII only, whatever the locale says a letter is.
    const auto is_word = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    const auto key_end = message.find('\n');
    const auto key = message.substr(0, key_end);
    if (key_end == std::string_view::npos || key.empty() || !std::ranges::all_of(key, is_word)) {
        return fail(std::string(INVALID_CALL_TEXT));
    }
    const auto body = message.substr(key_end + 1);
    const auto header_end = body.find('\n');
    if (header_end == std::string_view::npos) return fail(std::string(INVALID_CALL_TEXT));
    auto call = read_call_message(body.substr(0, header_end));
    if (!call) return call;
    if (!call->args.is_object() || call->args.contains(key)) return fail(std::string(INVALID_CALL_TEXT));
    // Only the first two line feeds split the message, so the text may be empty or hold line feeds
    // of its own.
    const auto text = body.substr(header_end + 1);
    // The text never passes through the JSON parser, so its encoding is tested separately before
    // it joins the arguments.
    if (!is_utf8(text)) return fail(std::string(TEXT_NOT_UTF8_TEXT));
    call->args[std::string(key)] = string_value(text);
    return call;
}

}  // namespace corvane::bridge
