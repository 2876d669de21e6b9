// dashboard_open: starts the engine's local web dashboard in the workspace, its output
// appended to dashboard.log, and answers once the dashboard reports that it serves. The
// host neither opens its address nor ever ends it.
#pragma once

#include <asio.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/command.hpp"
#include "command/host.hpp"

namespace corvane::dashboard {

inline constexpr std::string_view DASHBOARD_LOG_NAME = "dashboard.log";
inline constexpr std::string_view CHOOSE_ENGINE_TEXT = "Choose an installed engine and workspace in Connection first.";
// A session id is one argument value; one that begins with "-" could be read as an option.
inline constexpr std::string_view INVALID_SESSION_TEXT = "Invalid dashboard session id.";
// The variable that the dashboard must not inherit.
inline constexpr std::string_view DESKTOP_MARKER_VARIABLE = "CORVANE_DESKTOP";

// "dashboard", then "--session" and the id when `session` is given and not empty.
// Refuses an id that begins with "-" or holds a NUL byte.
Result<std::vector<std::string>> dashboard_args(const std::optional<std::string>& session);

asio::awaitable<Result<void>> dashboard_open(command::Host& host, const std::string& executable, const std::string& cwd,
                                             const std::optional<std::string>& session);

// `executable`, `cwd` (texts), `session` (optional text) → null.
asio::awaitable<Result<command::Json>> dashboard_open_command(command::Host& host, command::Invocation& call);

}  // namespace corvane::dashboard
