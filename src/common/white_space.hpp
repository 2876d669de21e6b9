// The Unicode White_Space property, for trimming tests on UTF-8 text.
#pragma once

#include <string_view>

namespace corvane::platform {

// U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000.
bool is_unicode_white_space(char32_t code_point);

// True when nothing would remain after removing leading and trailing white space: the
// text is empty or holds only White_Space code points. A byte that is not part of
// well-formed UTF-8 counts as a remaining character.
bool is_blank_text(std::string_view utf8);

}  // namespace corvane::platform
