#include "platform/home_folder.hpp"

#include <windows.h>
#include <shlobj.h>

#include "platform/windows/wide_text.hpp"

namespace corvane::platform {

// The known folder of the user's profile; the environment plays no part in it.
std::optional<std::string> home_folder(const Environment&) {
    wchar_t* path = nullptr;
    std::optional<std::string> folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &path)) && path && *path) {
        folder = from_wide(path);
    }
    ::CoTaskMemFree(path);
    return folder;
}

}  // namespace corvane::platform
