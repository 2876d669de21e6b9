// The decoding check of a relayed line: strict UTF-8, and on failure the text that names
// where the first bad sequence starts and how long it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::engine {

// Nothing for valid UTF-8. Otherwise "invalid utf-8 sequence of {n} bytes from index {i}"
// (n: the longest start of a valid sequence there, plus its first bad byte; 1 to 3) or,
// when the line ends inside a sequence, "incomplete utf-8 byte sequence from index {i}".
std::optional<std::string> utf8_failure(std::string_view line);

}  // namespace corvane::engine
