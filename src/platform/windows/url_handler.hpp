// The command line that opens a link in the default browser on Windows.
#pragma once

#include <string>

namespace corvane::platform {

// rundll32.exe url.dll,FileProtocolHandler and the link, quoted as one argument.
std::wstring url_handler_command_line(const std::string& url);

}  // namespace corvane::platform
