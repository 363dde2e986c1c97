// The pet's eyes and the pointer, through the real wand monitor on a fake keyboard and
// pointer in virtual time: the gaze direction, the turn toward a pointer that stays on the
// other side, and how the gaze is drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/CharacterDirector.hpp"
#include "platform/fake/FakeWandInputSource.hpp"
#include "world/WandInputMonitor.hpp"
#include "world/WorldFixture.hpp"
#include "world/gaze/Gaze.hpp"

using namespace nappaw;
using namespace nappaw::test;
using K = PlaygroundActivity::Kind;

namespace {

constexpr double kBody = 104;  // "petSizePt" of the cat

class GazeTest : public WorldTest {
protected:
    // The monitor is handed over before build(), and start() comes after it. Tests that change
    // paramsJson or other inputs must do so before calling this.
    void buildAndStart() {
        wandInput = &monitor;
        build();
        w().start();
        loop.advance(0.1);  // past the start's own sample
    }
    // The desktop point at this offset from the pet (the visible frame starts at the origin).
    Point besidePet(double dx, double dy = 0) const {
        // Read at each call, so the offset is taken from where the pet is at that moment.
        const Point p = world->petPos().value();
        return {p.x + dx, p.y + dy};
    }
    PetCursorGaze gaze() const { return world->petGaze().value(); }

    FakeWandInputSource source{loop};
    // Declared after the source because it takes its address: members are constructed in this
    // order and destroyed in reverse, so the monitor never outlives the source.
    WandInputMonitor monitor{loop, &source, &defaults};
};

// ---- the gaze direction ----

struct GazeCase {
    const char* name;
    double dx, dy;  // pointer offset from the pet, points
    // Each axis runs from -1 to 1, with positive x to the right and positive y down.
    PetCursorGaze expected;
};

class GazeTable : public GazeTest, public ::testing::WithParamInterface<GazeCase> {};

// Calls updatePetGaze directly, without the monitor, so only the calculation from offset to
// direction is tested.
TEST_P(GazeTable, PointsTheEyesOnAGridOfOneTwentyFifth) {
    buildAndStart();
    const GazeCase& c = GetParam();
    w().gazeFamily().updatePetGaze(besidePet(c.dx, c.dy));
    EXPECT_NEAR(gaze().normalizedX, c.expected.normalizedX, 1e-12);
    EXPECT_NEAR(gaze().normalizedY, c.expected.normalizedY, 1e-12);
}

// The values fit a reach of 180 pt per axis. At 45 pt, 45 / 180 * 0.5 = 0.125, or 3.125 steps,
// gives 3/25 = 0.12. At -90, -0.5 is -12.5 steps and becomes -13/25 = -0.52. At 100, 13.9 steps
// become 14/25 = 0.56. Anything farther stays at 1.
INSTANTIATE_TEST_SUITE_P(Cases, GazeTable,
                         ::testing::Values(GazeCase{"OnThePet", 0, 0, {0, 0}},
                                           // strength 0.5, t = 0.125 → 3/25
                                           GazeCase{"NearRight", 45, 0, {0.12, 0}},
                                           GazeCase{"FarLeft", -400, 0, {-1, 0}},
                                           // −12.5 steps: halves round away from zero
                                           GazeCase{"AboveOnAHalfStep", 0, -90, {0, -0.52}},
                                           GazeCase{"BelowRight", 100, 100, {0.56, 0.56}},
                                           GazeCase{"FarBelow", 0, 5000, {0, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole path: the fake pointer moves, the monitor passes the sample on while it tracks the
// gaze, and the world publishes a new direction only if the rounded value has changed.
TEST_F(GazeTest, APointerMoveReachesTheEyesThroughTheMonitor) {
    buildAndStart();
    ASSERT_TRUE(monitor.trackCursorGaze());
    source.moveTo(besidePet(-400));
    EXPECT_EQ(gaze(), (PetCursorGaze{-1, 0}));
    // A small move that rounds to the same direction publishes nothing.
    int published = 0;
    // Subscribing does not replay the current value, otherwise the count would already be 1 before
    // the move.
    auto sub = w().petGaze().subscribe([&](const PetCursorGaze&) { ++published; });
    loop.advance(0.1);
    source.moveTo(besidePet(-401));
    EXPECT_EQ(published, 0);
}

// Two separate effects: the change to dozing resets the gaze at once without a pointer move, and
// later updates are then dropped before anything is published.
TEST_F(GazeTest, ADozingPetLooksStraightAheadAndStaysSo) {
    buildAndStart();
    w().gazeFamily().updatePetGaze(besidePet(-400));
    ASSERT_NE(gaze(), PetCursorGaze{});
    w().director().setPresence(PelkoPresence::dozing);
    EXPECT_EQ(gaze(), PetCursorGaze{});
    int published = 0;
    auto sub = w().petGaze().subscribe([&](const PetCursorGaze&) { ++published; });
    w().gazeFamily().updatePetGaze(besidePet(300, -50));
    EXPECT_EQ(gaze(), PetCursorGaze{});
    EXPECT_EQ(published, 0);
}

// The block works at both ends: an update that arrives anyway is ignored, and the monitor is told
// to stop tracking.
TEST_F(GazeTest, ABusyPetDoesNotFollowThePointer) {
    buildAndStart();
    w().setActivity(K::hopping);
    w().gazeFamily().updatePetGaze(besidePet(300));
    EXPECT_EQ(gaze(), PetCursorGaze{});
    EXPECT_FALSE(monitor.trackCursorGaze());
}

TEST_F(GazeTest, HoldingTheWandClearsTheGazeAndPlacesTheDrawnWand) {
    buildAndStart();
    source.moveTo(besidePet(-400));
    ASSERT_NE(gaze(), PetCursorGaze{});
    source.setModifiers(pointer::kOption);
    // Option has to be held for a while before the wand counts as active, and 0.32 s is enough for
    // that.
    loop.advance(0.32);
    ASSERT_TRUE(w().isWandActive());
    EXPECT_EQ(gaze(), PetCursorGaze{});
    // The wand appears at the last known pointer position although the pointer has not moved since
    // the key went down. With no movement yet there is no sway.
    EXPECT_EQ(w().wandWindowPoint().value(), besidePet(-400));
    EXPECT_EQ(w().wandSwayAngle().value(), 0);
    source.moveTo(besidePet(-420));  // 20 pt to the left
    // The sway goes against the movement and is measured from the previous sample: 20 pt to the
    // left give +15 degrees. The next move covers 100 pt, from -420 to -320, which at the same
    // rate would be -75, and is held at -24.
    EXPECT_DOUBLE_EQ(w().wandSwayAngle().value(), 15);
    source.moveTo(besidePet(-320));  // 100 pt to the right
    EXPECT_DOUBLE_EQ(w().wandSwayAngle().value(), -24);
    source.moveTo({-50, -50});  // beyond the canvas: the wand keeps off the edges
    EXPECT_EQ(w().wandWindowPoint().value(), (Point{20, 16}));
}

// ---- the turn toward the pointer ----

struct TurnCase {
    const char* name;
    // Moves and checks must both be in ascending time, because the test walks through each list
    // once.
    std::vector<std::pair<double, double>> moves;  // (time from the first move, pointer dx)
    std::vector<std::pair<double, bool>> checks;   // (time, facing left)
};

class TurnTable : public GazeTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnTable, TurnsOnlyForAPointerThatStaysOnTheOtherSide) {
    buildAndStart();
    // The pet starts out facing left, so in the table a positive dx is the other side and a
    // negative one the side it already faces.
    ASSERT_TRUE(w().facingLeft().value());
    const Point pet = w().petPos().value();
    const double t0 = loop.uptimeSeconds();
    std::size_t move = 0, check = 0;
    const auto& c = GetParam();
    // Merges the two lists in time order. When the moves run out, 1e9 stands in for the next one
    // so that only checks remain, and the loop ends with the last check.
    while (check < c.checks.size()) {
        const double nextMove = move < c.moves.size() ? c.moves[move].first : 1e9;
        const double nextCheck = c.checks[check].first;
        // The step is worked out from the time elapsed since t0 and not from the previous entry,
        // so small rounding differences do not add up.
        loop.advance(std::min(nextMove, nextCheck) - (loop.uptimeSeconds() - t0));
        // At equal times the move goes first, so a check at that moment sees its effect.
        if (nextMove <= nextCheck) {
            source.moveTo({pet.x + c.moves[move].second, pet.y});
            ++move;
        } else {
            EXPECT_EQ(w().facingLeft().value(), c.checks[check].second) << "at " << nextCheck << " s";
            ++check;
        }
    }
}

// The dead zone ends at 0.45 * 104 = 46.8 pt: 45.76 is inside and 47.84 outside. The checks at
// 0.62 and 0.64 bracket the re-check. In CrossesAndKeepsMoving the move at 0.61 turns the pet
// before that re-check is due, while at 0.605 nothing has happened yet to turn it. Going back
// across or into the middle drops the pending turn.
INSTANTIATE_TEST_SUITE_P(
    Cases, TurnTable,
    ::testing::Values(
        // 0.45 bodies or less from the middle never turns it.
        TurnCase{"InsideTheDeadZone", {{0, 0.44 * kBody}}, {{2, true}}},
        TurnCase{"JustOutsideTheDeadZone", {{0, 0.46 * kBody}}, {{0.62, true}, {0.64, false}}},
        // The pointer crosses and rests: the re-check turns the pet at 0.63 s.
        TurnCase{"CrossesAndRests", {{0, 300}}, {{0.62, true}, {0.64, false}, {2, false}}},
        TurnCase{"CrossesAndComesBack", {{0, 300}, {0.3, -300}}, {{2, true}}},
        TurnCase{"CrossesAndReturnsToTheMiddle", {{0, 300}, {0.3, 10}}, {{2, true}}},
        // A move on the same side after the hold turns it at once.
        TurnCase{"CrossesAndKeepsMoving", {{0, 300}, {0.3, 250}, {0.61, 260}}, {{0.605, true}, {0.611, false}}},
        // On the side it faces nothing happens.
        TurnCase{"OnTheFacedSide", {{0, -300}}, {{2, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

// At 0.8 bodies, 83.2 pt, the pointer is outside the default zone of 46.8 but inside the tuned one
// of 104. No candidate may be recorded at all, so no turn is left waiting either.
TEST_F(GazeTest, TheDeadZoneFollowsTheTuning) {
    paramsJson = R"({"gazeTurnDeadZoneBodies": 1.0})";
    buildAndStart();
    source.moveTo(besidePet(0.8 * kBody));
    loop.advance(2);
    EXPECT_TRUE(w().facingLeft().value());
    EXPECT_FALSE(w().gazeFamily().gazeTurnCandidate());
}

// The pet dozes off before the re-check at 0.63 s, and that re-check must not turn it. The pointer
// still rests at +300 when the pet wakes, so the fresh sample turns it at once, with no second
// hold.
TEST_F(GazeTest, WhileCursorPlayIsNotAllowedTheRecheckDoesNothingALaterUpdateTurns) {
    buildAndStart();
    source.moveTo(besidePet(300));
    ASSERT_TRUE(w().gazeFamily().gazeTurnCandidate());
    w().director().setPresence(PelkoPresence::dozing);
    loop.advance(1);
    EXPECT_TRUE(w().facingLeft().value());
    w().director().setPresence(PelkoPresence::awake);  // gaze tracking resumes with a fresh sample
    EXPECT_FALSE(w().facingLeft().value());
}

// ---- how the gaze is drawn ----

struct PoseCase {
    const char* name;
    PetCursorGaze gaze;
    bool facingLeft;
    double tilt;
    Size offset;
    double faceLagX, faceLagY;
    Size bodyScale;
};

class GazePoseTable : public GazeTest, public ::testing::WithParamInterface<PoseCase> {};

// The world is built but not started, and the gaze is set by hand, so no pointer sample replaces
// it before the checks.
TEST_P(GazePoseTable, TiltsShiftsAndStretchesTowardThePointer) {
    build();
    const PoseCase& c = GetParam();
    w().setFacingLeft(c.facingLeft);
    w().setPetGaze(c.gaze);
    EXPECT_NEAR(w().gazeFamily().gazeTiltDegrees(), c.tilt, 1e-9);
    EXPECT_NEAR(w().gazeFamily().gazeOffset().width, c.offset.width, 1e-9);
    EXPECT_NEAR(w().gazeFamily().gazeOffset().height, c.offset.height, 1e-9);
    const JellyFrame frame = w().gazeFamily().cursorGazePose();
    EXPECT_NEAR(frame.faceLagX, c.faceLagX, 1e-9);
    EXPECT_NEAR(frame.faceLagY, c.faceLagY, 1e-9);
    EXPECT_EQ(frame.squash, 0);
    EXPECT_FALSE(frame.isHeld);
    EXPECT_NEAR(w().gazeFamily().gazeBodyScale().width, c.bodyScale.width, 1e-9);
    EXPECT_NEAR(w().gazeFamily().gazeBodyScale().height, c.bodyScale.height, 1e-9);
}

// Sideways gaze adds 1.6 degrees and vertical gaze 3.8, with the sum kept within 4: down right is
// 5.4, held at 4.0, when facing right, and 3.8 - 1.6 = 2.2 when facing left. The x offset, 5 at
// full gaze, flips with the facing as well. Upward shifts by 5.5 but downward by only 2.5.
// faceLagX uses the size of the gaze without its sign, so -0.4 gives 0.014. Only vertical gaze
// stretches the body.
INSTANTIATE_TEST_SUITE_P(
    Cases, GazePoseTable,
    ::testing::Values(PoseCase{"NoGaze", {0, 0}, true, 0, {0, 0}, 0, 0, {1, 1}},
                      PoseCase{"StraightAbove", {0, -1}, false, -3.8, {0, -5.5}, 0, -0.045, {0.955, 1.065}},
                      PoseCase{"StraightBelow", {0, 1}, false, 3.8, {0, 2.5}, 0, 0.045, {1.04, 0.95}},
                      PoseCase{"DownRightFacingRight", {1, 1}, false, 4.0, {5, 2.5}, 0.035, 0.045, {1.04, 0.95}},
                      PoseCase{"DownRightFacingLeft", {1, 1}, true, 2.2, {-5, 2.5}, 0.035, 0.045, {1.04, 0.95}},
                      PoseCase{"LeftFacingRight", {-0.4, 0}, false, -0.64, {-2, 0}, 0.014, 0, {1, 1}},
                      PoseCase{"LeftFacingLeft", {-0.4, 0}, true, 0.64, {2, 0}, 0.014, 0, {1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ActivityPoseCase {
    const char* name;
    K activity;
    double tilt;
    Size offset;
};

class GazeActivityTable : public GazeTest, public ::testing::WithParamInterface<ActivityPoseCase> {};

// Every case gets the same gaze and the same procedural pose, so the activity alone decides which
// of them is used, or neither.
TEST_P(GazeActivityTable, BusyActivitiesIgnoreTheGaze) {
    build();
    w().setActivity(GetParam().activity);
    w().setPerchProceduralTilt(6);
    w().setPerchProceduralOffset({3, -2});
    w().setFacingLeft(false);
    w().setPetGaze({1, -1});
    EXPECT_NEAR(w().gazeFamily().gazeTiltDegrees(), GetParam().tilt, 1e-9);
    EXPECT_EQ(w().gazeFamily().gazeOffset(), GetParam().offset);
}

// Resting shows the gaze and leaves out the procedural offset: x stays 5 and does not become 8. In
// the last two cases the procedural tilt of 6 is cut to 4 while the offset passes unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, GazeActivityTable,
                         ::testing::Values(
                             // 1.6 − 3.8 with no audio sway
                             ActivityPoseCase{"Resting", K::perchedTop, -2.2, {5, -5.5}},
                             ActivityPoseCase{"Falling", K::falling, 0, {0, 0}},
                             ActivityPoseCase{"Hanging", K::windowHanging, 0, {0, 0}},
                             ActivityPoseCase{"Typing", K::typingCompanion, 0, {0, 0}},
                             // the perch animation's pose, its tilt kept within 4 degrees
                             ActivityPoseCase{"DockPatrol", K::dockPatrol, 4, {3, -2}},
                             ActivityPoseCase{"PawingAWindowEdge", K::windowPawingEdge, 4, {3, -2}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A leap overrides the gaze even though the activity has not changed. The tilt of -2.5 is within
// the 4 degree limit and comes through exactly, with nothing added from the gaze.
TEST_F(GazeTest, DuringALeapTheOffsetIsZeroAndTheTiltIsTheProceduralOne) {
    build();
    w().setPetGaze({1, -1});
    w().setPerchProceduralTilt(-2.5);
    w().locomotion().leap = PetLeap{};
    EXPECT_EQ(w().gazeFamily().gazeOffset(), (Size{0, 0}));
    EXPECT_DOUBLE_EQ(w().gazeFamily().gazeTiltDegrees(), -2.5);
    // The empty leap was put in by hand, so it is taken out again before the fixture is torn down.
    w().locomotion().leap.reset();
}

}  // namespace
