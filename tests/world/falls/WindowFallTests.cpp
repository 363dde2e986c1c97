// Falls off windows and landings: the starting velocity, the shake-off line's spacing, the
// held pose in the air and the landing clip, the startled pause that is cancelled, the
// surfaces a falling pet lands on, and landings on the floor, the tree and a window top.
#include <cmath>
#include <string>

#include "world/windows/perch/PerchWorldFixture.hpp"
#include "platform/PointerState.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/falls/Falls.hpp"
#include "world/props/TreeBall.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw::test {
namespace {

// Left, top, width and height: the top edge lies at y 400 and runs from x 300 to 900.
constexpr Rect kFallWindow{300, 400, 600, 300};

class WindowFalls : public PerchWorldTest {
protected:
    // The world is built first, then the window is added, then the pet is set on it. The 200 is
    // measured from the window's left edge, so the pet sits at x 500.
    void SetUp() override {
        buildPerch(false);
        addWindow(7, kFallWindow);
        perchOn(7, 200);
    }
};

// Negative y points up. Without a shake the whole starting velocity is dropped, the sideways 30
// included, so the pet falls straight down.
TEST_F(WindowFalls, AFallThatWasNotShakenDropsAnUpwardStart) {
    w().fallsFamily().fallOffWindow(false, false, {30, -45});
    EXPECT_EQ(kind(), K::falling);
    EXPECT_EQ(w().fall().petVelocity, (Point{0, 0}));
}

// A shaken pet is thrown: both parts of the velocity survive, even the upward one. The sulk is
// only marked here as pending and is left for later.
TEST_F(WindowFalls, AShakenFallKeepsItsVelocityAndSulksLater) {
    w().fallsFamily().fallOffWindow(true, false, {120, -60});
    EXPECT_EQ(w().fall().petVelocity, (Point{120, -60}));
    EXPECT_TRUE(w().locomotion().pendingShakeOffSulk);
}

// A suppressed line must not move the stored time. At 30 s the line is held back and the stamp
// stays at t0, so at 41 s it may be said again. Had the second fall renewed the stamp, only 11 s
// would have passed by then.
TEST_F(WindowFalls, TheShakeOffLineIsSaidAtMostOnceInFortySeconds) {
    const double t0 = loop.uptimeSeconds();
    w().fallsFamily().fallOffWindow(true, false, {0, 0});
    EXPECT_EQ(w().spokenLine().value(), std::optional<std::string>("太快了！我爪子没扒住。"));
    EXPECT_EQ(w().fallsFamily().lastShakeOffLineAt(), t0);
    loop.advance(30);
    // The fall before this took the pet off the window, so it is perched again to have something
    // to fall from.
    perchOn(7, 200);
    w().fallsFamily().fallOffWindow(true, false, {0, 0});
    EXPECT_EQ(w().fallsFamily().lastShakeOffLineAt(), t0);
    loop.advance(11);
    perchOn(7, 200);
    w().fallsFamily().fallOffWindow(true, false, {0, 0});
    EXPECT_EQ(w().fallsFamily().lastShakeOffLineAt(), t0 + 41);
}

// Reduce Motion replaces the fall with a direct move to the home spot, with no frames played in
// between. The spoken line does not depend on the motion and still comes.
TEST_F(WindowFalls, UnderReduceMotionThePetGoesHomeButStillSpeaks) {
    reduceMotion.set(true);
    w().fallsFamily().fallOffWindow(true, false, {0, 0});
    EXPECT_EQ(kind(), K::perchedTop);
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
    EXPECT_EQ(w().spokenLine().value(), std::optional<std::string>("太快了！我爪子没扒住。"));
}

// abortWindowMotionToFall does not drop the pet at once but starts a short pause that leads to the
// fall. Cancelling it has to stop the pending fall too, which is why the pet must still be perched
// a second later.
TEST_F(WindowFalls, ACancelledStartledPauseNeverFalls) {
    w().fallsFamily().abortWindowMotionToFall();
    ASSERT_TRUE(w().fallsFamily().isMinimizePauseRunning());
    loop.advance(0.2);
    w().fallsFamily().cancelMinimizePause(true);
    EXPECT_FALSE(w().fallsFamily().isMinimizePauseRunning());
    loop.advance(1);
    EXPECT_EQ(kind(), K::windowPerched);
}

// The press is entered twice, as the button state of the pointer and as the world's own mark that
// the pet is held down, so that both agree while the pause is running.
TEST_F(WindowFalls, APressOnThePetHoldsTheStartledPause) {
    w().fallsFamily().abortWindowMotionToFall();
    pointer.press(pointer::kLeftButton);
    w().setPetPointerDown(true, loop.uptimeSeconds());
    loop.advance(0.5);
    EXPECT_NE(kind(), K::falling);
}

// The floor comes first in the list, and the test relies on no other position: the window and the
// tree top are found by id.
TEST_F(WindowFalls, TheSurfacesBeginWithTheFloorAndCarryThePerchedWindow) {
    const auto surfaces = w().fallsFamily().fallLandingSurfaces();
    ASSERT_FALSE(surfaces.empty());
    EXPECT_EQ(surfaces.front().id, "floor");
    EXPECT_DOUBLE_EQ(surfaces.front().surfaceY, 846);
    EXPECT_FALSE(surfaces.front().isLedge);
    // These flags make a missing surface fail the test. The checks inside the loop alone would
    // pass if neither id turned up.
    bool window = false;
    bool treeTop = false;
    for (const auto& s : surfaces) {
        if (s.id == "window") {
            window = true;
            EXPECT_EQ(s.minX, 300);
            // Left edge plus width, 300 + 600.
            EXPECT_EQ(s.maxX, 900);
            EXPECT_EQ(s.surfaceY, 400);
            EXPECT_TRUE(s.isLedge);
        }
        if (s.id == "tree.top") {
            treeTop = true;
            // The home spot is where the pet's position rests, not where its feet touch. The
            // surface lies 0.44 of a body lower, and it moves with the tree's recoil so that a
            // landing meets the tree where it currently is.
            EXPECT_DOUBLE_EQ(s.surfaceY, w().homeSpotPoint().y + 0.44 * body() + w().treeBallFamily().treeRecoilSinkY().value());
        }
    }
    EXPECT_TRUE(window);
    EXPECT_TRUE(treeTop);
}

// The second window spans x 200 to 900 with its top at 650, so it lies under the pet at x 500 and
// above the floor at 846. The fall must stop there and make it the new perch.
TEST_F(WindowFalls, AFallingPetLandsOnAWindowTopBelow) {
    addWindow(8, {200, 650, 700, 180});
    w().fallsFamily().fallOffWindow(false, false, {0, 0});
    ASSERT_EQ(kind(), K::falling);
    ASSERT_TRUE(runUntil([&] { return kind() != K::falling; }, 5));
    EXPECT_EQ(kind(), K::windowPerched);
    ASSERT_TRUE(w().activeWindowPerch());
    EXPECT_EQ(w().activeWindowPerch()->windowID, 8u);
    // The reverse of the surface rule: the pet's position is kept 0.44 of a body above the edge it
    // stands on.
    EXPECT_DOUBLE_EQ(w().petPos().value().y, 650 - 0.44 * body());
}

TEST_F(WindowFalls, TheWindowFallenFromCatchesNothing) {
    // The same window's top right under the pet is skipped: the pet falls to the floor.
    w().fallsFamily().fallOffWindow(false, false, {0, 0});
    ASSERT_TRUE(runUntil([&] { return kind() != K::falling; }, 5));
    EXPECT_EQ(kind(), K::groundPaused);
    // The window is ignored for this one fall. The id has to be cleared on landing, or a later
    // fall would still pass through that window's top.
    EXPECT_FALSE(w().fallingIgnoredWindowID());
}

// The pet is put in the air by hand, not through fallOffWindow, so the motion loop is kicked
// explicitly. Landing sets it exactly on the home spot.
TEST_F(WindowFalls, AFallOverTheTreeTopLandsOnIt) {
    const Point home = w().homeSpotPoint();
    w().setPetPos({home.x, home.y - 200});
    w().setActivity(K::falling);
    w().kickMotionLoop();
    ASSERT_TRUE(runUntil([&] { return kind() != K::falling; }, 5));
    EXPECT_EQ(kind(), K::perchedTop);
    EXPECT_EQ(w().petPos().value(), home);
}

// MARK: - The fall's clips

struct HoldCase {
    const char* name;
    std::int64_t holdFrame;
    bool resumeAfterStartle;
    // The expected log line with the frame range. Its end lies one past the hold frame, so the
    // hold frame is the last one shown.
    std::string logged;
    float rate;
};

class FallHoldClips : public PerchWorldTest, public ::testing::WithParamInterface<HoldCase> {};

// The newer air clip is removed from both the clip table and the set of available ids, and the
// older one is kept out of that set, so the fall has to take the older path.
TEST_P(FallHoldClips, TheOlderAirClipHoldsItsFrame) {
    addBundleClips();
    manifest.clipsByID.erase("fall.air");
    manifest.v5AvailableIDs.erase("fall.air");
    addClip("fallair", 70);
    manifest.v5AvailableIDs.erase("fallair");
    auto& air = manifest.clipsByID["fallair"];
    air.isV5 = false;
    air.holdFrame = GetParam().holdFrame;
    // The manifest is finished before the world is built on it, so the clips must be set up above
    // this line.
    buildPerch(false);
    standOnFloor(300);
    w().setPetPos({300, 300});
    w().setActivity(K::falling);
    w().fallsFamily().startFall(GetParam().resumeAfterStartle, false);
    EXPECT_TRUE(w().fall().fallHoldActive);
    EXPECT_TRUE(logged(GetParam().logged));
    // No time passes between startFall and this check, so the plan read here is the one the fall
    // has just started.
    const auto& plan = w().clipStage().activePlan();
    ASSERT_TRUE(plan);
    ASSERT_FALSE(plan->steps.empty());
    EXPECT_FLOAT_EQ(plan->steps.front().rate, GetParam().rate);
}

// Resumed after a startle, a hold at 60 starts 15 frames earlier, at 45, and plays at 2.2. A hold
// at 30 starts 18 frames earlier, at 12, at 1.8. A hold at 10 gets no lead-in: the single frame 10
// is shown at the normal rate.
INSTANTIATE_TEST_SUITE_P(
    Table, FallHoldClips,
    ::testing::Values(HoldCase{"ResumedLateHold", 60, true, "起片 locomotion fallair[45…61]", 2.2f},
                      HoldCase{"EarlyHoldShowsOneFrame", 10, false, "起片 locomotion fallair[10…11]", 1.0f},
                      HoldCase{"MiddleHoldLeadsIn", 30, false, "起片 locomotion fallair[12…31]", 1.8f}),
    [](const auto& info) { return info.param.name; });

struct LandCase {
    const char* name;
    std::int64_t landEndFrame;
    std::string logged;
    // Time from the touchdown to fallLandUntil, which can be longer than the frames alone take.
    double seconds;
};

class FallLandingClips : public PerchWorldTest, public ::testing::WithParamInterface<LandCase> {};

TEST_P(FallLandingClips, TheLandingLastsAsItsFrames) {
    addBundleClips();
    manifest.clipsByID.erase("fall.land");
    manifest.v5AvailableIDs.erase("fall.land");
    addClip("fallland", 60);
    manifest.v5AvailableIDs.erase("fallland");
    auto& land = manifest.clipsByID["fallland"];
    land.isV5 = false;
    land.landFrame = 10;
    land.landEndFrame = GetParam().landEndFrame;
    buildPerch(false);
    w().setPetPos({300, 700});
    w().setActivity(K::falling);
    const double t = loop.uptimeSeconds();
    // The touchdown is called directly with the current time. No frame step comes in between, so
    // the difference from fallLandUntil is the pure landing length and can be checked to 1e-9.
    w().fallsFamily().touchDownFromFall(PlaygroundFallLandDestination::ground(), 300, w().floorY(), t);
    EXPECT_TRUE(logged(GetParam().logged));
    ASSERT_TRUE(w().fall().fallLandUntil);
    EXPECT_NEAR(*w().fall().fallLandUntil - t, GetParam().seconds, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Table, FallLandingClips,
                         ::testing::Values(LandCase{"TwoFramesShowOnlyTheFirst", 12, "起片 locomotion fallland[10…11]",
                                                    0.3},
                                           LandCase{"ThirtyFramesAtTheOlderRate", 40, "起片 locomotion fallland[10…40]",
                                                    30.0 / 43.5 + 0.45}),
                         [](const auto& info) { return info.param.name; });

// After a fall with no air clip the conductor idles at fallAir; the touchdown still starts the
// landing clip and the pet settles from it.
TEST_F(PerchWorldTest, AClipLessFallStillLandsWithItsLandingClip) {
    addBundleClips();
    // Only the air clip is taken away. The landing clip stays, which separates this case from a
    // fall with no clips at all.
    manifest.clipsByID.erase("fall.air");
    manifest.v5AvailableIDs.erase("fall.air");
    auto& land = manifest.clipsByID["fall.land"];
    land.isV5 = true;
    land.landFrame = 6;
    land.landEndFrame = 50;
    land.endsInSit = true;
    land.targetRate = 1.0;
    buildPerch(false);
    addWindow(7, kFallWindow);
    perchOn(7, 200);
    w().fallsFamily().fallOffWindow(false, false, {0, 0});
    ASSERT_EQ(kind(), K::falling);
    EXPECT_FALSE(w().fall().fallHoldActive);
    const double t = loop.uptimeSeconds();
    // x 500 is the pet's own place, 200 from the window's left edge at 300, so the landing is
    // straight below where it fell.
    w().fallsFamily().touchDownFromFall(PlaygroundFallLandDestination::ground(), 500, w().floorY(), t);
    EXPECT_TRUE(logged("起片 locomotion fall.land[6…50]"));
    EXPECT_TRUE(w().fall().fallLandPlayingFullClip);
    ASSERT_TRUE(runUntil([&] { return kind() != K::falling; }, 5));
    EXPECT_EQ(kind(), K::groundPaused);
}

// Leaving a window top goes through the window's own fall-off: under Reduce Motion the pet is
// put on its tree, and a hop home that cannot leap lets it fall past the window it left.
TEST_F(WindowFalls, UnderReduceMotionLeavingTheWindowPutsThePetOnItsTree) {
    reduceMotion.set(true);
    w().windowPlaysFamily().maybeHopDownToUi();
    EXPECT_EQ(kind(), K::perchedTop);
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
    EXPECT_FALSE(w().activeWindowPerch());
    // Waiting on shows that no delayed fall or hop is left to pull the pet off the tree.
    loop.advance(2);
    EXPECT_EQ(kind(), K::perchedTop);
}

TEST_F(WindowFalls, AHopHomeThatCannotLeapFallsPastTheWindowItLeft) {
    // A window whose top lies at the home spot, the pet 5 pt beside it: no leap is worth it.
    const Point home = w().homeSpotPoint();
    // The top is placed 0.44 of a body below the home spot, so a pet resting on it is at exactly
    // the home height. The offset 205 from a left edge at home.x - 200 puts it at home.x + 5,
    // which leaves only 5 pt to cover.
    addWindow(9, {home.x - 200, home.y + 0.44 * body(), 400, 300});
    perchOn(9, 205);
    ASSERT_EQ(kind(), K::windowPerched);
    w().windowPlaysFamily().hopHomeFromWindow();
    ASSERT_EQ(kind(), K::falling);
    // The pet is still right at the edge of the window it leaves. Unless that window is ignored,
    // its top would catch the pet at once.
    EXPECT_EQ(w().fallingIgnoredWindowID(), std::optional<std::uint32_t>(9));
    // The abandoned hop must not leave its destination behind, because the pet is now falling and
    // not hopping.
    EXPECT_FALSE(w().locomotion().hopDestination);
    ASSERT_TRUE(runUntil([&] { return kind() != K::falling; }, 5));
    EXPECT_NE(kind(), K::windowPerched);
}

}  // namespace
}  // namespace nappaw::test
