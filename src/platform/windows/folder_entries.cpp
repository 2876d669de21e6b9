/*
 * Lists the names in one folder, without their paths, by a wildcard search that stops at the
 * limit; a folder that cannot be searched gives an empty list.
 */
#include "platform/folder_entries.hpp"

#include <windows.h>

#include "platform/windows/wide_text.hpp"

namespace corvane::platform {

std::vector<std::string> list_folder_entries(const std::string& folder, std::size_t limit) {
    std::vector<std::string> names;
    if (limit == 0) return names;
    std::wstring pattern = to_wide(folder);
    // `C:` becomes `C:*`, the drive's current folder, where an added backslash would mean its
    // root.
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/' && pattern.back() != L':') {
        pattern.push_back(L'\\');
    }
    pattern.push_back(L'*');
    WIN32_FIND_DATAW entry;
    HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::wstring_view name(entry.cFileName);
        // `continue` jumps to the loop's condition, so the search still advances.
        if (name == L"." || name == L"..") continue;
        names.push_back(from_wide(name));
    } while (names.size() < limit && ::FindNextFileW(search, &entry));
    ::FindClose(search);
    return names;
}

}  // namespace corvane::platform
