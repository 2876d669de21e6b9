// The application's icon, embedded at build time from config/icons.
#pragma once

#include <optional>
#include <string>

namespace corvane::context {

// The 16 × 16 RGBA PNG that the window and the tray icon show; nothing when the build
// carries no icon.
std::optional<std::string> default_window_icon_png();

}  // namespace corvane::context
