// Names the Windows tables share: the tests' child program as the build names it, and a file
// name past ASCII in three scripts and an emoji (UTF-8).
#pragma once

#include <string>

namespace corvane::testing {

inline const std::string TREE_HELPER = CORVANE_TREE_HELPER;
inline const std::string NON_ASCII = "\xC3\x85ngstr\xC3\xB6m-\xE6\x97\xA5\xE6\x9C\xAC-\xF0\x9F\x98\x80";

}  // namespace corvane::testing
