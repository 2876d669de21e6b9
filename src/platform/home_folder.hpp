// The user's home folder.
#pragma once

#include <optional>
#include <string>

#include "platform/environment.hpp"

namespace corvane::platform {

// POSIX: HOME when it is an absolute path, else the home folder of the user's account
// entry. Windows: the known folder of the user's profile (the environment plays no part).
// Nothing when the system gives none.
std::optional<std::string> home_folder(const Environment& env);

}  // namespace corvane::platform
