// The close request: hide behind the tray, or let the window close.
#include <gtest/gtest.h>

#include "main/close_policy.hpp"
#include "support/recording_window.hpp"

using namespace corvane;

namespace {

TEST(ClosePolicy, DecisionTable) {
    const struct {
        const char* name;
        bool tray;
        // An empty inner value means the preferences load but lack the setting, which still hides
        // the window; an empty outer value makes the load fail and the close go ahead.
        std::optional<std::optional<bool>> close_to_tray;  // none: the preferences cannot be read
        bool hide_fails;
        bool keep_open;
        bool hide_called;
    } cases[] = {
        {"no tray", false, std::optional<bool>(true), false, false, false},
        {"unreadable preferences", true, std::nullopt, false, false, false},
        {"closeToTray false", true, std::optional<bool>(false), false, false, false},
        {"closeToTray true", true, std::optional<bool>(true), false, true, true},
        {"closeToTray absent", true, std::optional<bool>(), false, true, true},
        {"hide fails", true, std::optional<bool>(true), true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        corvane::testing::RecordingWindow window;
        if (c.hide_fails) window.failing = {"hide"};
        int loads = 0;
        auto load = [&]() -> Result<desktop::Preferences> {
            ++loads;
            if (!c.close_to_tray) return fail("Cannot read desktop preferences: broken");
            desktop::Preferences preferences;
            preferences.close_to_tray = *c.close_to_tray;
            return preferences;
        };
        EXPECT_EQ(desktop::hide_instead_of_close(c.tray, load, &window), c.keep_open);
        EXPECT_EQ(loads, c.tray ? 1 : 0) << "read afresh only when a tray exists";
        // A failed hide is still recorded, so the last row expects one call although the result is
        // false.
        EXPECT_EQ(window.calls, c.hide_called ? std::vector<std::string>{"hide"} : std::vector<std::string>{});
    }
}

TEST(ClosePolicy, WithoutAWindowTheCloseGoesAhead) {
    auto load = []() -> Result<desktop::Preferences> { return desktop::Preferences{}; };
    EXPECT_FALSE(desktop::hide_instead_of_close(true, load, nullptr));
}

}  // namespace
