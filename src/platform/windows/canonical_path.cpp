#include "platform/canonical_path.hpp"

#include <windows.h>

#include "platform/os_error.hpp"
#include "platform/windows/job_process.hpp"
#include "platform/windows/wide_text.hpp"

namespace corvane::platform {

// The final path of the opened file or folder (links resolved, names in their stored
// letter case), in the extended-length form: \\?\C:\... or \\?\UNC\server\share\...
Result<std::string> canonical_path(const std::string& path) {
    if (path.find('\0') != std::string::npos) return fail(os_error_text(ERROR_INVALID_NAME));
    // An empty path names nothing (the system would take it for the current folder).
    if (path.empty()) return fail(os_error_text(ERROR_PATH_NOT_FOUND));
    UniqueHandle handle(::CreateFileW(to_wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return fail(os_error_text(static_cast<int>(::GetLastError())));
    std::wstring final_path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = ::GetFinalPathNameByHandleW(handle.get(), final_path.data(), static_cast<DWORD>(final_path.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return fail(os_error_text(static_cast<int>(::GetLastError())));
        if (length < final_path.size()) {
            final_path.resize(length);
            return from_wide(final_path);
        }
        final_path.resize(length);  // the length needed, its terminator included
    }
}

}  // namespace corvane::platform
