// The four companion commands; each runs in place on the event-loop thread.
#pragma once

#include <string_view>

#include "main/host.hpp"
#include "shell/command.hpp"

namespace corvane::companion {

inline constexpr std::string_view NO_TRAY_HIDE_TEXT =
    "System tray unavailable. Minimize the window to keep Corvane running.";

// () → CompanionInfo.
Result<shell::Json> companion_info_command(host::Host& host, const shell::Invocation& call);
// `view` (CompanionView) → CompanionInfo after the switch.
Result<shell::Json> companion_view_command(host::Host& host, const shell::Invocation& call);
// () → null; hides the main window, which only works while a tray icon can bring it back.
Result<shell::Json> companion_hide_command(host::Host& host, const shell::Invocation& call);
// () → null; asks the application to exit with code 0.
Result<shell::Json> companion_quit_command(host::Host& host, const shell::Invocation& call);

}  // namespace corvane::companion
