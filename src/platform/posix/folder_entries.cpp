/*
 * Lists the names in one folder, in the order the system gives them, up to a limit. A folder that
 * cannot be opened gives an empty list, as an empty one does.
 */
#include "platform/folder_entries.hpp"

#include <dirent.h>
#include <cerrno>
#include <cstring>

namespace corvane::platform {

std::vector<std::string> list_folder_entries(const std::string& folder, std::size_t limit) {
    std::vector<std::string> names;
    if (limit == 0) return names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return names;
    while (names.size() < limit) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) break;  // the end, or an error: either way nothing more is listed
        // Skipped before counting, so these two use up none of the limit.
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

}  // namespace corvane::platform
