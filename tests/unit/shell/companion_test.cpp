// Companion state, commands, view switch and the tray menu (which builds on the GTK tray)
// against a recording window.
#include <gtest/gtest.h>

#include <stdexcept>

#include "companion/companion_commands.hpp"
#include "companion/companion_state.hpp"
#include "companion/tray_menu.hpp"
#include "companion/view_switch.hpp"
#include "support/recording_shell.hpp"
#include "support/recording_window.hpp"

using namespace corvane;
using companion::Companion;
using companion::CompanionInfo;
using companion::CompanionView;
using Calls = std::vector<std::string>;

namespace {

// Gives each test a fresh window, app and host. The app points at the window and the host is built
// on the app and runtime, so the members are declared in that order and destroyed in reverse.
class CompanionTest : public ::testing::Test {
protected:
    CompanionTest() {
        // Commands and view switches look the state up in the app, so it must be registered before
        // a test body runs.
        app.states().manage<Companion>();
        app.window = &window;
    }
    Companion& state() { return app.states().get<Companion>(); }
    // Joins event name and payload into one text, so a single comparison covers both along with
    // the order. Unlike take_calls it clears nothing.
    std::vector<std::string> emitted() {
        std::vector<std::string> texts;
        for (const auto& e : app.emitted) texts.push_back(e.event + " " + e.payload.dump());
        return texts;
    }
    // The calls since the last look.
    Calls take_calls() { return std::exchange(window.calls, {}); }

    corvane::testing::RecordingWindow window;
    corvane::testing::RecordingApp app;
    platform::Runtime runtime{1, 1};
    command::Host host{app, runtime, nullptr};
};

// The steps that bring the window forward; they end every successful switch, even one to the
// current view.
const Calls FRONT{"show", "unminimize", "set_focus"};

Calls with_front(Calls calls) {
    calls.insert(calls.end(), FRONT.begin(), FRONT.end());
    return calls;
}

// Compared as text because key order and the lack of spaces matter here. The full view is written
// as "dashboard".
TEST(CompanionInfoText, IsCompactWithKeysInOrder) {
    EXPECT_EQ(companion::write_companion_info({CompanionView::quick, true}),
              R"({"view":"quick","trayAvailable":true})");
    EXPECT_EQ(companion::write_companion_info({CompanionView::full, false}),
              R"({"view":"dashboard","trayAvailable":false})");
}

// A view is either a plain string or a map with one key whose value is null. Names are
// case-sensitive, so "Quick" is refused, and a missing key gets another text than an explicit
// null.
TEST_F(CompanionTest, ViewArgumentReader) {
    const std::string prefix = "invalid args `view` for command `companion_view`: ";
    const struct {
        command::Json args;
        std::string error;  // empty: accepted
    } cases[] = {
        {{{"view", "quick"}}, ""},
        {{{"view", {{"quick", nullptr}}}}, ""},
        {{{"view", {{"dashboard", nullptr}}}}, ""},
        {{{"view", "Quick"}}, "unknown variant `Quick`, expected `dashboard` or `quick`"},
        {{{"view", ""}}, "unknown variant ``, expected `dashboard` or `quick`"},
        {{{"view", {{"other", nullptr}}}}, "unknown variant `other`, expected `dashboard` or `quick`"},
        {{{"view", command::Json::object()}}, "invalid value: map, expected map with a single key"},
        {{{"view", {{"quick", nullptr}, {"dashboard", nullptr}}}},
         "invalid value: map, expected map with a single key"},
        {{{"view", {{"quick", 1}}}}, "invalid type: integer `1`, expected unit variant"},
        {{{"view", nullptr}}, "invalid type: null, expected string or map"},
        {{{"view", true}}, "invalid type: boolean `true`, expected string or map"},
        {{{"view", 5}}, "invalid type: integer `5`, expected string or map"},
        {{{"view", command::Json::array()}}, "invalid type: sequence, expected string or map"},
        {command::Json::object(), "command companion_view missing required key view"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        // Empties the record, so that the check for no calls below sees only this row and not the
        // window steps of an accepted one.
        const auto before = take_calls();
        auto answer = corvane::testing::call(host, "companion_view", c.args);
        if (c.error.empty()) {
            EXPECT_TRUE(answer.ok) << answer.error;
        } else {
            EXPECT_FALSE(answer.ok);
            EXPECT_EQ(answer.error, prefix + c.error);
            EXPECT_TRUE(window.calls.empty()) << "the body must not run";
        }
    }
}

// Shows the starting state: the full view, and no tray until something sets tray_available.
TEST_F(CompanionTest, InfoBeforeTheTrayIsBuilt) {
    auto answer = corvane::testing::call(host, "companion_info", command::Json::object());
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.value, (command::Json{{"view", "dashboard"}, {"trayAvailable", false}}));
}

TEST_F(CompanionTest, MaximizedFullWindowToQuickAndBack) {
    window.size = {2360, 1600};
    window.position = command::Position{100, 50};
    window.maximized = true;

    auto quick = corvane::testing::call(host, "companion_view", {{"view", "quick"}});
    ASSERT_TRUE(quick.ok) << quick.error;
    EXPECT_EQ(quick.value, (command::Json{{"view", "quick"}, {"trayAvailable", false}}));
    // Size, position and maximized state are read before unmaximize changes them. The minimum
    // drops to 480x400 before the resize, since a width of 600 is below the full view's minimum of
    // 680.
    EXPECT_EQ(take_calls(), with_front({"inner_size", "outer_position", "is_maximized", "unmaximize",
                                        "set_min_inner_size 480x400", "set_inner_size_logical 600x640", "center"}));

    // A second switch to the current view only brings the window forward: the saved
    // geometry of the full window stays.
    ASSERT_TRUE(companion::switch_companion_view(app, true));
    // No geometry is read here; doing so would overwrite the saved 2360x1600 with the quick
    // window's size.
    EXPECT_EQ(take_calls(), FRONT);

    auto back = corvane::testing::call(host, "companion_view", {{"view", "dashboard"}});
    ASSERT_TRUE(back.ok) << back.error;
    // The size goes back in physical pixels, just as it was read. Maximizing follows size and
    // position, so both are applied to the normal window first.
    EXPECT_EQ(take_calls(), with_front({"set_min_inner_size 680x500", "set_inner_size_physical 2360x1600",
                                        "set_outer_position 100,50", "maximize"}));
    // The outer value is the result of taking the lock, the inner one the optional geometry, which
    // a restore uses up.
    EXPECT_FALSE(state().saved_geometry.lock().value()->has_value());
    // Three switches give three events: the repeated switch to quick announces its view as well.
    EXPECT_EQ(emitted(), (std::vector<std::string>{
                             R"(companion-view {"view":"quick","trayAvailable":false})",
                             R"(companion-view {"view":"quick","trayAvailable":false})",
                             R"(companion-view {"view":"dashboard","trayAvailable":false})",
                         }));
}

// Without a position to return to, the switch leaves out "center" and the way back leaves out
// "set_outer_position". Size is still saved and restored, and unmaximize is called although the
// window was not maximized.
TEST_F(CompanionTest, UnreadablePositionIsNeitherCentredNorRestored) {
    window.position.reset();
    ASSERT_TRUE(companion::switch_companion_view(app, true));
    EXPECT_EQ(take_calls(), with_front({"inner_size", "outer_position", "is_maximized", "unmaximize",
                                        "set_min_inner_size 480x400", "set_inner_size_logical 600x640"}));
    ASSERT_TRUE(companion::switch_companion_view(app, false));
    EXPECT_EQ(take_calls(), with_front({"set_min_inner_size 680x500", "set_inner_size_physical 1180x800"}));
}

// The view changes and the event goes out only after the sizing steps succeed, so an error in one
// of them leaves the full view in force.
TEST_F(CompanionTest, FailedWindowStepLeavesTheViewAndSendsNoEvent) {
    window.failing = {"set_inner_size_logical"};
    auto result = companion::switch_companion_view(app, true);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "set_inner_size_logical failed");
    EXPECT_EQ(**state().view.lock(), CompanionView::full);
    EXPECT_TRUE(state().saved_geometry.lock().value()->has_value()) << "stored before the failing step";
    EXPECT_TRUE(app.emitted.empty());
}

// A restore takes the geometry out of the state before applying it, so a failure on the way loses
// it.
TEST_F(CompanionTest, FailedRestoreLosesTheGeometryThenOnlyTheMinimumIsSet) {
    ASSERT_TRUE(companion::switch_companion_view(app, true));
    window.failing = {"set_inner_size_physical"};
    ASSERT_FALSE(companion::switch_companion_view(app, false));
    // Still quick, so the next attempt counts as a real change of view and not as a mere request
    // to come forward.
    EXPECT_EQ(**state().view.lock(), CompanionView::quick);
    window.failing.clear();
    take_calls();
    ASSERT_TRUE(companion::switch_companion_view(app, false));
    EXPECT_EQ(take_calls(), with_front({"set_min_inner_size 680x500"}));
}

// Showing is the first step after the view is stored and announced, so its failure is reported but
// undoes neither.
TEST_F(CompanionTest, FailureToShowComesAfterTheViewChanged) {
    window.failing = {"show"};
    auto result = companion::switch_companion_view(app, true);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "show failed");
    EXPECT_EQ(**state().view.lock(), CompanionView::quick);
    EXPECT_EQ(app.emitted.size(), 1u);
}

TEST_F(CompanionTest, NoMainWindow) {
    app.window = nullptr;
    auto result = companion::switch_companion_view(app, true);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Window unavailable");
    // With a tray present, hiding gets past its tray check and reaches the missing window.
    state().tray_available = true;
    EXPECT_EQ(corvane::testing::call(host, "companion_hide", command::Json::object()).error, "Window unavailable");
}

TEST_F(CompanionTest, BrokenViewLockFailsInfoAndSwitch) {
    try {
        // The exception leaves the block while this guard is held, and that marks the lock as
        // poisoned for later callers.
        auto view = state().view.lock();
        throw std::runtime_error("failed while holding the view");
    } catch (const std::runtime_error&) {
    }
    auto info = corvane::testing::call(host, "companion_info", command::Json::object());
    EXPECT_EQ(info.error, "poisoned lock: another task failed inside");
    auto result = companion::switch_companion_view(app, true);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "poisoned lock: another task failed inside");
    // The switch finds the broken lock before its first window step, so the window is left as it
    // was.
    EXPECT_TRUE(window.calls.empty());
}

// The tray is checked before the window is touched: without one, a hidden window could not be
// brought back from there.
TEST_F(CompanionTest, HideNeedsATray) {
    auto refused = corvane::testing::call(host, "companion_hide", command::Json::object());
    EXPECT_EQ(refused.error, "System tray unavailable. Minimize the window to keep Corvane running.");
    EXPECT_TRUE(window.calls.empty());

    state().tray_available = true;
    // Moves to quick first, so the later info answer can show that hiding does not change the
    // view.
    ASSERT_TRUE(companion::switch_companion_view(app, true));
    take_calls();
    auto hidden = corvane::testing::call(host, "companion_hide", command::Json::object());
    ASSERT_TRUE(hidden.ok);
    EXPECT_EQ(hidden.value, nullptr);
    EXPECT_EQ(take_calls(), Calls{"hide"});
    auto info = corvane::testing::call(host, "companion_info", command::Json::object());
    EXPECT_EQ(info.value, (command::Json{{"view", "quick"}, {"trayAvailable", true}}));

    window.failing = {"hide"};
    EXPECT_EQ(corvane::testing::call(host, "companion_hide", command::Json::object()).error, "hide failed");
}

TEST_F(CompanionTest, QuitAsksForExitCodeZero) {
    auto answer = corvane::testing::call(host, "companion_quit", command::Json::object());
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(app.exit_codes, std::vector<int>{0});
}

// Fixes the order and texts of the menu, and the ids that on_tray_menu_event receives.
TEST_F(CompanionTest, TrayMenuItems) {
    std::vector<std::pair<std::string, std::string>> items;
    for (const auto& item : companion::tray_menu_items()) items.emplace_back(item.id, item.text);
    EXPECT_EQ(items, (std::vector<std::pair<std::string, std::string>>{{"dashboard", "Open Corvane"},
                                                                       {"quick", "Quick Chat"},
                                                                       {"connection", "Connection settings\u2026"},
                                                                       {"quit", "Quit Corvane"}}));
}

TEST_F(CompanionTest, TrayQuitOnlyExits) {
    companion::on_tray_menu_event(app, "quit");
    EXPECT_EQ(app.exit_codes, std::vector<int>{0});
    EXPECT_TRUE(window.calls.empty());
    EXPECT_TRUE(app.emitted.empty());
}

TEST_F(CompanionTest, TrayConnectionReturnsToTheFullViewThenOpensTheConnectionPage) {
    ASSERT_TRUE(companion::switch_companion_view(app, true));
    // Drops the event of the switch to quick, leaving only what the menu item causes.
    app.emitted.clear();
    companion::on_tray_menu_event(app, "connection");
    EXPECT_EQ(**state().view.lock(), CompanionView::full);
    // The view event comes before the action, so a listener hears of the full view before it is
    // asked for the connection page.
    EXPECT_EQ(emitted(), (std::vector<std::string>{R"(companion-view {"view":"dashboard","trayAvailable":false})",
                                                   R"(companion-action "connection")"}));
}

// The rows share one state. The last starts from quick and ends in full, which shows that an
// unknown id selects the full view and is not ignored.
TEST_F(CompanionTest, TrayItemsSelectTheirView) {
    const struct {
        const char* id;
        CompanionView view;
    } cases[] = {{"quick", CompanionView::quick},
                 {"dashboard", CompanionView::full},
                 {"quick", CompanionView::quick},
                 {"Quick", CompanionView::full}};
    for (const auto& c : cases) {
        companion::on_tray_menu_event(app, c.id);
        EXPECT_EQ(**state().view.lock(), c.view) << c.id;
    }
}

// A menu event returns no answer, so a failed switch is written to standard error. The connection
// action is still sent, but no view event precedes it.
TEST_F(CompanionTest, TrayFailuresGoToStandardError) {
    app.window = nullptr;
    ::testing::internal::CaptureStderr();
    companion::on_tray_menu_event(app, "connection");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Cannot show Corvane: Window unavailable\n");
    EXPECT_EQ(emitted(), std::vector<std::string>{R"(companion-action "connection")"});
}

}  // namespace
