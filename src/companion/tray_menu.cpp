/*
 * Puts up the tray icon and turns a chosen menu item into an action. setup_tray builds the menu
 * first, because the icon takes it over, and routes its events to on_tray_menu_event. The ids
 * given by tray_menu_items are the link between the two, so both must change together.
 */
#include "companion/tray_menu.hpp"

#include <cstdio>
#include <string>

#include "companion/companion_state.hpp"
#include "companion/view_switch.hpp"
#include "context/app_icon.hpp"
#include "context/app_identity.hpp"

namespace corvane::companion {

namespace {

void error_line(const char* prefix, const std::string& text) {
    // The text is passed as an argument, not as the format, so a percent sign in it prints
    // unchanged.
    std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
    std::fflush(stderr);
}

}  // namespace

std::vector<shell::TrayMenuItem> tray_menu_items() {
    return {
        {"dashboard", "Open Corvane"},
        {"quick", "Quick Chat"},
        {"connection", "Connection settings\u2026"},
        {"quit", "Quit Corvane"},
    };
}

Result<void> setup_tray(command::AppHandle& app) {
    // The callback keeps a reference to the app, so the app must outlive the menu.
    auto menu =
        shell::TrayMenu::create(tray_menu_items(), [&app](const std::string& id) { on_tray_menu_event(app, id); });
    if (!menu) return menu.failure();

    const auto image = context::default_window_icon_png();

    shell::TrayIconOptions options;
    options.id = std::string(TRAY_ICON_ID);
    options.tooltip = std::string(TRAY_TOOLTIP);
    options.image_png = image;
    options.image_folder = std::string(context::identifier);
    options.fallback_icon_name = std::string(context::icon_theme_name);
    auto built = shell::build_tray_icon(options, std::move(*menu));
    if (!built) {
        error_line("System tray unavailable: ", built.error());
        return {};
    }
    if (built->image_problem) error_line("Tray icon shown without its image: ", *built->image_problem);
    // A missing image does not prevent this: the flag says that an icon was built, not that its
    // picture shows.
    app.states().get<Companion>().tray_available.store(true);
    return {};
}

void on_tray_menu_event(command::AppHandle& app, std::string_view id) {
    if (id == "quit") {
        app.exit(0);
        return;
    }
    if (auto shown = switch_companion_view(app, id == "quick"); !shown)
        error_line("Cannot show Corvane: ", shown.error());
    // The pages open their Connection page even when the window could not be shown.
    if (id == "connection") app.emit("companion-action", command::Json("connection"));
}

}  // namespace corvane::companion
