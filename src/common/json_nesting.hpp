// How deep a JSON text nests, found without parsing it: for refusing deep values before
// anything recursive touches them.
#pragma once

#include <cstddef>
#include <string_view>

namespace corvane::platform {

// The bytes a fast JSON parser may read past the end of a text (never using them). A text
// whose buffer holds that many more bytes is read in place; any other is copied once.
inline constexpr std::size_t JSON_READ_PADDING = 64;

// The position just past the bracket that opens level `levels` of arrays and objects
// (brackets inside strings not counted), or npos when the text never nests that deep.
inline std::size_t nesting_bracket_end(std::string_view text, std::size_t levels) {
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth == levels) return i + 1;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::string_view::npos;
}

}  // namespace corvane::platform
