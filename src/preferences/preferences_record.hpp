// The desktop preferences record alone, for the parts that read it (engine discovery)
// without the file and its readers (main/preferences.hpp).
#pragma once

#include <optional>
#include <string>

namespace corvane::desktop {

struct Preferences {
    std::optional<std::string> executable;  // the engine executable chosen by the user
    std::optional<std::string> cwd;         // the workspace folder
    std::optional<bool> close_to_tray;      // JSON key closeToTray; absent counts as true

    bool operator==(const Preferences&) const = default;
};

}  // namespace corvane::desktop
