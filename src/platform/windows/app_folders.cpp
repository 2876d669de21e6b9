#include "platform/app_folders.hpp"

#include <windows.h>
#include <shlobj.h>

#include "context/app_identity.hpp"
#include "platform/windows/wide_text.hpp"

namespace corvane::platform {

namespace {

// The known folder joined with the application identifier. The system keeps these folders
// for the user, whatever the host's environment holds: a host started with %APPDATA% unset,
// or set to somewhere else, still finds its preferences.
Result<std::filesystem::path> application_folder(const KNOWNFOLDERID& known) {
    wchar_t* base = nullptr;
    const bool found = SUCCEEDED(::SHGetKnownFolderPath(known, 0, nullptr, &base)) && base && *base;
    std::filesystem::path folder = found ? std::filesystem::path(base) : std::filesystem::path();
    ::CoTaskMemFree(base);
    if (!found) return fail(std::string(UNKNOWN_PATH_TEXT));
    return folder / std::filesystem::path(to_wide(context::identifier));
}

}  // namespace

// The roaming application data.
Result<std::filesystem::path> config_folder(const Environment&) { return application_folder(FOLDERID_RoamingAppData); }
Result<std::filesystem::path> config_folder() { return config_folder(Environment{}); }

// The local application data: logs stay on this machine.
Result<std::filesystem::path> log_folder(const Environment&) {
    auto folder = application_folder(FOLDERID_LocalAppData);
    if (!folder) return folder;
    return *folder / L"logs";
}
Result<std::filesystem::path> log_folder() { return log_folder(Environment{}); }

}  // namespace corvane::platform
