// Full screen and mirroring of the pet's screen from fixed window-list readings.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "IdleRig.hpp"

namespace nappaw {
namespace {

using testing_idle::IdleRig;

// Process ids for the three roles a window's owner can have: the pet itself, the frontmost
// application and some other application. They must differ, since the full-screen test tells the
// roles apart by id alone.
constexpr std::int32_t kOwn = 100;
constexpr std::int32_t kFront = 200;
constexpr std::int32_t kOther = 300;

const DesktopScreen kScreen = testing_idle::screenOf(1, Rect(0, 0, 1920, 1080));
const DesktopScreen kRight = testing_idle::screenOf(2, Rect(1920, 0, 1920, 1080));

// An alpha that is left out means the list gave none; such a window counts as visible.
ProbeWindow window(std::int32_t pid, int layer, Rect bounds, std::optional<double> alpha = std::nullopt) {
    ProbeWindow w;
    w.ownerPID = pid;
    w.ownerName = "app";
    w.layer = layer;
    w.bounds = bounds;
    w.alpha = alpha;
    return w;
}

// The same window with one reading missing.
ProbeWindow withoutOwner(ProbeWindow w) {
    w.ownerPID.reset();
    return w;
}
// The layer is emptied and not set to 0, because 0 is the layer of ordinary windows and would make
// the window count.
ProbeWindow withoutLayer(ProbeWindow w) {
    w.layer.reset();
    return w;
}
ProbeWindow withoutBounds(ProbeWindow w) {
    w.bounds.reset();
    return w;
}

struct FullScreenCase {
    // Also used as the name of the test, so it may hold letters, digits and underscores and must
    // be unique within the table.
    std::string name;
    std::vector<ProbeWindow> windows;  // front to back
    double inset;
    bool expected;
};

class FrontAppFullscreen : public ::testing::TestWithParam<FullScreenCase> {};

// The windows are walked from front to back. Windows that cannot be judged are passed over, and
// the first ordinary one that overlaps the screen enough gives the answer, whatever lies behind
// it.
TEST_P(FrontAppFullscreen, TheFirstOrdinaryWindowOverTheScreenDecides) {
    IdleRig rig;
    rig.probes.pid = kOwn;
    rig.probes.frontmost = kFront;
    rig.probes.inset = GetParam().inset;
    rig.probes.windows = GetParam().windows;
    EXPECT_EQ(rig.monitor.isFrontAppFullscreen(kScreen), GetParam().expected);
}

const Rect kFull(0, 0, 1920, 1080);
// Leaves the top 25 points free and reaches the bottom edge, 25 + 1055 = 1080, like a window under
// a menu bar.
const Rect kMaximised(0, 25, 1920, 1055);
// Starts right under an inset of 32 points and ends at 32 + 1048 = 1080. It counts as full screen
// when the screen reports that inset.
const Rect kBelowInset(0, 32, 1920, 1048);

// Edges may be off by up to two points: the second case starts at 1.5 and -2 and ends at 1920 and
// 1081. A floating window, here layer 3, counts when it belongs to the frontmost application and
// covers the screen; if it does not cover it, the search goes on. The window starting at 1500 has
// 420 of its 1920 points on the screen, under half, so the one behind it decides. NaN and infinite
// readings must not pass as a match.
INSTANTIATE_TEST_SUITE_P(
    Table, FrontAppFullscreen,
    ::testing::Values(
        FullScreenCase{"another_app_full_screen", {window(kOther, 0, kFull)}, 0, true},
        FullScreenCase{"within_two_points", {window(kOther, 0, Rect(1.5, -2, 1918.5, 1083))}, 0, true},
        FullScreenCase{"maximised_no_inset", {window(kOther, 0, kMaximised)}, 0, false},
        FullScreenCase{"below_the_inset", {window(kOther, 0, kBelowInset)}, 32, true},
        FullScreenCase{"own_window_skipped", {window(kOwn, 0, kFull)}, 0, false},
        FullScreenCase{"no_owner_skipped", {withoutOwner(window(kOther, 0, kFull))}, 0, false},
        FullScreenCase{"no_layer_skipped", {withoutLayer(window(kOther, 0, kFull))}, 0, false},
        FullScreenCase{"no_bounds_skipped", {withoutBounds(window(kOther, 0, kFull))}, 0, false},
        FullScreenCase{"small_window_never_considered",
                       {window(kOther, 0, Rect(0, 0, 100, 100)), window(kOther, 0, kFull)}, 0, true},
        FullScreenCase{"invisible_window_never_considered",
                       {window(kOther, 0, kMaximised, 0.0), window(kOther, 0, kFull)}, 0, true},
        FullScreenCase{"nan_alpha_skipped",
                       {window(kOther, 0, kFull, std::numeric_limits<double>::quiet_NaN())}, 0, false},
        FullScreenCase{"visible_alpha_counts", {window(kOther, 0, kFull, 0.5)}, 0, true},
        FullScreenCase{"frontmost_floating_window", {window(kFront, 3, kFull)}, 0, true},
        FullScreenCase{"background_floating_window_passed_over", {window(kOther, 3, kFull)}, 0, false},
        FullScreenCase{"frontmost_floating_not_covering_then_full",
                       {window(kFront, 3, kMaximised), window(kOther, 0, kFull)}, 0, true},
        FullScreenCase{"first_ordinary_window_decides",
                       {window(kOther, 0, kMaximised), window(kOther, 0, kFull)}, 0, false},
        FullScreenCase{"below_the_ordinary_windows_skipped", {window(kOther, -20, kFull)}, 0, false},
        FullScreenCase{"other_screen_not_overlapping", {window(kOther, 0, Rect(1920, 0, 1920, 1080))}, 0, false},
        FullScreenCase{"overlap_under_half_skipped",
                       {window(kOther, 0, Rect(1500, 0, 1920, 1080)), window(kOther, 0, kFull)}, 0, true},
        FullScreenCase{"infinite_bounds_skipped",
                       {window(kOther, 0, Rect(0, 0, std::numeric_limits<double>::infinity(), 1080))}, 0, false}),
    [](const auto& info) { return info.param.name; });

TEST(ScreenProbes, NoScreenNoListOrNoFrontmostAnswerFalse) {
    IdleRig rig;
    rig.probes.windows = std::vector<ProbeWindow>{window(kOther, 0, kFull)};
    EXPECT_FALSE(rig.monitor.isFrontAppFullscreen(std::nullopt));
    EXPECT_FALSE(rig.monitor.isScreenSharingActive(std::nullopt));
    // A list that could not be read is different from an empty one, and it too must answer false.
    rig.probes.windows = std::nullopt;
    EXPECT_FALSE(rig.monitor.isFrontAppFullscreen(kScreen));
    // Without a frontmost application a floating window counts for nobody.
    rig.probes.frontmost = std::nullopt;
    // The owner id 0 is chosen on purpose: a missing frontmost application must not be treated as
    // id 0, or this window would match it.
    rig.probes.windows = std::vector<ProbeWindow>{window(0, 3, kFull)};
    EXPECT_FALSE(rig.monitor.isFrontAppFullscreen(kScreen));
}

TEST(ScreenProbes, DisplayBoundsComeFromTheDisplayElseTheFrame) {
    IdleRig rig;
    // Display 2 is larger than the 1920 by 1080 frame of its screen, and display 1 has no width.
    // The first shows that the display's rectangle wins, the second that an empty one falls back
    // to the frame.
    rig.probes.displays = {{2, Rect(1920, 0, 2560, 1440)}, {1, Rect(0, 0, 0, 1080)}};
    EXPECT_EQ(rig.monitor.displayBounds(kRight), Rect(1920, 0, 2560, 1440));
    EXPECT_EQ(rig.monitor.displayBounds(kScreen), kScreen.frame);  // an empty display rectangle
    DesktopScreen unnamed = kScreen;
    // Without an id there is no display to look up, so the frame is used.
    unnamed.displayID.reset();
    EXPECT_EQ(rig.monitor.displayBounds(unnamed), kScreen.frame);
    // The window on the right display covers it by the display's bounds.
    rig.probes.frontmost = kFront;
    rig.probes.windows = std::vector<ProbeWindow>{window(kOther, 0, Rect(1920, 0, 2560, 1440))};
    EXPECT_TRUE(rig.monitor.isFrontAppFullscreen(kRight));
}

// Mirroring is asked by display id, and neither answer, yes or no, may cost a reading of the
// window list.
TEST(ScreenProbes, AMirroredDisplayIsSharedWithoutReadingWindows) {
    IdleRig rig;
    rig.probes.mirrored = {2};
    EXPECT_TRUE(rig.monitor.isScreenSharingActive(kRight));
    EXPECT_FALSE(rig.monitor.isScreenSharingActive(kScreen));
    EXPECT_EQ(rig.probes.windowListReads, 0);
}

TEST(ScreenProbes, TheTickReadsTheWindowListOnlyForTheFullScreenTest) {
    IdleRig rig;
    rig.probes.screenList = {kScreen};
    // A single tick with one screen present. A second reading within the same tick would raise the
    // count to 2.
    rig.monitor.tick();
    EXPECT_EQ(rig.probes.windowListReads, 1);
}

}  // namespace
}  // namespace nappaw
