// What closing the main window does: hide it and keep running behind the tray icon, or
// let it close, which ends the application.
#pragma once

#include <functional>

#include "command/window.hpp"
#include "main/preferences.hpp"

namespace corvane::desktop {

// Decided afresh on every close request. Hides `window` and answers true (keep the window,
// the close is prevented) only when a tray icon exists, the preferences can be read,
// `closeToTray` is not false and hiding succeeded; answers false (let it close) otherwise.
// No failure is reported anywhere: each one falls back to the ordinary close.
bool hide_instead_of_close(bool tray_available, const std::function<Result<Preferences>()>& load,
                           command::Window* window);

}  // namespace corvane::desktop
