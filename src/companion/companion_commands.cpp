/*
 * Answers the companion commands from the shared Companion state, the main window and the
 * application. Each handler returns the first failure it meets and otherwise a JSON value, which
 * is null where there is nothing to report.
 */
#include "companion/companion_commands.hpp"

#include "command/command_args.hpp"
#include "companion/companion_state.hpp"
#include "companion/view_switch.hpp"

namespace corvane::companion {

Result<command::Json> companion_info_command(command::Host& host, const command::Invocation&) {
    auto& companion = host.app.states().get<Companion>();
    CompanionInfo info;
    {
        // The inner block drops the lock handle once the view is copied. The tray flag is read
        // separately afterwards, so the two values are not one snapshot.
        auto view = companion.view.lock();
        if (!view) return view.failure();
        info.view = **view;
    }
    info.tray_available = companion.tray_available.load();
    return command::Json(companion_info_json(info));
}

Result<command::Json> companion_view_command(command::Host& host, const command::Invocation& call) {
    auto argument = command::required_arg(call, "view");
    if (!argument) return argument.failure();
    auto view = read_companion_view(**argument);
    // The reader's message names no argument, so it is wrapped with the argument and command
    // names.
    if (!view) return command::invalid_args("view", call.command, view.error());
    auto info = switch_companion_view(host.app, *view == CompanionView::quick);
    if (!info) return info.failure();
    return command::Json(companion_info_json(*info));
}

Result<command::Json> companion_hide_command(command::Host& host, const command::Invocation&) {
    // Without a tray icon nothing could show the window again.
    if (!host.app.states().get<Companion>().tray_available.load()) return fail(std::string(NO_TRAY_HIDE_TEXT));
    command::Window* window = host.app.main_window();
    // The window pointer can be null even when the tray is available, so it is checked before use.
    if (!window) return fail(std::string(WINDOW_UNAVAILABLE_TEXT));
    if (auto hidden = window->hide(); !hidden) return hidden.failure();
    return command::Json(nullptr);
}

Result<command::Json> companion_quit_command(command::Host& host, const command::Invocation&) {
    host.app.exit(0);
    return command::Json(nullptr);
}

}  // namespace corvane::companion
