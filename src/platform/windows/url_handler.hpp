// The command that opens a link in the default browser on Windows.
#pragma once

#include <string>

#include "common/result.hpp"

namespace corvane::platform {

struct UrlHandlerCommand {
    std::wstring program;  // rundll32.exe of the system folder, by its full path
    std::wstring line;     // rundll32.exe url.dll,FileProtocolHandler and the link, quoted as one argument
};

// Fails with the system's error text when the system folder cannot be told.
Result<UrlHandlerCommand> url_handler_command(const std::string& url);

}  // namespace corvane::platform
