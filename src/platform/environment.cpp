/*
 * Looks up and removes variables in the map; lookups return copies, so later changes to the map do
 * not affect them.
 */
#include "platform/environment.hpp"

namespace corvane::platform {

std::optional<std::string> Environment::get(std::string_view name) const {
    auto it = vars_.find(name);
    if (it == vars_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> Environment::get_non_empty(std::string_view name) const {
    auto it = vars_.find(name);
    if (it == vars_.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

void Environment::unset(std::string_view name) {
    // Erasing a name that is not set does nothing.
    auto it = vars_.find(name);
    if (it != vars_.end()) vars_.erase(it);
}

}  // namespace corvane::platform
