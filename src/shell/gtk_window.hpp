// Window operations on a GtkWindow.
#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "command/window.hpp"

namespace corvane::shell {

class GtkWindowOps final : public command::Window {
public:
    explicit GtkWindowOps(GtkWindow* window) : window_(window) {}

    Result<command::Size> inner_size() override;
    Result<command::Position> outer_position() override;
    Result<bool> is_maximized() override;
    Result<bool> is_visible() override;
    Result<void> maximize() override;
    Result<void> unmaximize() override;
    Result<void> set_min_inner_size(command::Size logical) override;
    Result<void> set_inner_size_logical(command::Size logical) override;
    Result<void> set_inner_size_physical(command::Size physical) override;
    Result<void> set_outer_position(command::Position physical) override;
    Result<void> center() override;
    Result<void> show() override;
    Result<void> hide() override;
    Result<void> unminimize() override;
    Result<void> set_focus() override;

private:
    int scale() const;
    void move_to(int logical_x, int logical_y);
    GtkWindow* window_;
    // The last size asked for: the window system applies a resize later, and centring right
    // after one must use the new size, not the one still reported.
    std::optional<command::Size> requested_logical_;
    // Where the window was when hide() hid it (outer, physical).
    std::optional<command::Position> position_when_hidden_;
};

}  // namespace corvane::shell
