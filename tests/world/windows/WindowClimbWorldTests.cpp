// The climb once a hang's window rests: the choice between the pet's own climb clip, the
// recorded flow clip and the simulated climb, and how each climb ends or is lost.
#include <gtest/gtest.h>

#include <cmath>

#include "HangWorldFixture.hpp"
#include "world/windows/WindowPlays.hpp"
#include "world/clips/FlowClips.hpp"

namespace nappaw::hangtest {
namespace {

// In order of preference: a later way is used only when the earlier ones are not available.
enum class ClimbWay : std::uint8_t { stage, flow, simulated };

struct ClimbChoiceRow {
    const char* name;
    StageHangClips stage;
    std::optional<double> flowClimbSeconds;  // none: no flow clips
    bool flowSwitchedOff;
    ClimbWay way;
    // Zero and not read for the simulated climb, which has no clip length to compare.
    double duration;  // timed climbs
};
// GoogleTest finds this by the argument's type and shows the row's name in place of its raw bytes.
void PrintTo(const ClimbChoiceRow& row, std::ostream* os) { *os << row.name; }

class WindowClimbChoice : public HangWorldTest, public ::testing::WithParamInterface<ClimbChoiceRow> {};

TEST_P(WindowClimbChoice, TheFirstUsableWayClimbs) {
    const ClimbChoiceRow row = GetParam();
    // Built here and not in SetUp, because the row decides which clips the world gets.
    buildWorld(row.stage);
    if (row.flowClimbSeconds) installFlowClips(*row.flowClimbSeconds);
    if (row.flowSwitchedOff) w().setFlowWindowMotionEnabled(false);
    // The window never moves after this, so it counts as resting and the climb must begin within
    // the second allowed below.
    w().windowPlaysFamily().startWindowHang(anchor(), true, {0, 0}, kFrame);
    ASSERT_TRUE(framesUntil([&] { return kind() != K::windowHanging; }, 1));
    ASSERT_EQ(kind(), K::windowClimbingUp);
    EXPECT_FALSE(w().windowPlaysFamily().windowHangSim());
    switch (row.way) {
        case ClimbWay::stage:
        case ClimbWay::flow: {
            ASSERT_TRUE(w().windowPlaysFamily().flowWindowClimb());
            EXPECT_FALSE(w().windowPlaysFamily().windowClimbSim());
            // Both timed climbs share one state object, and this flag alone tells the pet's own
            // clip from the recorded one.
            EXPECT_EQ(w().windowPlaysFamily().flowWindowClimb()->isV5StageClimb, row.way == ClimbWay::stage);
            EXPECT_NEAR(w().windowPlaysFamily().flowWindowClimb()->duration, row.duration, 1e-9);
            // The rectangle at the start is kept as the reference for drift, which is how small
            // moves can add up.
            EXPECT_EQ(w().windowPlaysFamily().flowWindowClimb()->originWindowRect, windowRect());
            // Placed on the top, facing right, upright, while the clip shows the climb.
            EXPECT_NEAR(w().petPos().value().x, 500, 1e-9);
            EXPECT_NEAR(w().petPos().value().y, 400 - 0.44 * w().petSize(), 1e-9);
            EXPECT_FALSE(w().facingLeft().value());
            EXPECT_EQ(w().swingTilt().value(), 0);
            EXPECT_EQ(w().perchProceduralScale().value(), (Size{1, 1}));
            break;
        }
        case ClimbWay::simulated:
            EXPECT_FALSE(w().windowPlaysFamily().flowWindowClimb());
            ASSERT_TRUE(w().windowPlaysFamily().windowClimbSim());
            // The pet was hanging at full length, so the simulated climb has to begin from there
            // or the pet would jump.
            EXPECT_EQ(w().windowPlaysFamily().windowClimbSim()->startDropProgress, 1);
            break;
    }
}

// The flow rows show the limits on the recorded clip's length: 2 s is used as it is, 5 s is cut to
// 3.88 and 0.25 s is raised to 0.5.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowClimbChoice,
    ::testing::Values(
        // The pet's own "hang.climb": 45 frames at 30 fps.
        ClimbChoiceRow{"stageClip", StageHangClips::available, std::nullopt, false, ClimbWay::stage, 1.5},
        ClimbChoiceRow{"stageBeforeFlow", StageHangClips::available, 2.0, false, ClimbWay::stage, 1.5},
        ClimbChoiceRow{"flowClip", StageHangClips::none, 2.0, false, ClimbWay::flow, 2.0},
        ClimbChoiceRow{"flowClipCapped", StageHangClips::none, 5.0, false, ClimbWay::flow, 3.88},
        ClimbChoiceRow{"flowClipFloored", StageHangClips::none, 0.25, false, ClimbWay::flow, 0.5},
        ClimbChoiceRow{"flowSwitchedOff", StageHangClips::none, 2.0, true, ClimbWay::simulated, 0},
        ClimbChoiceRow{"noClips", StageHangClips::none, std::nullopt, false, ClimbWay::simulated, 0}));

class WindowClimbWorld : public HangWorldTest {
protected:
    // Hangs, lets the window rest and stops at the first frame of the climb.
    void climb(std::optional<double> flowClimbSeconds) {
        buildWorld();
        if (flowClimbSeconds) installFlowClips(*flowClimbSeconds);
        w().windowPlaysFamily().startWindowHang(anchor(), true, {0, 0}, kFrame);
        ASSERT_TRUE(framesUntil([&] { return kind() == K::windowClimbingUp; }, 1));
    }
};

TEST_F(WindowClimbWorld, AFlowClimbWhoseClipNeverShowsEndsAfterItsGrace) {
    climb(2.0);
    // Copied now, because the climb's state is gone once the climb has ended.
    const double started = w().windowPlaysFamily().flowWindowClimb()->startedAt;
    ASSERT_TRUE(framesUntil([&] { return kind() != K::windowClimbingUp; }, 5));
    EXPECT_EQ(kind(), K::windowPerched);
    // The clip's 2 s plus a grace of 1.2 s gives 3.2 s, with two and a half frames of tolerance.
    EXPECT_NEAR(w().now() - started, 2.0 + 1.2, 2.5 / 60);
    EXPECT_EQ(w().activeWindowPerch()->restPosture, WindowRestPosture::sitting);
    EXPECT_FALSE(w().facingLeft().value());
}

TEST_F(WindowClimbWorld, AFlowClimbEndsWhenItsClipHasPlayed) {
    climb(2.0);
    // The condition never holds, so this simply runs half a second. That is within the 1.2 s
    // grace, so the climb is still waiting for its clip.
    framesUntil([] { return false; }, 0.5);
    w().flowClipsFamily().setFlowOverlayReadyClipID(std::string(MacFlowClipCatalog::kWindowClimbUpID));
    // The ready clip is noticed by the frame step, so playbackStartedAt is set only after this.
    frame();
    ASSERT_TRUE(w().windowPlaysFamily().flowWindowClimb());
    ASSERT_TRUE(w().windowPlaysFamily().flowWindowClimb()->playbackStartedAt);
    const double playing = *w().windowPlaysFamily().flowWindowClimb()->playbackStartedAt;
    ASSERT_TRUE(framesUntil([&] { return kind() != K::windowClimbingUp; }, 5));
    EXPECT_EQ(kind(), K::windowPerched);
    // Counted from the start of playback, not of the climb: the half second of waiting does not
    // shorten the clip.
    EXPECT_NEAR(w().now() - playing, 2.0, 2.5 / 60);
}

TEST_F(WindowClimbWorld, AWindowMovedUnderATimedClimbTakesThePetBackToTheHang) {
    climb(2.0);
    // 3 pt in a single frame is enough to lose the climb, while the 2 pt step in the next test is
    // not.
    frame([&] { setWindowRect(windowRect().offsetBy(3, 0)); });
    EXPECT_EQ(kind(), K::windowHanging);
    EXPECT_FALSE(w().windowPlaysFamily().flowWindowClimb());
    ASSERT_TRUE(w().windowPlaysFamily().windowHangSim());
    EXPECT_EQ(w().windowPlaysFamily().windowHangSim()->dropProgress, 1);  // resumes fully dropped
}

TEST_F(WindowClimbWorld, SmallDriftsAddUpAndLoseTheTimedClimb) {
    climb(2.0);
    // 2 pt a frame is under the per-frame limit, but 4 pt from the start loses the climb.
    frame([&] { setWindowRect(windowRect().offsetBy(2, 0)); });
    EXPECT_EQ(kind(), K::windowClimbingUp);
    frame([&] { setWindowRect(windowRect().offsetBy(2, 0)); });
    EXPECT_EQ(kind(), K::windowHanging);
}

TEST_F(WindowClimbWorld, ASimulatedClimbRisesAndSits) {
    climb(std::nullopt);
    ASSERT_TRUE(w().windowPlaysFamily().windowClimbSim());
    // y grows downward, so a rising pet has a smaller value than this.
    const double below = w().petPos().value().y;
    frame();
    EXPECT_LT(w().petPos().value().y, below);
    ASSERT_TRUE(framesUntil([&] { return kind() != K::windowClimbingUp; }, 1));
    EXPECT_EQ(kind(), K::windowPerched);
    EXPECT_NEAR(w().petPos().value().y, 400 - 0.44 * w().petSize(), 1e-9);
}

TEST_F(WindowClimbWorld, AWindowMovedUnderASimulatedClimbTakesThePetBackToTheHang) {
    climb(std::nullopt);
    // A vertical move counts as well as a sideways one.
    frame([&] { setWindowRect(windowRect().offsetBy(0, 3)); });
    EXPECT_EQ(kind(), K::windowHanging);
    EXPECT_FALSE(w().windowPlaysFamily().windowClimbSim());
    ASSERT_TRUE(w().windowPlaysFamily().windowHangSim());
    EXPECT_LT(w().windowPlaysFamily().windowHangSim()->dropProgress, 0.5);  // a fresh hang from the edge, not resumed
}

TEST_F(WindowClimbWorld, AWindowClosedDuringTheClimbDropsThePet) {
    climb(2.0);
    // With no window left there is nothing to hang from, so the pet falls instead of going back to
    // the hang.
    frame([&] { removeWindow(); });
    EXPECT_EQ(kind(), K::falling);
    EXPECT_FALSE(w().windowPlaysFamily().flowWindowClimb());
}

}  // namespace
}  // namespace nappaw::hangtest
