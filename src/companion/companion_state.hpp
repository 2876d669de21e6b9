// The companion's host state: the current view of the main window, the geometry to
// restore when leaving the Quick Chat view, and whether a tray icon exists.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "command/window.hpp"
#include "common/guarded_value.hpp"
#include "common/result.hpp"

namespace corvane::companion {

// `full` is the full window, `quick` the compact Quick Chat window; on the bridge they are
// named "dashboard" and "quick".
enum class CompanionView { full, quick };

// The main window just before the Quick Chat view was entered.
struct SavedGeometry {
    std::optional<command::Position> position;  // outer, physical; absent when unreadable
    command::Size size;                         // inner, physical
    bool maximized = false;

    bool operator==(const SavedGeometry&) const = default;
};

struct CompanionInfo {
    CompanionView view = CompanionView::full;
    bool tray_available = false;
};

// Whoever needs both locks takes `view` first; nobody takes `view` while holding
// `saved_geometry`. `tray_available` is set once, by the tray set-up, and read without a lock.
struct Companion {
    platform::GuardedValue<CompanionView> view{CompanionView::full};
    platform::GuardedValue<std::optional<SavedGeometry>> saved_geometry;
    std::atomic<bool> tray_available{false};
};

std::string_view view_name(CompanionView view);

// The `view` argument: "dashboard" or "quick" (exact), or an object whose single member is
// named so and holds null. The failure is the reader's text, e.g.
// "unknown variant `Quick`, expected `dashboard` or `quick`".
Result<CompanionView> read_companion_view(const nlohmann::json& value);

// {"view":…,"trayAvailable":…}, keys in that order.
nlohmann::ordered_json companion_info_json(const CompanionInfo& info);
// The one compact text form: {"view":"quick","trayAvailable":true}.
std::string write_companion_info(const CompanionInfo& info);

}  // namespace corvane::companion
