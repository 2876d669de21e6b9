// The two halves of check_json_strictly, apart so that tests can hold them against each
// other: a fast parser that decides most texts, and the positional reader that decides
// and describes the rest.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/result.hpp"

namespace corvane::platform {

// True only for texts the positional reader accepts (never the other way round): the
// fast parser also refuses integers beyond 64 bits, which the positional reader accepts,
// and texts nesting MAX_JSON_NESTING - 1 levels whose innermost container is not empty.
bool fast_json_accepts(std::string_view text, std::size_t readable = 0);

// False where the build has no fast parser: fast_json_accepts then accepts nothing, and
// the positional reader decides every text.
bool fast_json_parser_present();

// The reference verdict, with "{what} at line {line} column {column}" on refusal. Reads
// one character at a time.
Result<void> check_json_by_positions(std::string_view text);

}  // namespace corvane::platform
