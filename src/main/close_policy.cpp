#include "main/close_policy.hpp"

namespace corvane::desktop {

bool hide_instead_of_close(bool tray_available, const std::function<Result<Preferences>()>& load,
                           command::Window* window) {
    // Without a tray icon nothing could bring a hidden window back.
    if (!tray_available) return false;
    auto preferences = load();
    if (!preferences) return false;
    if (!preferences->close_to_tray.value_or(true)) return false;
    if (!window) return false;
    return window->hide().ok();
}

}  // namespace corvane::desktop
