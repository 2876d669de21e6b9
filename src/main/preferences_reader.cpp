// The strict text reader of `Preferences` (parse_preferences). A small reader of its own,
// because nlohmann's parser skips a byte-order mark, keeps the last of duplicate keys and
// gives its SAX handlers no positions. It never descends into a nested value: a member or
// element that is an object or array is refused at its first byte.
#include <cstdint>

#include "common/utf8.hpp"
#include "main/preferences.hpp"
#include "main/preferences_fields.hpp"

namespace corvane::desktop {

namespace {

namespace fields = preference_fields;
using command::Json;

// The place and text of a failure. The position is a byte offset into the input; at_end selects
// the other column rule used by failure().
struct ReadError {
    std::string message;
    std::size_t at;
    bool at_end;
};

// Reads the input in one forward pass with a shared cursor, pos_. The read methods return false
// once they have recorded an error, and callers must then stop at once, so that the first error is
// the one reported. read() turns the recorded error into text with its line and column. White
// space is skipped by the callers, so a value method starts right at its value's first byte. Use
// one Reader for one read: the cursor is not reset.
class Reader {
public:
    explicit Reader(std::string_view input) : in_(input) {}

    Result<Preferences> read() {
        // Tested before white space is skipped, since otherwise the mark would be reported as an
        // unexpected value.
        if (in_.starts_with("\xEF\xBB\xBF")) return error("unexpected byte-order mark", 0);
        skip_white();
        if (at_end()) return error_at_end("EOF while parsing a value");
        Preferences record;
        bool ok;
        if (in_[pos_] == '{') ok = read_object(record);
        else if (in_[pos_] == '[') ok = read_array(record);
        else ok = refuse_scalar();
        if (!ok) return failure();
        skip_white();
        // After an empty object, a space and an x, the cursor is at offset 3, which is reported as
        // column 4.
        if (!at_end()) return error("trailing characters", pos_);
        return record;
    }

private:
    // --- errors ---------------------------------------------------------------
    bool set_error(std::string message, std::size_t at, bool end = false) {
        // Returning false lets a read method record the error and leave in one statement.
        error_ = ReadError{std::move(message), at, end};
        return false;
    }
    bool set_error_at_end(std::string message) { return set_error(std::move(message), in_.size(), true); }
    Failure error(std::string message, std::size_t at) {
        set_error(std::move(message), at);
        return failure();
    }
    Failure error_at_end(std::string message) {
        set_error_at_end(std::move(message));
        return failure();
    }
    // "{message} at line {L} column {C}": lines and columns count from 1, columns in bytes;
    // at the end of the input the column is that of the last byte (0 on an empty line).
    Failure failure() const {
        std::size_t line = 1;
        std::size_t line_start = 0;
        for (std::size_t i = 0; i < error_.at && i < in_.size(); ++i) {
            if (in_[i] == '\n') {
                ++line;
                line_start = i + 1;
            }
        }
        std::size_t column = error_.at - line_start + (error_.at_end ? 0 : 1);
        return fail(error_.message + " at line " + std::to_string(line) + " column " + std::to_string(column));
    }

    // --- lexing ---------------------------------------------------------------
    bool at_end() const { return pos_ >= in_.size(); }
    // Has no bounds check: callers must have ruled out at_end() first.
    char peek() const { return in_[pos_]; }
    void skip_white() {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++pos_;
    }

    // The cursor moves only after the whole word matches, and a mismatch is reported at the first
    // differing byte. What follows the word is left to the caller.
    bool read_literal(std::string_view word, command::Json value, command::Json& out) {
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (pos_ + i >= in_.size()) return set_error_at_end("EOF while parsing a value");
            if (in_[pos_ + i] != word[i]) return set_error("expected ident", pos_ + i);
        }
        pos_ += word.size();
        out = std::move(value);
        return true;
    }

    // Needs at least one digit. It advances the caller's index instead of pos_, so a number is
    // consumed only once it is complete.
    bool read_digits(std::size_t& i) {
        if (i >= in_.size()) return set_error_at_end("EOF while parsing a value");
        if (in_[i] < '0' || in_[i] > '9') return set_error("invalid number", i);
        while (i < in_.size() && in_[i] >= '0' && in_[i] <= '9') ++i;
        return true;
    }

    // Checks the JSON number grammar by hand to give exact error positions. No field accepts a
    // number, so the value serves the type-mismatch text.
    bool read_number(command::Json& out) {
        std::size_t start = pos_;
        std::size_t i = pos_;
        if (in_[i] == '-') ++i;
        if (i >= in_.size()) return set_error_at_end("EOF while parsing a value");
        // A leading zero stands alone: for 012 the scan stops after the 0 and the number read is
        // 0.
        if (in_[i] == '0') ++i;
        else if (!read_digits(i)) return false;
        if (i < in_.size() && in_[i] == '.') {
            ++i;
            if (!read_digits(i)) return false;
        }
        if (i < in_.size() && (in_[i] == 'e' || in_[i] == 'E')) {
            ++i;
            if (i < in_.size() && (in_[i] == '+' || in_[i] == '-')) ++i;
            if (!read_digits(i)) return false;
        }
        // With exceptions off, nlohmann returns a discarded value on failure. The grammar has been
        // checked by now, so a failure here is taken as a range error, as for 1e999.
        command::Json value = command::Json::parse(in_.substr(start, i - start), nullptr, false);
        if (value.is_discarded()) return set_error("number out of range", start);
        pos_ = i;
        out = std::move(value);
        return true;
    }

    // Builds the code digit by digit: 00e9 gives 0, 0, 14 and then 14 * 16 + 9 = 233. The cursor
    // ends after the fourth digit, or stays on the byte that is no hex digit.
    bool read_hex4(std::uint32_t& code) {
        code = 0;
        for (int k = 0; k < 4; ++k) {
            if (at_end()) return set_error_at_end("EOF while parsing a string");
            char c = peek();
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0) return set_error("invalid escape", pos_);
            code = code * 16 + static_cast<std::uint32_t>(digit);
            ++pos_;
        }
        return true;
    }

    // Called with the cursor just past the u. Surrogate errors point at escape_start, the
    // backslash of the first escape, even when the second one is at fault.
    bool read_unicode_escape(std::string& out, std::size_t escape_start) {
        std::uint32_t code;
        if (!read_hex4(code)) return false;
        // A trailing surrogate has no meaning without a leading one before it, and a valid pair
        // consumes its trailing half below, so one met here stands alone.
        if (code >= 0xDC00 && code <= 0xDFFF) return set_error("lone trailing surrogate in hex escape", escape_start);
        if (code >= 0xD800 && code <= 0xDBFF) {
            // Input that ends here also counts as a lone surrogate, not as an unfinished string.
            if (!in_.substr(pos_).starts_with("\\u")) {
                return set_error("lone leading surrogate in hex escape", escape_start);
            }
            pos_ += 2;
            std::uint32_t low;
            if (!read_hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return set_error("lone leading surrogate in hex escape", escape_start);
            // Each half carries 10 bits: for d83d and de00 this is 0x10000 + (0x3D << 10) + 0x200
            // = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        platform::append_utf8(out, code);
        return true;
    }

    // At the opening quote.
    bool read_string(std::string& out) {
        ++pos_;
        for (;;) {
            // Plain ASCII is appended as one run; quotes, backslashes, control characters and
            // bytes from 0x80 up end the run and are handled one by one below.
            std::size_t run = pos_;
            while (!at_end()) {
                auto c = static_cast<unsigned char>(peek());
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++pos_;
            }
            out.append(in_.substr(run, pos_ - run));
            if (at_end()) return set_error_at_end("EOF while parsing a string");
            auto c = static_cast<unsigned char>(peek());
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c < 0x20) return set_error("control character (\\u0000-\\u001F) found while parsing a string", pos_);
            if (c >= 0x80) {
                // A length of 0 means that no valid sequence starts here. A valid one is copied
                // whole, so the cursor never lands inside a character.
                std::size_t length = platform::utf8_sequence_length(in_, pos_);
                if (length == 0) return set_error("invalid UTF-8 in string", pos_);
                out.append(in_.substr(pos_, length));
                pos_ += length;
                continue;
            }
            // Kept because the cursor moves on while the escape is read, and surrogate errors must
            // point back at the backslash.
            std::size_t escape_start = pos_;
            ++pos_;
            if (at_end()) return set_error_at_end("EOF while parsing a string");
            char e = peek();
            ++pos_;
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u':
                    if (!read_unicode_escape(out, escape_start)) return false;
                    break;
                // The cursor is already past the escape letter, so one step back points at it.
                default: return set_error("invalid escape", pos_ - 1);
            }
        }
    }

    // One value where a field value stands. An object or array is not read: it yields an
    // empty one of its kind, for the type-mismatch text, and the position stays at it.
    bool read_value(command::Json& out) {
        if (at_end()) return set_error_at_end("EOF while parsing a value");
        switch (peek()) {
            case 'n': return read_literal("null", Json(nullptr), out);
            case 't': return read_literal("true", Json(true), out);
            case 'f': return read_literal("false", Json(false), out);
            case '"': {
                std::string text;
                if (!read_string(text)) return false;
                out = Json(std::move(text));
                return true;
            }
            // Leaving the cursor on the bracket works because set_field refuses objects and arrays
            // for each field, so no caller reads on from here. A field that accepted one would
            // need real parsing.
            case '{': out = command::Json::object(); return true;
            case '[': out = command::Json::array(); return true;
            default:
                if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return read_number(out);
                return set_error("expected value", pos_);
        }
    }

    // Syntax is checked before type: a malformed value gives its own error, a well-formed one of
    // the wrong type is reported at its first byte, saved in start before the cursor moves.
    bool read_field(Preferences& record, std::size_t field) {
        std::size_t start = pos_;
        command::Json value;
        if (!read_value(value)) return false;
        if (auto refusal = fields::set_field(record, field, value)) return set_error(std::move(*refusal), start);
        return true;
    }

    // --- the record -------------------------------------------------------------
    bool read_object(Preferences& record) {
        ++pos_;
        skip_white();
        // An empty object is a full record with each field absent.
        if (!at_end() && peek() == '}') {
            ++pos_;
            return true;
        }
        // Tracks the keys met so far; a field's own content could not tell, because an explicit
        // null looks the same as an absent key.
        std::array<bool, fields::FIELD_COUNT> seen{};
        for (;;) {
            if (at_end()) return set_error_at_end("EOF while parsing an object");
            if (peek() != '"') return set_error("key must be a string", pos_);
            std::size_t key_start = pos_;
            std::string key;
            if (!read_string(key)) return false;
            auto field = fields::field_index(key);
            if (!field) return set_error(fields::unknown_field_text(key), key_start);
            // Refused before the second value is read, so the error points at the repeated key
            // whatever follows it.
            if (seen[*field]) return set_error(fields::duplicate_field_text(*field), key_start);
            seen[*field] = true;
            skip_white();
            if (at_end()) return set_error_at_end("EOF while parsing an object");
            if (peek() != ':') return set_error("expected `:`", pos_);
            ++pos_;
            skip_white();
            if (!read_field(record, *field)) return false;
            skip_white();
            if (at_end()) return set_error_at_end("EOF while parsing an object");
            if (peek() == '}') {
                ++pos_;
                return true;
            }
            if (peek() != ',') return set_error("expected `,` or `}`", pos_);
            ++pos_;
            skip_white();
            // Without this test the closing brace would be reported as a key that is no string.
            // Input that ends after the comma is caught at the top of the loop.
            if (!at_end() && peek() == '}') return set_error("trailing comma", pos_);
        }
    }

    // The running count doubles as the field position, so elements fill the fields in the order of
    // KEYS.
    bool read_array(Preferences& record) {
        ++pos_;
        skip_white();
        std::size_t count = 0;
        if (!at_end() && peek() == ']') return set_error(fields::length_text(0), pos_);
        for (;;) {
            // Tested before the element is read, which keeps the position in range and puts the
            // error at the fourth element: four nulls joined by commas fail at column 17.
            if (count == fields::FIELD_COUNT) {
                return set_error("invalid length: more than 3 elements, expected struct Preferences with 3 elements",
                                 pos_);
            }
            if (!read_field(record, count)) return false;
            ++count;
            skip_white();
            if (at_end()) return set_error_at_end("EOF while parsing a list");
            if (peek() == ']') {
                // Two nulls in brackets give length 2, reported at the closing bracket, column 11.
                if (count < fields::FIELD_COUNT) return set_error(fields::length_text(count), pos_);
                ++pos_;
                return true;
            }
            if (peek() != ',') return set_error("expected `,` or `]`", pos_);
            ++pos_;
            skip_white();
            // Comes before the length test, so three nulls and a comma are refused for the comma,
            // not for a fourth element.
            if (!at_end() && peek() == ']') return set_error("trailing comma", pos_);
        }
    }

    // The whole input is one value that is no record: read it for the message.
    bool refuse_scalar() {
        // A well-formed scalar such as true is refused as no record at its first byte, while a
        // malformed one keeps the syntax error set by read_value.
        std::size_t start = pos_;
        command::Json value;
        if (!read_value(value)) return false;
        return set_error(fields::not_a_record_text(value), start);
    }

    // A view, not a copy: the text must outlive the Reader.
    std::string_view in_;
    std::size_t pos_ = 0;
    // Holds a meaningful value only after a read method has returned false.
    ReadError error_;
};

}  // namespace

// The Reader lives just for this call, and the record returned owns its strings, so the text may
// go away afterwards.
Result<Preferences> parse_preferences(std::string_view text) { return Reader(text).read(); }

}  // namespace corvane::desktop
