// This program's own executable, resolved once at start-up: if the file is replaced on disk
// later (an update), /proc/self/exe would name it "... (deleted)".
#pragma once

#include <cstdint>
#include <string>

namespace corvane::platform {

void resolve_own_executable();
const std::string& own_executable();
// The system's "file not found" text, for when the executable could not be resolved.
std::string own_executable_unknown_text();

// This process's id, as the system numbers processes.
std::uint64_t own_process_id();

}  // namespace corvane::platform
