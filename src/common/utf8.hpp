// Well-formed UTF-8: checking, decoding, encoding, and the lossy text form of byte strings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::platform {

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at `text[at]`, or 0
// when none does (a stray continuation byte, an overlong form, an encoded surrogate, a
// code point above U+10FFFF, or a sequence cut short). `at` must be inside `text`.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

// The code point of the well-formed sequence of `length` bytes at `text[at]`.
char32_t utf8_decode(std::string_view text, std::size_t at, std::size_t length);

void append_utf8(std::string& out, char32_t code_point);

// `bytes` as valid UTF-8: each maximal ill-formed part becomes U+FFFD, as Unicode
// recommends; valid text is returned unchanged. The text form of a POSIX path, whose bytes
// need not be UTF-8 (the counterpart of replacing unpaired UTF-16 surrogates on Windows).
std::string utf8_lossy(std::string_view bytes);

}  // namespace corvane::platform
