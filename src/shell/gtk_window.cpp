/*
 * Carries out window operations on a GtkWindow, converting between GTK's logical units and
 * physical pixels with the window's whole-number scale factor. Two remembered values fill in for
 * what GTK cannot tell: the physical position of a hidden window, and a requested size that may
 * not have taken effect yet. Where the display offers no positions, reading one fails, while
 * setting one or centring does nothing and still succeeds.
 */
#include "shell/gtk_window.hpp"

#include <utility>

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace corvane::shell {

namespace {
bool positions_unavailable(GtkWindow* window) {
#ifdef GDK_WINDOWING_WAYLAND
    // Wayland neither reports nor accepts window positions.
    return GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)));
#else
    (void)window;
    return false;
#endif
}
}  // namespace

int GtkWindowOps::scale() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }

// Takes logical units but stores physical ones, so outer_position can return the stored value as
// it is: at scale 2, a move to (100, 50) is kept as (200, 100).
void GtkWindowOps::move_to(int logical_x, int logical_y) {
    gtk_window_move(window_, logical_x, logical_y);
    // A hidden window takes the move when it is shown again.
    if (!gtk_widget_get_visible(GTK_WIDGET(window_))) {
        position_when_hidden_ = command::Position{logical_x * scale(), logical_y * scale()};
    }
}

Result<command::Size> GtkWindowOps::inner_size() {
    int width = 0, height = 0;
    gtk_window_get_size(window_, &width, &height);
    return command::Size{width * scale(), height * scale()};
}

Result<command::Position> GtkWindowOps::outer_position() {
    if (positions_unavailable(window_)) return fail("the window position cannot be read on this display");
    // The stored position counts only while the window is hidden, so show() need not clear it.
    if (!gtk_widget_get_visible(GTK_WIDGET(window_))) {
        // A hidden window has no position of its own; where it was when it hid is known.
        if (position_when_hidden_) return *position_when_hidden_;
        return fail("the window position cannot be read while hidden");
    }
    int x = 0, y = 0;
    gtk_window_get_position(window_, &x, &y);
    return command::Position{x * scale(), y * scale()};
}

Result<bool> GtkWindowOps::is_maximized() { return static_cast<bool>(gtk_window_is_maximized(window_)); }
Result<bool> GtkWindowOps::is_visible() { return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window_))); }

Result<void> GtkWindowOps::maximize() {
    gtk_window_maximize(window_);
    return {};
}

Result<void> GtkWindowOps::unmaximize() {
    gtk_window_unmaximize(window_);
    return {};
}

Result<void> GtkWindowOps::set_min_inner_size(command::Size logical) {
    // Only the minimum counts (GDK_HINT_MIN_SIZE); the gravity, whose zero is no gravity at
    // all, is set to GDK's default below.
    GdkGeometry geometry{};  // NOLINT(bugprone-invalid-enum-default-initialization)
    geometry.min_width = logical.width;
    geometry.min_height = logical.height;
    geometry.win_gravity = GDK_GRAVITY_NORTH_WEST;
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    return {};
}

Result<void> GtkWindowOps::set_inner_size_logical(command::Size logical) {
    gtk_window_resize(window_, logical.width, logical.height);
    // GTK may go on reporting the old size until the resize has been handled, so center() takes
    // the size from here.
    requested_logical_ = logical;
    return {};
}

Result<void> GtkWindowOps::set_inner_size_physical(command::Size physical) {
    // Whole-number division drops the remainder: at scale 2, a width of 1601 becomes 800 and reads
    // back as 1600.
    return set_inner_size_logical(command::Size{physical.width / scale(), physical.height / scale()});
}

Result<void> GtkWindowOps::set_outer_position(command::Position physical) {
    if (positions_unavailable(window_)) return {};
    move_to(physical.x / scale(), physical.y / scale());
    return {};
}

Result<void> GtkWindowOps::center() {
    if (positions_unavailable(window_)) return {};
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
    // A window not yet realized has no GdkWindow to locate, so the primary monitor stands in. A
    // display may have no primary one, hence the fallback to the first monitor.
    GdkMonitor* monitor =
        gdk_window ? gdk_display_get_monitor_at_window(display, gdk_window) : gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return fail("no monitor to centre the window on");
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0, height = 0;
    gtk_window_get_size(window_, &width, &height);
    // Used once and cleared, so a later call without a new request centres by the size GTK
    // reports, which the user may have changed meanwhile.
    if (auto requested = std::exchange(requested_logical_, std::nullopt)) {
        width = requested->width;
        height = requested->height;
    }
    // The work area need not start at zero, so its origin is added. An 800x600 window in a
    // 1920x1040 area at (0, 0) goes to (560, 220).
    move_to(area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
    return {};
}

Result<void> GtkWindowOps::show() {
    gtk_widget_show(GTK_WIDGET(window_));
    return {};
}

Result<void> GtkWindowOps::hide() {
    if (gtk_widget_get_visible(GTK_WIDGET(window_))) {
        // Read before hiding, while GTK can still tell it. If the read fails, the stored value is
        // emptied rather than left at an older position.
        auto position = outer_position();
        position_when_hidden_ = position ? std::optional(*position) : std::nullopt;
    }
    gtk_widget_hide(GTK_WIDGET(window_));
    return {};
}

Result<void> GtkWindowOps::unminimize() {
    gtk_window_deiconify(window_);
    return {};
}

Result<void> GtkWindowOps::set_focus() {
    // Presenting does more than focus: it also shows a hidden window and restores a minimized one.
    gtk_window_present(window_);
    return {};
}

}  // namespace corvane::shell
