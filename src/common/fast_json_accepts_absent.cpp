// The fast parser's library is not built for Windows; the positional reader decides alone.
#include "common/strict_json_parts.hpp"

namespace corvane::platform {

bool fast_json_parser_present() { return false; }

bool fast_json_accepts(std::string_view, std::size_t) { return false; }

}  // namespace corvane::platform
