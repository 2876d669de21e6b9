/*
 * Checks, decodes and encodes UTF-8 one sequence at a time. The length check and the lossy
 * conversion share one scanner, which reports how far a sequence stays well-formed and whether it
 * is complete. Decoding does no checking of its own, so callers first get a nonzero length from
 * utf8_sequence_length and pass it on.
 */
#include "common/utf8.hpp"

namespace corvane::platform {

namespace {

unsigned char byte_at(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

struct LeadRule {
    std::size_t length;       // 0: not a lead byte
    unsigned char second_lo;  // the allowed range of the second byte
    unsigned char second_hi;
};

// Unicode's table of well-formed byte sequences (Table 3-7).
LeadRule lead_rule(unsigned char lead) {
    // C0 and C1 are left out because they could only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    // ED must be tested before the E1 to EF range that contains it, or encoded surrogates would
    // pass.
    if (lead == 0xED) return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// How many bytes from `at` belong to a (possibly cut short) well-formed prefix, and
// whether the sequence is complete.
std::size_t well_formed_prefix(std::string_view text, std::size_t at, bool& complete) {
    complete = false;
    unsigned char lead = byte_at(text, at);
    if (lead < 0x80) {
        complete = true;
        return 1;
    }
    LeadRule rule = lead_rule(lead);
    if (rule.length == 0) return 0;
    // Only the second byte has a lead-specific range. The count stops before the first bad byte,
    // so that byte can start a sequence of its own: E2 82 41 gives 2, incomplete.
    std::size_t i = 1;
    for (; i < rule.length && at + i < text.size(); ++i) {
        unsigned char next = byte_at(text, at + i);
        bool ok = i == 1 ? next >= rule.second_lo && next <= rule.second_hi : next >= 0x80 && next <= 0xBF;
        if (!ok) break;
    }
    complete = i == rule.length;
    return i;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
    bool complete;
    std::size_t length = well_formed_prefix(text, at, complete);
    return complete ? length : 0;
}

char32_t utf8_decode(std::string_view text, std::size_t at, std::size_t length) {
    unsigned char lead = byte_at(text, at);
    // The mask below would cut bit 6 from a one-byte code, turning 0x41 into 0x01.
    if (length == 1) return lead;
    // The shift leaves the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2 to 4. E2 82 AC
    // goes 0x2, 0x82, 0x20AC.
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (byte_at(text, at + i) & 0x3F);
    return code;
}

// The form depends on the size of the code alone, so the caller must pass a code point that UTF-8
// can encode. U+00E9 becomes C3 A9.
void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        bool complete;
        std::size_t length = well_formed_prefix(bytes, at, complete);
        if (complete) {
            out.append(bytes.substr(at, length));
            at += length;
        } else {
            out += "\xEF\xBF\xBD";
            // A byte that starts nothing has length 0 and must still be stepped over, or the loop
            // would not end.
            at += length == 0 ? 1 : length;
        }
    }
    return out;
}

}  // namespace corvane::platform
