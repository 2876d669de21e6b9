// A window that records every operation asked of it, for host logic that drives the
// main window. Operations named in `failing` fail with "<name> failed".
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "command/window.hpp"

namespace corvane::testing {

// Each operation is logged in `calls` first, then checked against `failing`, and only then touches
// the fields. Getters read the same fields the setters change, so a test sees the effect of
// earlier calls.
class RecordingWindow final : public command::Window {
public:
    command::Size size{1180, 800};                        // inner, physical
    std::optional<command::Position> position{{40, 30}};  // none: unreadable
    bool maximized = false;
    bool visible = true;
    // Bare operation names without arguments: "set_inner_size_logical" makes that call fail for
    // every size.
    std::set<std::string> failing;
    std::vector<std::string> calls;

    Result<command::Size> inner_size() override {
        if (auto f = record("inner_size")) return *f;
        return size;
    }
    Result<command::Position> outer_position() override {
        if (auto f = record("outer_position")) return *f;
        // An empty `position` fails with its own text, distinct from the "outer_position failed"
        // of a listed name.
        if (!position) return fail("position unreadable");
        return *position;
    }
    Result<bool> is_maximized() override {
        if (auto f = record("is_maximized")) return *f;
        return maximized;
    }
    Result<bool> is_visible() override {
        if (auto f = record("is_visible")) return *f;
        return visible;
    }
    Result<void> maximize() override {
        return act("maximize", [&] { maximized = true; });
    }
    Result<void> unmaximize() override {
        return act("unmaximize", [&] { maximized = false; });
    }
    Result<void> set_min_inner_size(command::Size logical) override {
        // Logged only; `size` is not raised to the minimum.
        return act("set_min_inner_size " + text(logical), [] {});
    }
    Result<void> set_inner_size_logical(command::Size logical) override {
        // Stored unscaled, as if the scale factor were 1: after 800x600 logical, inner_size
        // answers 800x600.
        return act("set_inner_size_logical " + text(logical), [&] { size = logical; });
    }
    Result<void> set_inner_size_physical(command::Size physical) override {
        return act("set_inner_size_physical " + text(physical), [&] { size = physical; });
    }
    Result<void> set_outer_position(command::Position physical) override {
        // Also makes an unreadable position readable again, since the optional now holds a value.
        return act("set_outer_position " + std::to_string(physical.x) + "," + std::to_string(physical.y),
                   [&] { position = physical; });
    }
    Result<void> center() override {
        return act("center", [] {});
    }
    Result<void> show() override {
        return act("show", [&] { visible = true; });
    }
    Result<void> hide() override {
        return act("hide", [&] { visible = false; });
    }
    Result<void> unminimize() override {
        return act("unminimize", [] {});
    }
    Result<void> set_focus() override {
        return act("set_focus", [] {});
    }

private:
    static std::string text(command::Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

    // The failure for `call` (recorded either way), or nothing when it succeeds.
    std::optional<Failure> record(const std::string& call) {
        calls.push_back(call);
        // Drops the arguments: "set_min_inner_size 800x600" gives "set_min_inner_size". With no
        // space, find returns npos and substr keeps the whole text, so "show" stays "show".
        const std::string name = call.substr(0, call.find(' '));
        if (failing.contains(name)) return fail(name + " failed");
        return std::nullopt;
    }
    template <class F>
    Result<void> act(const std::string& call, F change) {
        // A failing operation returns here, logged but with the state unchanged.
        if (auto f = record(call)) return *f;
        change();
        return {};
    }
};

}  // namespace corvane::testing
