// Reading one JSON value strictly, with a reader's description of what was wrong and where.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

#include "common/json_nesting.hpp"
#include "common/result.hpp"

namespace corvane::platform {

// Arrays and objects nested this deep are refused; one level less is accepted.
inline constexpr std::size_t MAX_JSON_NESTING = 128;

// The one JSON value in `text`, with only spaces, tabs, line feeds and carriage returns
// around it. Refused: an empty text, trailing data (a NUL byte included), a byte-order mark, nesting of
// MAX_JSON_NESTING levels, a number beyond a double's range, malformed UTF-8, raw control
// characters and lone surrogates in strings. A repeated key keeps its last value.
// Failure: "{what was wrong} at line {line} column {column}" (valid UTF-8), the line
// counted from 1 and the column being the bytes read on that line, the one where reading
// stopped included: an empty text stops at line 1 column 0.
Result<nlohmann::json> parse_json_strictly(std::string_view text);

// The same test without building the value, at memory speed. `readable`: the bytes
// readable from text.data() when the caller knows them (a text with JSON_READ_PADDING
// bytes to spare is read in place, any other is copied once).
Result<void> check_json_strictly(std::string_view text, std::size_t readable = 0);

}  // namespace corvane::platform
