/*
 * Converts text between UTF-8 and UTF-16 by way of code points, replacing malformed input instead
 * of failing, and runs Windows calls that fill a caller's buffer. The functions keep no state.
 */
#include "platform/windows/wide_text.hpp"

#include "common/utf8.hpp"

#include <algorithm>

namespace corvane::platform {

std::wstring to_wide(std::string_view utf8) {
    std::wstring out;
    out.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        std::size_t length = utf8_sequence_length(utf8, at);
        char32_t code_point = length == 0 ? U'\uFFFD' : utf8_decode(utf8, at, length);
        // A malformed byte advances by one, so decoding resumes at the very next byte and the loop
        // always moves on.
        at += length == 0 ? 1 : length;
        // Code points past the 16-bit range need a surrogate pair: U+1F600 leaves 0xF600, whose
        // upper bits 0x3D give D83D and lower ten bits 0x200 give DE00.
        if (code_point >= 0x10000) {
            code_point -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (code_point >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (code_point & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(code_point));
        }
    }
    return out;
}

std::string from_wide(std::wstring_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t unit = static_cast<char16_t>(utf16[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size()) {
            char32_t low = static_cast<char16_t>(utf16[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                // The low half is consumed here; otherwise the loop would read it again as an
                // unpaired surrogate.
                ++i;
                continue;
            }
        }
        append_utf8(out, unit >= 0xD800 && unit <= 0xDFFF ? U'\uFFFD' : unit);
    }
    return out;
}

std::optional<std::wstring> text_of_call(const std::function<DWORD(wchar_t* buffer, DWORD size)>& call) {
    std::wstring text(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = call(text.data(), static_cast<DWORD>(text.size()));
        if (length == 0) return std::nullopt;
        if (length < text.size()) {
            text.resize(length);
            return text;
        }
        // Doubling guarantees growth even when the call answers just the current size: 260 becomes
        // 520, where resizing to the answer would loop forever.
        text.resize(std::max<std::size_t>(length, text.size() * 2));
    }
}

}  // namespace corvane::platform
