/*
 * Opens a URL through the system's URL handler: one function builds the rundll32 command, the
 * other starts it as a separate process and passes on a failure of either step.
 */
#include "platform/browser_launch.hpp"

#include <windows.h>

#include "platform/os_error.hpp"
#include "platform/windows/job_process.hpp"
#include "platform/windows/last_error.hpp"
#include "platform/windows/system_program.hpp"
#include "platform/windows/url_handler.hpp"
#include "platform/windows/wide_text.hpp"

namespace corvane::platform {

Result<UrlHandlerCommand> url_handler_command(const std::string& url) {
    auto program = system_program(L"rundll32.exe");
    if (!program) return program.failure();
    // The program's full path goes to CreateProcessW separately, so the name that begins this line
    // is only the new process's first argument and starts no search.
    return UrlHandlerCommand{std::move(*program),
                             L"rundll32.exe url.dll,FileProtocolHandler " + quote_command_line_argument(to_wide(url))};
}

Result<void> launch_browser_with_url_handler(const std::string& url) {
    auto command = url_handler_command(url);
    if (!command) return command.failure();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // Nothing of the host is inherited, and nothing waits for it.
    if (!::CreateProcessW(command->program.c_str(), command->line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                          nullptr, nullptr, &startup, &started)) {
        return last_error();
    }
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    // Success means only that rundll32 was started; its exit code is never read.
    return {};
}

}  // namespace corvane::platform
