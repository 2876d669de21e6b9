// Opening a link in the user's default browser.
#pragma once

#include <string>

#include "platform/result.hpp"

namespace corvane::platform {

// Starts `xdg-open` (found on PATH) with the link as its one argument, stdin on the null
// device and the host's stdout and stderr, and returns without waiting; a detached waiter
// collects its exit. Fails with the system's error text when it cannot be started.
Result<void> launch_browser_with_xdg_open(const std::string& url);

// Windows: starts `rundll32.exe url.dll,FileProtocolHandler` with the link as its one
// argument, without a console window, and returns without waiting. Fails with the
// system's error text when it cannot be started.
Result<void> launch_browser_with_url_handler(const std::string& url);

}  // namespace corvane::platform
