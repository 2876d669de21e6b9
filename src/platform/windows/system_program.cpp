/*
 * Asks Windows for its system folder and appends the name, adding a backslash only where the
 * folder does not already end in one, as a drive root does.
 */
#include "platform/windows/system_program.hpp"

#include <windows.h>

#include "platform/windows/last_error.hpp"
#include "platform/windows/wide_text.hpp"

namespace corvane::platform {

Result<std::wstring> system_program(const std::wstring& name) {
    auto folder = text_of_call([](wchar_t* buffer, DWORD size) { return ::GetSystemDirectoryW(buffer, size); });
    if (!folder) return last_error();
    if (!folder->empty() && folder->back() != L'\\') *folder += L'\\';
    return *folder + name;
}

}  // namespace corvane::platform
