// The step down from a window: element by element to the floor, the ordinary hop down when
// there is nothing to step on, the late fallback only while the pet still sits free on that
// window, and the hop down of locomotion choosing between the two.
#include "ClimbFixture.hpp"
#include "world/windows/WindowPlays.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {
namespace {

class Descend : public ClimbTest {
protected:
    void SetUp() override {
        buildClimb(700, true);
        addWindow(1, windowRect());
    }
    // A window whose top stands three rows of 0.8 body above the ground.
    Rect windowRect() {
        // y grows downward, so the top is 2.4 bodies above the ground line and the height of 900 −
        // top takes the window to the bottom of the canvas.
        const double top = groundLine() - 3 * 0.8 * body();
        return Rect(500, top, 600, 900 - top);
    }
    void perch() {
        const WindowPerchAnchor anchor{.windowID = 1, .windowRect = windowRect(), .anchorOffsetX = 200};
        w().commitWindowPerch(anchor, false);
        ASSERT_EQ(activity(), K::windowPerched);
    }
    // Rows under the window top toward the floor, beside the pet.
    MacDirectWindowUiScan rowsDown() {
        // The tops are 1.6 and 0.8 bodies above the ground. With the window top at 2.4, each step
        // down is 0.8 body, the last one onto the floor.
        return rowsAt(760, {groundLine() - 2 * 0.8 * body(), groundLine() - 0.8 * body()});
    }
    std::function<void()> countingFallback() {
        return [this] { ++fallbacks; };
    }
    // Counts the ordinary hops asked for; the tests check that there is exactly one or none.
    int fallbacks = 0;
};

TEST_F(Descend, StepsDownElementByElementToTheFloor) {
    perch();
    // A return of true means that the stepping has taken over and will call the fallback itself if
    // it finds no way down.
    ASSERT_TRUE(w().uiSteppingFamily().startDownwardUiStepping(false, std::nullopt, countingFallback()));
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_EQ(scans[0].ownerPID, 201);
    EXPECT_EQ(activity(), K::windowPerched) << "the pet stays perched while the window is read";
    deliver(0, rowsDown());

    ASSERT_TRUE(session());
    const UiStepping::Session& s = *session();
    EXPECT_TRUE(s.isDescending);
    EXPECT_FALSE(s.allowRowPerch);
    EXPECT_FALSE(s.includeWindowTop);
    EXPECT_EQ(s.phase, Phase::leapingStep);
    EXPECT_GE(s.steps.size(), 2u);
    EXPECT_EQ(s.anchor.windowID, 1u);
    EXPECT_EQ(s.hostOwnerPID, 201);
    int onElements = 0;
    // Steps without a surface, such as the floor, are left out of the count.
    for (const MacUiHopStep& step : s.steps) onElements += step.surface ? 1 : 0;
    EXPECT_GE(onElements, 1) << "at least one element on the way down";
    const double floorFoot = groundLine();
    ASSERT_TRUE(runUntil([&] { return !session(); }, 15));
    EXPECT_EQ(activity(), K::groundPaused);
    EXPECT_NEAR(footY(), floorFoot, 0.5);
    EXPECT_EQ(fallbacks, 0);
}

TEST_F(Descend, NothingToStepOnHopsDownTheOrdinaryWayAtOnce) {
    perch();
    ASSERT_TRUE(w().uiSteppingFamily().startDownwardUiStepping(false, std::nullopt, countingFallback()));
    // The empty answer calls the fallback within this very call, with no frame stepped in between.
    deliver(0, {});
    EXPECT_EQ(fallbacks, 1);
    EXPECT_FALSE(session());
}

enum class Meanwhile { nothing, draggedAway, otherWindow };

class DescendLate : public Descend, public ::testing::WithParamInterface<Meanwhile> {};

// An overtaken answer hops the pet down only while it still sits free on the same window.
TEST_P(DescendLate, AnOvertakenAnswerFallsBackOnlyWhileStillPerched) {
    perch();
    ASSERT_TRUE(w().uiSteppingFamily().startDownwardUiStepping(false, std::nullopt, countingFallback()));
    switch (GetParam()) {
        case Meanwhile::nothing: break;
        case Meanwhile::draggedAway: w().setActivity(K::scruffHeld); break;
        case Meanwhile::otherWindow:
            addWindow(2, Rect(200, 200, 500, 400));
            w().commitWindowPerch({.windowID = 2, .windowRect = Rect(200, 200, 500, 400), .anchorOffsetX = 200}, false);
            break;
    }
    // Makes the pending answer outdated. The rows delivered next are the same that start a descent
    // in the first test, so the absence of a session shows that they were ignored.
    w().directPlayHubFamily().cancelDirectScanTasks();
    deliver(0, rowsDown());
    EXPECT_FALSE(session());
    // Once the pet has been dragged away or sits on window 2, a late hop would pull it out of its
    // new place, so the fallback must stay silent.
    EXPECT_EQ(fallbacks, GetParam() == Meanwhile::nothing ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DescendLate,
                         ::testing::Values(Meanwhile::nothing, Meanwhile::draggedAway, Meanwhile::otherWindow));

TEST_F(Descend, WithoutAPerchOnlyForceStepsDownPuttingThePetOnTheTopFirst) {
    // Without a perch and without force, the call is refused before any window is read.
    EXPECT_FALSE(w().uiSteppingFamily().startDownwardUiStepping(false, std::nullopt, countingFallback()));
    EXPECT_TRUE(scans.empty());
    ASSERT_TRUE(w().uiSteppingFamily().startDownwardUiStepping(true, std::nullopt, countingFallback()));
    deliver(0, rowsDown());
    ASSERT_TRUE(session());
    EXPECT_TRUE(session()->isDescending);
    // The middle is 500 + 600 / 2 = 800, not the 700 where the pet stood on the floor.
    EXPECT_DOUBLE_EQ(w().petPos().value().x, windowRect().midX()) << "on the window's middle";
    EXPECT_NEAR(footY(), windowRect().minY(), 0.5) << "on its top";
}

TEST_F(Descend, AWindowNoLongerListedStartsNothing) {
    perch();
    // The perch stays in place and only the window list is emptied. The call returns false and
    // leaves the fallback alone, because a caller that gets false hops down itself and would
    // otherwise do so twice.
    windows.stack.clear();
    EXPECT_FALSE(w().uiSteppingFamily().startDownwardUiStepping(false, std::nullopt, countingFallback()));
    EXPECT_TRUE(scans.empty());
    EXPECT_EQ(fallbacks, 0) << "the caller hops down itself";
}

TEST_F(Descend, HoppingDownWithSteppingOffGoesHome) {
    perch();
    capabilities.setUiSteppingEnabled(false);
    // With stepping off no window is read, so the hop and the end of the perch come at once.
    w().windowPlaysFamily().maybeHopDownToUi();
    EXPECT_TRUE(scans.empty());
    EXPECT_EQ(activity(), K::hopping);
    EXPECT_FALSE(w().activeWindowPerch());
}

TEST_F(Descend, HoppingDownWithSteppingOnReadsTheWindowAndFallsBackToTheHop) {
    perch();
    w().windowPlaysFamily().maybeHopDownToUi();  // the draw (0) falls under "uiHopDownChance"
    ASSERT_EQ(scans.size(), 1u);
    // The perch is kept while the scan is pending; only the empty answer below turns it into the
    // ordinary hop.
    EXPECT_EQ(activity(), K::windowPerched);
    deliver(0, {});
    EXPECT_EQ(activity(), K::hopping) << "nothing to step on: the ordinary hop down";
}

}  // namespace
}  // namespace nappaw::test
