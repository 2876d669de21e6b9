/*
 * Switches the main window between two shapes and then brings it to the front.
 * switch_companion_view holds the view lock until it returns, so the geometry change, the stored
 * view and the emitted event belong together. enter_quick fills the saved geometry and
 * enter_full_view uses it up. The new view is stored only after the resizing steps succeeded, so a
 * failed switch keeps the old one.
 */
#include "companion/view_switch.hpp"

#include "context/app_context.hpp"

namespace corvane::companion {

namespace {

Result<void> enter_quick(command::Window& window, std::optional<SavedGeometry>& saved) {
    auto size = window.inner_size();
    if (!size) return size.failure();
    // An unreadable position (Wayland, a hidden window) only means the window is not moved.
    auto position = window.outer_position();
    auto maximized = window.is_maximized();
    if (!maximized) return maximized.failure();
    // Everything is read before the first change, so a failed size or maximized query leaves the
    // window untouched; after unmaximizing, the flag could no longer be read.
    saved = SavedGeometry{position ? std::optional(*position) : std::nullopt, *size, *maximized};

    if (auto done = window.unmaximize(); !done) return done;
    // The minimum drops first: the full view's minimum width of 680 would stand in the way of the
    // 600 set next.
    if (auto done = window.set_min_inner_size(QUICK_MIN_SIZE); !done) return done;
    if (auto done = window.set_inner_size_logical(QUICK_SIZE); !done) return done;
    if (position) return window.center();
    return {};
}

Result<void> enter_full_view(command::Window& window, std::optional<SavedGeometry>& saved) {
    if (auto done = window.set_min_inner_size(context::main_window_min_size); !done) return done;
    // Taken before restoring: a failed restore does not leave the geometry for later.
    auto geometry = std::exchange(saved, std::nullopt);
    if (!geometry) return {};
    if (auto done = window.set_inner_size_physical(geometry->size); !done) return done;
    if (geometry->position) {
        if (auto done = window.set_outer_position(*geometry->position); !done) return done;
    }
    if (geometry->maximized) return window.maximize();
    return {};
}

Result<void> bring_to_front(command::Window& window) {
    if (auto done = window.show(); !done) return done;
    if (auto done = window.unminimize(); !done) return done;
    return window.set_focus();
}

}  // namespace

Result<CompanionInfo> switch_companion_view(command::AppHandle& app, bool quick) {
    command::Window* window = app.main_window();
    if (!window) return fail(std::string(WINDOW_UNAVAILABLE_TEXT));
    auto& companion = app.states().get<Companion>();
    const CompanionView requested = quick ? CompanionView::quick : CompanionView::full;

    auto view = companion.view.lock();
    if (!view) return view.failure();
    // Without this test a second switch to quick would save the compact window as the geometry to
    // restore.
    if (**view != requested) {
        auto saved = companion.saved_geometry.lock();
        if (!saved) return saved.failure();
        auto switched = quick ? enter_quick(*window, **saved) : enter_full_view(*window, **saved);
        if (!switched) return switched.failure();
        **view = requested;
    }

    const CompanionInfo info{requested, companion.tray_available.load()};
    // Sent before the window is shown, so the event goes out even if showing fails.
    app.emit("companion-view", command::Json(companion_info_json(info)));
    if (auto shown = bring_to_front(*window); !shown) return shown.failure();
    return info;
}

}  // namespace corvane::companion
