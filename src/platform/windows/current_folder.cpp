/*
 * Answers the process's current folder, converted from the system's wide text.
 */
#include "platform/current_folder.hpp"

#include <windows.h>

#include "platform/windows/last_error.hpp"
#include "platform/windows/wide_text.hpp"

namespace corvane::platform {

Result<std::string> current_folder() {
    // GetCurrentDirectoryW takes the size before the buffer, so the lambda swaps them.
    auto folder = text_of_call([](wchar_t* buffer, DWORD size) { return ::GetCurrentDirectoryW(size, buffer); });
    if (!folder) return last_error();
    return from_wide(*folder);
}

}  // namespace corvane::platform
