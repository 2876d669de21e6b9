// The checks of engine_write before any engine is touched.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/result.hpp"
#include "common/strict_json.hpp"

namespace corvane::engine {

// The largest message in bytes of its UTF-8 text, without the line feed the host adds.
inline constexpr std::size_t MAX_ACP_MESSAGE_BYTES = 16'777'216;
// Arrays and objects nested this deep are refused; one level less is accepted.
inline constexpr std::size_t MAX_ACP_NESTING = platform::MAX_JSON_NESTING;

inline constexpr std::string_view INVALID_ACP_MESSAGE_TEXT = "Invalid ACP message.";
inline constexpr std::string_view INVALID_ACP_JSON_TEXT = "Invalid ACP JSON.";

// In this order: more than MAX_ACP_MESSAGE_BYTES bytes or a line feed anywhere gives
// "Invalid ACP message."; anything but exactly one JSON value with only JSON white space
// around it gives "Invalid ACP JSON." (a byte-order mark, a NUL byte, trailing data, nesting of
// MAX_ACP_NESTING levels, a number too large for a double, a raw control character in a
// string, a lone surrogate escape, malformed UTF-8, an empty or blank message). Nothing of
// the parse is kept. `readable`: as for platform::check_json_strictly.
Result<void> check_acp_message(std::string_view message, std::size_t readable = 0);

}  // namespace corvane::engine
