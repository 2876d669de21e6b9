// A tray icon with a menu, shown through a StatusNotifier host (ayatana AppIndicator).
// Everything here runs on the event-loop thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace corvane::shell {

struct TrayMenuItem {
    std::string id;
    std::string text;  // shown as is: no mnemonic, no accelerator
};

struct TrayIconOptions {
    std::string id;                        // the icon's name on the bus
    std::string tooltip;                   // shown as the item's title: the indicator has no tooltip of its own
    std::optional<std::string> image_png;  // no image when absent
    // The image file goes to <user runtime folder>/<image_folder>/tray.
    std::string image_folder;
    // The icon theme's name for the image, shown when the image file cannot be written.
    std::string fallback_icon_name;
};

struct BuiltTrayIcon {
    // Why the icon shows the fallback name instead of the image; nothing when it has it.
    std::optional<std::string> image_problem;
};

class TrayMenu;

// Whether a tray icon can be shown: a StatusNotifier watcher on the session bus that has a
// host registered. The failure says what is missing.
Result<void> tray_host_available();

// Checks tray_host_available, then shows the icon with `menu`. The icon stays until the
// process ends; the failure text says why no icon could be built. The image is optional:
// an icon whose image cannot be written is built without it.
Result<BuiltTrayIcon> build_tray_icon(const TrayIconOptions& options, std::shared_ptr<TrayMenu> menu);

// An enabled, visible menu; `on_item` gets the id of the chosen item.
class TrayMenu {
public:
    static Result<std::shared_ptr<TrayMenu>> create(const std::vector<TrayMenuItem>& items,
                                                    std::function<void(const std::string& id)> on_item);
    ~TrayMenu();
    TrayMenu(const TrayMenu&) = delete;
    TrayMenu& operator=(const TrayMenu&) = delete;

    struct Impl;
    explicit TrayMenu(std::unique_ptr<Impl> impl);

private:
    friend Result<BuiltTrayIcon> build_tray_icon(const TrayIconOptions& options, std::shared_ptr<TrayMenu> menu);
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvane::shell
