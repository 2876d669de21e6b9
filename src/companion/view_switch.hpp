// Moving the main window between the full view and the compact Quick Chat view. The only
// writer of the view and the saved geometry; a switch to the current view is how a hidden
// or minimized window is brought back.
#pragma once

#include "command/app_handle.hpp"
#include "companion/companion_state.hpp"

namespace corvane::companion {

inline constexpr std::string_view WINDOW_UNAVAILABLE_TEXT = "Window unavailable";
inline constexpr command::Size QUICK_MIN_SIZE{480, 400};  // logical
inline constexpr command::Size QUICK_SIZE{600, 640};      // logical

// Event-loop thread only. Entering `quick` saves the full window's geometry, shrinks the
// window and centres it (when its position could be read); leaving it restores the minimum
// of the full window and the saved size, position and maximized state. Every successful
// call emits `companion-view` and shows, unminimizes and focuses the window. The failure is
// the window system's text, "Window unavailable" or the broken-lock text.
Result<CompanionInfo> switch_companion_view(command::AppHandle& app, bool quick);

}  // namespace corvane::companion
