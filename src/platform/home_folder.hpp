// The user's home folder.
#pragma once

#include <optional>
#include <string>

#include "platform/environment.hpp"

namespace corvane::platform {

// HOME when it is an absolute path, else the home folder of the user's account entry;
// nothing when neither gives one.
std::optional<std::string> home_folder(const Environment& env);

}  // namespace corvane::platform
