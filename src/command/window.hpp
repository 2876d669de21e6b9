// The operations host code may perform on a native window. Each succeeds or fails with
// the window system's text. Called on the event-loop thread only.
#pragma once

#include "common/result.hpp"

namespace corvane::command {

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

struct Position {
    int x = 0;
    int y = 0;
    bool operator==(const Position&) const = default;
};

class Window {
public:
    virtual ~Window() = default;

    virtual Result<Size> inner_size() = 0;          // physical pixels
    virtual Result<Position> outer_position() = 0;  // physical pixels; fails where it cannot be read
    virtual Result<bool> is_maximized() = 0;
    virtual Result<bool> is_visible() = 0;
    virtual Result<void> maximize() = 0;
    virtual Result<void> unmaximize() = 0;
    virtual Result<void> set_min_inner_size(Size logical) = 0;
    virtual Result<void> set_inner_size_logical(Size logical) = 0;
    virtual Result<void> set_inner_size_physical(Size physical) = 0;
    virtual Result<void> set_outer_position(Position physical) = 0;
    virtual Result<void> center() = 0;
    virtual Result<void> show() = 0;
    virtual Result<void> hide() = 0;
    virtual Result<void> unminimize() = 0;
    virtual Result<void> set_focus() = 0;
};

}  // namespace corvane::command
