// The answer of engine discovery: the working engines (the first is the recommended one),
// a folder to suggest as the workspace, and one warning per candidate that failed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvane::discovery {

inline constexpr std::string_view SAVED_ENGINE = "Saved engine";
inline constexpr std::string_view WORKSPACE_INSTALLATION = "Workspace installation";
inline constexpr std::string_view USER_INSTALLATION = "User installation";
inline constexpr std::string_view SYSTEM_INSTALLATION = "System installation";

struct DiscoveredEngine {
    std::string executable;  // the path as listed, never its canonical form
    std::string version;     // the whole version line, prefix included
    std::string source;      // one of the four labels above

    bool operator==(const DiscoveredEngine&) const = default;
};

struct DiscoveryReport {
    std::vector<DiscoveredEngine> engines;
    std::string suggested_workspace;
    std::vector<std::string> warnings;
};

// {"engines":[{"executable","version","source"}…],"suggestedWorkspace","warnings"}, keys in
// that order; texts are valid UTF-8 already.
nlohmann::ordered_json discovery_report_json(const DiscoveryReport& report);

}  // namespace corvane::discovery
