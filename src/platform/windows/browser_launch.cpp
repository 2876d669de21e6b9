#include "platform/browser_launch.hpp"

#include <windows.h>

#include "platform/os_error.hpp"
#include "platform/windows/last_error.hpp"
#include "platform/windows/job_process.hpp"
#include "platform/windows/url_handler.hpp"
#include "platform/windows/wide_text.hpp"

namespace corvane::platform {

std::wstring url_handler_command_line(const std::string& url) {
    return L"rundll32.exe url.dll,FileProtocolHandler " + quote_command_line_argument(to_wide(url));
}

Result<void> launch_browser_with_url_handler(const std::string& url) {
    std::wstring command_line = url_handler_command_line(url);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // No program name: rundll32.exe is found by the system's program search (the system
    // folder). Nothing of the host is inherited, and nothing waits for it.
    if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                          &startup, &started)) {
        return last_error();
    }
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return {};
}

}  // namespace corvane::platform
