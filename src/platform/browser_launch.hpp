// Opening a link in the user's default browser.
#pragma once

#include <asio.hpp>
#include <chrono>
#include <string>

#include "common/result.hpp"
#include "platform/exit_status.hpp"

namespace corvane::platform {

// How long a link opener has to fail before it counts as having handed the link over.
inline constexpr std::chrono::milliseconds link_opener_settle_time{5000};

// Starts `xdg-open` (found on PATH) with the link as its one argument, stdin on the null
// device and the host's stdout and stderr, and waits at most `settle` for it. An opener
// that fails (exit code 3: no browser is set up) answers a text that says so, since the
// user sees nothing else; one still running then has handed the link to a browser that
// keeps it waiting, and is let go (a detached waiter collects its exit). Fails with the
// system's error text when it cannot be started.
asio::awaitable<Result<void>> open_link_with_xdg_open(std::string url,
                                                      std::chrono::milliseconds settle = link_opener_settle_time);

// What the user is told when xdg-open ended with `status` instead of opening `url`.
std::string xdg_open_failure_text(const ExitStatus& status, const std::string& url);

// Windows: starts `rundll32.exe url.dll,FileProtocolHandler` with the link as its one
// argument, without a console window, and returns without waiting. Fails with the
// system's error text when it cannot be started.
Result<void> launch_browser_with_url_handler(const std::string& url);

}  // namespace corvane::platform
