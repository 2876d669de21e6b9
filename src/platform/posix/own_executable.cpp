/*
 * Keeps the executable's path, links resolved, for later callers. The path is empty until
 * resolve_own_executable has run, and stays so if that fails.
 */
#include "platform/own_executable.hpp"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/os_error.hpp"

namespace corvane::platform {

namespace {
std::string resolved;
}

void resolve_own_executable() {
    char buffer[PATH_MAX];
    if (realpath("/proc/self/exe", buffer)) resolved = buffer;
}

const std::string& own_executable() { return resolved; }

std::string own_executable_unknown_text() { return os_error_text(ENOENT); }

std::uint64_t own_process_id() { return static_cast<std::uint64_t>(::getpid()); }

}  // namespace corvane::platform
