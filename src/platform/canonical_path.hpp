// The canonical form of a path: absolute, every link resolved, no "." or ".." left.
#pragma once

#include <string>

#include "common/result.hpp"

namespace corvane::platform {

// The path as the file system finally names it; the system's error text when it cannot be
// resolved (a missing file, a dangling link, no access). A path holding a NUL byte is
// refused rather than cut short at it, so the file examined is always the file named.
Result<std::string> canonical_path(const std::string& path);

}  // namespace corvane::platform
