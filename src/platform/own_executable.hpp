// This program's own executable, resolved once at start-up: if the file is replaced on disk
// later (an update), /proc/self/exe would name it "... (deleted)".
#pragma once

#include <string>

namespace corvane::platform {

void resolve_own_executable();
const std::string& own_executable();

}  // namespace corvane::platform
