#include "platform/canonical_path.hpp"

#include <windows.h>

#include "platform/os_error.hpp"
#include "platform/windows/job_process.hpp"
#include "platform/windows/last_error.hpp"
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
    if (!handle) return last_error();
    auto final_path = text_of_call([&](wchar_t* buffer, DWORD size) {
        return ::GetFinalPathNameByHandleW(handle.get(), buffer, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    });
    if (!final_path) return last_error();
    return from_wide(*final_path);
}

}  // namespace corvane::platform
