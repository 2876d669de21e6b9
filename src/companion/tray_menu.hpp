// The product's tray icon: its menu of four items and what each item does.
#pragma once

#include <string_view>
#include <vector>

#include "command/app_handle.hpp"
#include "common/result.hpp"
#include "shell/tray.hpp"

namespace corvane::companion {

inline constexpr std::string_view TRAY_ICON_ID = "companion";
inline constexpr std::string_view TRAY_TOOLTIP = "Corvane Companion";

// "Open Corvane", "Quick Chat", "Connection settings…", "Quit Corvane", in this order.
std::vector<shell::TrayMenuItem> tray_menu_items();

// The set-up hook's tray part: builds the menu (a failure fails the set-up), then the icon.
// When no icon can be built, "System tray unavailable: {}" goes to standard error and the
// tray flag stays unset; otherwise the flag is set. Event-loop thread.
Result<void> setup_tray(command::AppHandle& app);

// A chosen menu item: "quit" exits; every other id shows the window in the full view, or
// in the Quick Chat view for "quick"; "connection" also asks the pages to open their
// Connection page. Failures go to standard error as one line each.
void on_tray_menu_event(command::AppHandle& app, std::string_view id);

}  // namespace corvane::companion
