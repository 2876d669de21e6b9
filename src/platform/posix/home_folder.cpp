/*
 * Takes HOME when it is an absolute path, otherwise the password entry of the real user, held to
 * the same rule.
 */
#include "platform/home_folder.hpp"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace corvane::platform {

std::optional<std::string> home_folder(const Environment& env) {
    if (auto home = env.get_non_empty("HOME"); home && home->starts_with('/')) return home;
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives zero with a null result, so both are tested.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
    if (!found->pw_dir || found->pw_dir[0] != '/') return std::nullopt;
    return std::string(found->pw_dir);
}

}  // namespace corvane::platform
