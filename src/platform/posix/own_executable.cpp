#include "platform/own_executable.hpp"

#include <climits>
#include <cstdlib>

namespace corvane::platform {

namespace {
std::string resolved;
}

void resolve_own_executable() {
    char buffer[PATH_MAX];
    if (realpath("/proc/self/exe", buffer)) resolved = buffer;
}

const std::string& own_executable() { return resolved; }

}  // namespace corvane::platform
