// What a window layer is configured with: the application origin it serves the front end
// from, the main window, the page's policy and the events the page may follow. Built by the
// compiled-in context (src/context), taken by the window layer (src/shell).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/window.hpp"

namespace corvane::command {

// The application origin: every page the window layer answers for lives under it.
inline constexpr std::string_view app_scheme = "corvane";
inline constexpr std::string_view app_origin = "corvane://app";
// The IPC endpoint's two sources, the only ones the page's connect-src names. No request is
// served there: commands travel over the web view's script message handler alone (docs/bridge.md),
// so the page can reach nothing else.
inline constexpr std::string_view ipc_scheme = "corvane-ipc";
inline constexpr std::string_view ipc_sources = "corvane-ipc: corvane-ipc://localhost";

struct ServedFile {
    std::string content_type;
    std::string bytes;
};

struct WindowConfig {
    std::string label = "main";
    std::string title;
    command::Size inner_size;
    command::Size min_inner_size;
    std::string start_page = "index.html";
    std::optional<std::string> icon_png;  // the window's icon (PNG bytes), set before it is shown
};

struct WebAppConfig {
    std::string identifier;
    // The web view's storage (local storage, caches), kept between runs.
    std::string data_folder;
    std::string cache_folder;
    WindowConfig window;
    std::string content_security_policy;
    std::function<std::optional<ServedFile>(std::string_view path)> serve;
    // Switches on the web view's automation (WebDriver); only the window tests' build of the
    // program sets it.
    bool automation = false;
    // Whether the page may load again after its first load (a reload from the driver); only
    // the shell's own test program sets it. Otherwise only the host loads the page.
    bool page_reloads = false;
    // The events the host emits: the only names the page may listen to.
    std::vector<std::string> events;
};

}  // namespace corvane::command
