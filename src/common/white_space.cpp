/*
 * Tests code points for white space, and UTF-8 text for holding nothing else, by decoding it
 * sequence by sequence.
 */
#include "common/white_space.hpp"

#include "common/utf8.hpp"

namespace corvane::platform {

bool is_unicode_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_blank_text(std::string_view utf8) {
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t length = utf8_sequence_length(utf8, at);
        // The zero length is tested first, since utf8_decode needs a well-formed sequence and a
        // zero step would never advance.
        if (length == 0 || !is_unicode_white_space(utf8_decode(utf8, at, length))) return false;
        at += length;
    }
    return true;
}

}  // namespace corvane::platform
