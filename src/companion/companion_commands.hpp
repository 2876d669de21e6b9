// The four companion commands; each runs in place on the event-loop thread.
#pragma once

#include <string_view>

#include "command/command.hpp"
#include "command/host.hpp"

namespace corvane::companion {

inline constexpr std::string_view NO_TRAY_HIDE_TEXT =
    "System tray unavailable. Minimize the window to keep Corvane running.";

// () → CompanionInfo.
Result<command::Json> companion_info_command(command::Host& host, const command::Invocation& call);
// `view` (CompanionView) → CompanionInfo after the switch.
Result<command::Json> companion_view_command(command::Host& host, const command::Invocation& call);
// () → null; hides the main window, which only works while a tray icon can bring it back.
Result<command::Json> companion_hide_command(command::Host& host, const command::Invocation& call);
// () → null; asks the application to exit with code 0.
Result<command::Json> companion_quit_command(command::Host& host, const command::Invocation& call);

}  // namespace corvane::companion
