// The host process's current folder.
#pragma once

#include <string>

#include "common/result.hpp"

namespace corvane::platform {

// The current folder as UTF-8 (on Windows read through the wide API, so a name in any
// letters arrives whole); the system's error text when it cannot be told.
Result<std::string> current_folder();

}  // namespace corvane::platform
