// The other applications' windows on the pet's screen, read from window lists made up
// for each case (bottom to top, as the window list answers).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "desktopplay/core/NonFinite.hpp"
#include "desktopplay/DirectPlayWindowQueries.hpp"

namespace nappaw {
namespace {

using desktopplay_test::kInf;
using desktopplay_test::kNaN;

// Windows carrying this process id belong to the pet's own application. It must differ from the
// 700 that window() gives by default, or plain windows would be dropped as own ones.
constexpr std::int32_t kOwnPID = 4242;
// The pet's screen: the left one of two, with a 28 pt panel on top.
const DirectPlayScreenFrames kScreen{{0, 0, 1920, 1080}, {0, 28, 1920, 1052}};

// Fills in only number, owner and bounds. Everything else keeps DesktopWindow's own defaults,
// which the "plain" case shows to be those of a visible, normal window.
DesktopWindow window(DesktopWindowId id, Rect bounds, std::int32_t pid = 700) {
    DesktopWindow w;
    w.id = id;
    w.ownerPID = pid;
    w.bounds = bounds;
    return w;
}

struct FilterCase {
    const char* name;
    DesktopWindow window;
    bool kept;
};

// Works on its own copy of the window, so each row changes one detail and leaves the others alone.
DesktopWindow with(DesktopWindow w, auto change) {
    change(w);
    return w;
}

// Lies well inside the screen and above the size limits, so a case built on it is decided by the
// one thing it changes.
const Rect kPlain{100, 100, 600, 400};

// The limits are tested from both sides. A window needs at least 120 x 80 points, and its part on
// the screen at least 80 x 60: at x 1840 there are 1920 - 1840 = 80 points left and it stays, at
// 1841 only 79 and it goes; at y 1020 there are 60, at 1021 only 59. An alpha of 0.05 is too
// faint, 0.06 is not, and alpha counts only when hasAlpha is set. Being off by 0.5 still counts as
// screen-sized, being off by 1 does not.
const FilterCase kFilterCases[] = {
    {"plain", window(1, kPlain), true},
    {"smallest", window(1, {100, 100, 120, 80}), true},
    {"tooNarrow", window(1, {100, 100, 119.9, 400}), false},
    {"tooLow", window(1, {100, 100, 600, 79.9}), false},
    {"ghostAlpha", with(window(1, kPlain), [](auto& w) { w.hasAlpha = true; w.alpha = 0.05; }), false},
    {"faintAlpha", with(window(1, kPlain), [](auto& w) { w.hasAlpha = true; w.alpha = 0.06; }), true},
    {"alphaNotSet", with(window(1, kPlain), [](auto& w) { w.alpha = 0; }), true},
    {"alphaNaN", with(window(1, kPlain), [](auto& w) { w.hasAlpha = true; w.alpha = kNaN; }), false},
    {"otherScreen", window(1, {1920, 100, 600, 400}), false},
    {"overlapTooNarrow", window(1, {1841, 100, 600, 400}), false},
    {"overlapJustWideEnough", window(1, {1840, 100, 600, 400}), true},
    {"overlapTooLow", window(1, {100, 1021, 600, 400}), false},
    {"overlapJustHighEnough", window(1, {100, 1020, 600, 400}), true},
    {"ownWindow", window(1, kPlain, kOwnPID), false},
    {"noPID", window(1, kPlain, 0), false},
    {"negativePID", window(1, kPlain, -3), false},
    {"menuBarLayer", with(window(1, kPlain), [](auto& w) { w.layer = window_layer::kDock; }), false},
    {"floatingLayer", with(window(1, kPlain), [](auto& w) { w.layer = window_layer::kFloating; }), false},
    {"belowLayer", with(window(1, kPlain), [](auto& w) { w.layer = window_layer::kBelow; }), false},
    {"offscreen", with(window(1, kPlain), [](auto& w) { w.isOnscreen = false; }), false},
    {"noNumber", window(0, kPlain), false},
    {"nanBounds", window(1, {kNaN, 100, 600, 400}), false},
    {"infiniteWidth", window(1, {100, 100, std::numeric_limits<double>::infinity(), 400}), false},
    {"screenSized", window(1, {0, 0, 1920, 1080}), false},
    {"almostScreenSized", window(1, {0.4, 0, 1920, 1080.5}), false},
    {"screenSizedButOneOff", window(1, {1, 0, 1920, 1080}), true},
};

class WindowFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(WindowFilter, KeepsOnlyVisibleNormalWindowsOfOthersOnThePetsScreen) {
    const FilterCase& c = GetParam();
    // The window stands alone in the list, so the result depends on its own properties and not on
    // what lies above or below it.
    const std::vector<DesktopWindow> list{c.window};
    const auto records = otherAppWindowsOnScreen(list, kScreen, kOwnPID, ScreenSizedWindows::leaveOut);
    EXPECT_EQ(records.size(), c.kept ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowFilter, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same window goes through both modes, so the mode alone makes the difference.
TEST(DirectPlayWindows, AScreenSizedWindowCountsOnlyWhenAskedFor) {
    const std::vector<DesktopWindow> list{window(9, {0, 0, 1920, 1080})};
    EXPECT_TRUE(otherAppWindowsOnScreen(list, kScreen, kOwnPID, ScreenSizedWindows::leaveOut).empty());
    ASSERT_EQ(otherAppWindowsOnScreen(list, kScreen, kOwnPID, ScreenSizedWindows::include).size(), 1u);
}

TEST(DirectPlayWindows, ComeFrontToBackWithPlaygroundRectanglesBelowThePanel) {
    const std::vector<DesktopWindow> bottomToTop{
        window(1, {0, 28, 800, 600}, 701),
        window(2, {50, 60, 900, 500}, kOwnPID),  // the pet's own panel: never reported
        window(3, {300, 200, 640, 480}, 702),
    };
    const auto records = otherAppWindowsOnScreen(bottomToTop, kScreen, kOwnPID, ScreenSizedWindows::leaveOut);
    ASSERT_EQ(records.size(), 2u);
    // Each record holds the owner, the window number, the bounds on the screen and the playground
    // rectangle. The playground begins below the 28 pt panel, so y 200 becomes 172 and y 28
    // becomes 0, while x and the size stay. Window 3 comes first because it was last in the list.
    EXPECT_EQ(records[0], (DirectPlayWindowRecord{702, 3, {300, 200, 640, 480}, {300, 172, 640, 480}}));
    EXPECT_EQ(records[1], (DirectPlayWindowRecord{701, 1, {0, 28, 800, 600}, {0, 0, 800, 600}}));
    EXPECT_TRUE(otherAppWindowsOnScreen({}, kScreen, kOwnPID, ScreenSizedWindows::include).empty());
}

TEST(DirectPlayWindows, TheFrontWindowIsTheFrontmostApplicationsTopWindowScreenSizedIncluded) {
    const std::vector<DesktopWindow> bottomToTop{
        window(1, {100, 100, 600, 400}, 701),
        window(2, {200, 150, 600, 400}, 701),
        window(3, {0, 0, 1920, 1080}, 702),  // full screen
        window(4, {400, 300, 600, 400}, 703),
    };
    // Turns "no record" into -1, a number no window here has, so that every expectation is a plain
    // comparison.
    const auto front = [&](std::optional<std::int32_t> frontPID) {
        const auto record = frontWindowRecord(bottomToTop, kScreen, frontPID, kOwnPID);
        return record ? static_cast<int>(record->windowID) : -1;
    };
    // Application 701 owns windows 1 and 2; the later one in the list lies on top and is answered.
    // For 702 the answer is window 3 although window 4 lies above it: the process id picks the
    // application, and stacking matters only among its own windows.
    EXPECT_EQ(front(701), 2);
    EXPECT_EQ(front(702), 3);
    EXPECT_EQ(front(703), 4);
    EXPECT_EQ(front(799), -1) << "the application shows no window here";
    EXPECT_EQ(front(std::nullopt), -1) << "no frontmost application";
    EXPECT_EQ(front(kOwnPID), -1) << "this application in front";
}

}  // namespace
}  // namespace nappaw
