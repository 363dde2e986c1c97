// The perch's upkeep when the canvas changes size: the window read again in the new space
// keeps, moves, latches or drops the perch.
#include <string>

#include "world/windows/StrollFixture.hpp"
#include "world/windows/WindowPlays.hpp"
#include "world/desktopplays/IconStroll.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

// With the perch offset of 400 the pet sits at x 600, on a top at y 400.
constexpr Rect kWindow{200, 400, 900, 400};

// Each test begins with the pet already perched on window 7, 400 points from its left edge, so a
// test only has to change the window or the activity.
class PerchUpkeep : public StrollTest {
protected:
    void SetUp() override {
        StrollTest::SetUp();
        addWindow(7, kWindow);
        perchOn(7, 400);
    }
};

TEST_F(PerchUpkeep, ACanvasChangeMovesThePetWithItsWindow) {
    // The window moves first, so the upkeep that the canvas change sets off finds it at (150,
    // 430).
    findWindow(7)->bounds = kWindow.offsetBy(-50, 30);
    w().setCanvasSize({1400, 860});  // the setter runs the upkeep
    EXPECT_EQ(w().activity().value().kind, K::windowPerched);
    ASSERT_TRUE(w().activeWindowPerch());
    EXPECT_EQ(w().activeWindowPerch()->windowRect, kWindow.offsetBy(-50, 30));
    // The offset from the left edge is kept: x is 150 + 400 = 550, and y is 430 - 0.44 * 104 =
    // 384.24.
    const Point spot{150 + 400, standY(430)};
    EXPECT_EQ(w().petPos().value(), spot);
    EXPECT_EQ(w().windowPlaysFamily().perchedCommittedSpot(), std::optional<Point>(spot));
}

TEST_F(PerchUpkeep, AClosedWindowResetsAllMotion) {
    // An empty list means the window is closed, which is different from being listed but hidden or
    // faint.
    windows.stack.clear();
    w().windowPlaysFamily().revalidateWindowPerch();
    EXPECT_FALSE(w().activeWindowPerch());
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
}

TEST_F(PerchUpkeep, AWindowTheFiltersLeaveOutKeepsThePerch) {
    DesktopWindow* window = findWindow(7);
    window->hasAlpha = true;
    window->alpha = 0.05;  // listed, but too faint to perch on
    // Being in the list is enough to keep the perch, with its old rectangle, even though the
    // window could not be chosen for a new one.
    w().windowPlaysFamily().revalidateWindowPerch();
    ASSERT_TRUE(w().activeWindowPerch());
    EXPECT_EQ(w().activeWindowPerch()->windowRect, kWindow);
    EXPECT_EQ(w().activity().value().kind, K::windowPerched);
}

TEST_F(PerchUpkeep, AMinimisedWindowWithAnIdleCompanionResetsMotion) {
    // The activity is still windowPerched, not typing, so no latch can hold the perch here.
    findWindow(7)->isOnscreen = false;
    w().windowPlaysFamily().revalidateWindowPerch();
    EXPECT_FALSE(w().activeWindowPerch());
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
}

struct LatchCase {
    std::string name;
    double switchAgo;  // seconds since the desktop switch; negative: none
    bool keepsPerch;
};

class PerchUpkeepLatch : public PerchUpkeep, public ::testing::WithParamInterface<LatchCase> {};

// A window that left the desktop right after a desktop switch is on another desktop: the
// typing companion keeps its perch; later, it is gone.
TEST_P(PerchUpkeepLatch, ATypingPerchLatchesOnlyRightAfterADesktopSwitch) {
    const auto& c = GetParam();
    w().setActivity(K::typingCompanion);
    // A negative value leaves the switch time unset, which stands for no desktop switch at all.
    if (c.switchAgo >= 0) {
        // Stamping the time before advancing makes the switch exactly switchAgo seconds old when
        // the upkeep judges it.
        w().windowPlaysFamily().typingSpaceLatch().pendingSpaceSwitchAt = w().now();
        loop.advance(c.switchAgo);
    }
    // The window leaves only after the wait. Hidden earlier, it could be judged by a frame during
    // the advance, at a younger age than the case names.
    findWindow(7)->isOnscreen = false;
    w().windowPlaysFamily().revalidateWindowPerch();
    EXPECT_EQ(w().activeWindowPerch().has_value(), c.keepsPerch);
    EXPECT_EQ(w().windowPlaysFamily().typingSpaceLatch().isLatchedOffSpace, c.keepsPerch);
    if (c.keepsPerch) {
        EXPECT_EQ(w().windowPlaysFamily().typingSpaceLatch().latchedWindowID, std::optional<std::uint32_t>(7));
        // Latched already: a second upkeep changes nothing.
        w().windowPlaysFamily().revalidateWindowPerch();
        EXPECT_TRUE(w().activeWindowPerch());
    }
}

// The middle rows bracket the grace from both sides: a switch 1.95 s old still keeps the perch,
// one 2.1 s old does not.
INSTANTIATE_TEST_SUITE_P(Cases, PerchUpkeepLatch,
                         ::testing::Values(LatchCase{"justAfterTheSwitch", 0.5, true},
                                           LatchCase{"nearTheGraceEnd", 1.95, true},
                                           LatchCase{"afterTheGrace", 2.1, false},
                                           LatchCase{"noSwitch", -1, false}),
                         [](const ::testing::TestParamInfo<LatchCase>& info) { return info.param.name; });

TEST_F(PerchUpkeep, AVisibleWindowClearsTheLatchOfThatWindow) {
    auto& latch = w().windowPlaysFamily().typingSpaceLatch();
    // Set by hand, with the ID of the perched window, while that window is on screen. Seeing it
    // again must end the latch but leave the perch.
    latch.isLatchedOffSpace = true;
    latch.latchedWindowID = 7;
    w().windowPlaysFamily().revalidateWindowPerch();
    EXPECT_FALSE(w().windowPlaysFamily().typingSpaceLatch().isLatchedOffSpace);
    EXPECT_TRUE(w().activeWindowPerch());
}

TEST_F(PerchUpkeep, ATopTooHighUpDropsThePerchUnlessTheCompanionHoldsIt) {
    // For a pet of 104 points the limit is 0.86 * 104 = 89.44, and this top is at 60.
    findWindow(7)->bounds = {200, 60, 900, 400};  // top under 0.86 bodies
    w().windowPlaysFamily().revalidateWindowPerch();
    EXPECT_FALSE(w().activeWindowPerch());
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
}

TEST_F(PerchUpkeep, TheTypingCompanionKeepsAnUnusablePerch) {
    // The same window position as in the test before; the activity alone makes the difference. The
    // perch is kept and also takes over the new rectangle.
    w().setActivity(K::typingCompanion);
    findWindow(7)->bounds = {200, 60, 900, 400};
    w().windowPlaysFamily().revalidateWindowPerch();
    ASSERT_TRUE(w().activeWindowPerch());
    EXPECT_EQ(w().activeWindowPerch()->windowRect, (Rect{200, 60, 900, 400}));
}

TEST_F(PerchUpkeep, ACanvasChangeDuringAnIconStrollResetsIt) {
    // SetUp left the pet on the window, so it is put on the floor as perchedTop before the stroll
    // begins.
    w().resetWindowMotion(false);
    w().setPetPos({700, w().floorY()});
    w().setActivity(K::perchedTop);
    w().iconStrollFamily().startDesktopIconStroll({300, 320, false, DesktopIconInteractionKind::rub});
    // The activity was perchedTop before the stroll and must be so after it, so without this check
    // a stroll that never started would pass.
    ASSERT_EQ(w().activity().value().kind, K::desktopIconStroll);
    w().setCanvasSize({1400, 860});
    EXPECT_FALSE(w().iconStrollFamily().desktopIconSession());
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
}

}  // namespace
}  // namespace nappaw::test
