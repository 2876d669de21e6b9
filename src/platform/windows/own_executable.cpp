#include "platform/own_executable.hpp"

#include <windows.h>

#include "platform/os_error.hpp"
#include "platform/windows/wide_text.hpp"

namespace corvane::platform {

namespace {
std::string resolved;
}

// The path the system started this program from, as it reports it.
void resolve_own_executable() {
    // A path that does not fit is cut short and answers the buffer's whole size.
    auto path = text_of_call([](wchar_t* buffer, DWORD size) { return ::GetModuleFileNameW(nullptr, buffer, size); });
    if (path) resolved = from_wide(*path);
}

const std::string& own_executable() { return resolved; }

std::string own_executable_unknown_text() { return os_error_text(ERROR_FILE_NOT_FOUND); }

std::uint64_t own_process_id() { return ::GetCurrentProcessId(); }

}  // namespace corvane::platform
