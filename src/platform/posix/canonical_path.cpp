/*
 * Resolves links and dot parts through realpath, so the path must exist.
 */
#include "platform/canonical_path.hpp"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/os_error.hpp"

namespace corvane::platform {

Result<std::string> canonical_path(const std::string& path) {
    // c_str() would end at the NUL and resolve a shorter path.
    if (path.find('\0') != std::string::npos) return fail(os_error_text(EINVAL));
    // Given a null buffer, realpath allocates the result with malloc.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return fail(os_error_text(errno));
    return std::string(resolved.get());
}

}  // namespace corvane::platform
