// Whether the pet may leave what it does for its keyboard: the activity check and the footing
// check, with the perch window re-read on commit.
#include <gtest/gtest.h>

#include "TypingStageFixture.hpp"
#include "world/falls/Falls.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

struct FloorCase {
    double abovePt;
    // Whether the footing check should accept a pet abovePt points over the floor line.
    bool grounded;
};

class TypingFloorFooting : public TypingStageTest, public ::testing::WithParamInterface<FloorCase> {};

// The cases bracket the limit rather than hit it: 0 and 10 points up still count as standing, 20
// no longer does.
TEST_P(TypingFloorFooting, CountsTheFloorWithinFourteenPoints) {
    buildStage();
    standOnFloor(600);
    // Screen y grows downward, so subtracting abovePt lifts the pet. This comes after standOnFloor
    // so that the case's height is the one the check sees.
    w().setPetPos({600, w().floorY() - GetParam().abovePt});
    const auto footing = w().typingCompanionFamily().checkTypingGrounded(false, std::nullopt);
    EXPECT_EQ(footing.grounded, GetParam().grounded);
    // The label has to agree with the flag, so both are derived from the one expected value.
    EXPECT_EQ(footing.label, GetParam().grounded ? "grounded" : "airborne");
}

INSTANTIATE_TEST_SUITE_P(Heights, TypingFloorFooting,
                         ::testing::Values(FloorCase{0, true}, FloorCase{10, true}, FloorCase{20, false}));

struct TreeCase {
    const char* name;
    // A negative y means above the spot: {0, -20} puts the pet 20 points higher than home.
    Point offset;  // from the home spot
    bool grounded;
};

class TypingTreeFooting : public TypingStageTest, public ::testing::WithParamInterface<TreeCase> {};

// The tree gives more room than the floor: 20 points above the home spot still holds here, while
// 20 above the floor line is airborne. At 30 the tree lets go too.
TEST_P(TypingTreeFooting, HoldsNearTheHomeSpotOnly) {
    buildStage();
    const Point home = w().homeSpotPoint();
    w().setActivity(K::perchedTop);
    w().setPetPos({home.x + GetParam().offset.x, home.y + GetParam().offset.y});
    EXPECT_EQ(w().typingCompanionFamily().checkTypingGrounded(false, std::nullopt).grounded, GetParam().grounded);
}

INSTANTIATE_TEST_SUITE_P(Spots, TypingTreeFooting,
                         ::testing::Values(TreeCase{"onTheSpot", {0, 0}, true},
                                           TreeCase{"twentyAbove", {0, -20}, true},
                                           TreeCase{"thirtyAbove", {0, -30}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Once the activity is typingCompanion it no longer says that the pet sits on the tree, so the
// check has to work that out in another way. The 20 points of offset stay inside what the tree
// cases accept.
TEST_F(TypingStageTest, TypingFromTheTreeTopStillStandsOnIt) {
    buildStage();
    const Point home = w().homeSpotPoint();
    w().setActivity(K::typingCompanion);
    w().setPetPos({home.x, home.y - 20});
    EXPECT_TRUE(w().typingCompanionFamily().checkTypingGrounded(false, std::nullopt).grounded);  // the origin is the tree top
}

// The pet stands exactly on the floor line, so its height alone would pass. The pending handoff
// target by itself must be enough to make it airborne.
TEST_F(TypingStageTest, AnyLeapInFlightIsAirborne) {
    buildStage();
    standOnFloor(600);
    w().locomotion().pendingGuidedHandoffTarget = Point{600, w().floorY()};
    EXPECT_FALSE(w().typingCompanionFamily().checkTypingGrounded(false, std::nullopt).grounded);
}

struct ActivityCase {
    const char* name;
    K activity;
    // True places the pet on the floor at x 600, false on the tree's home spot, so one activity
    // can be tried in both places.
    bool onFloor;
    bool allowed;
};

class TypingComeOverActivity : public TypingStageTest, public ::testing::WithParamInterface<ActivityCase> {};

// This check is apart from the footing check and can answer differently: a pet resting at
// perchedTop on its home spot is grounded, yet it may not come over from there.
TEST_P(TypingComeOverActivity, AllowsOnlyInterruptibleActivities) {
    buildStage();
    if (GetParam().onFloor) {
        standOnFloor(600);
    } else {
        w().setPetPos(w().homeSpotPoint());
    }
    // Set after the placement, so the activity under test is the one that stands when the check
    // runs.
    w().setActivity(GetParam().activity);
    EXPECT_EQ(w().typingCompanionFamily().typingActivityAllowsComeOver(), GetParam().allowed);
}

// cursorPlay appears twice, on the floor and on the tree, to show that the place does not change
// its answer. typingCompanion itself is allowed, so a pet already typing is not turned away by its
// own activity.
INSTANTIATE_TEST_SUITE_P(
    Activities, TypingComeOverActivity,
    ::testing::Values(ActivityCase{"treeTop", K::perchedTop, false, false},
                      ActivityCase{"cursorPlay", K::cursorPlay, true, true},
                      ActivityCase{"returningHome", K::returningToTree, true, true},
                      ActivityCase{"cursorPlayOnTheTree", K::cursorPlay, false, true},
                      ActivityCase{"groundPause", K::groundPaused, true, false},
                      ActivityCase{"falling", K::falling, true, false},
                      ActivityCase{"alreadyTyping", K::typingCompanion, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The activity is set after perching, so the pet is strolling on window 21 when asked.
TEST_F(TypingStageTest, AStrollOnAWindowMayBeInterrupted) {
    buildStage();
    addWindow(21, Rect(300, 400, 500, 300));
    perchOn(21, 200);
    w().setActivity(K::windowStrolling);
    EXPECT_TRUE(w().typingCompanionFamily().typingActivityAllowsComeOver());
}

// Passing true makes the check read the perch window again and act on what it finds: a window that
// went off screen ends the footing and starts the pause before the fall.
TEST_F(TypingStageTest, APerchWindowMinimisedWhileTypingDropsThePet) {
    buildStage();
    addWindow(21, Rect(300, 400, 500, 300));
    perchOn(21, 200);
    w().setActivity(K::typingCompanion);
    // Shows that the perch holds while the window is on screen, so the later failure can only come
    // from the change to isOnscreen.
    ASSERT_TRUE(w().typingCompanionFamily().checkTypingGrounded(true, std::nullopt).grounded);
    window(21)->isOnscreen = false;
    EXPECT_FALSE(w().typingCompanionFamily().checkTypingGrounded(true, std::nullopt).grounded);
    // A startled beat, then the fall.
    EXPECT_TRUE(w().fallsFamily().isMinimizePauseRunning());
    // Without the re-read the answer is still airborne, so the previous call changed the pet's
    // state and did not merely report a result.
    EXPECT_FALSE(w().typingCompanionFamily().checkTypingGrounded(false, std::nullopt).grounded);
}

// The window looks the same as a minimised one, off screen in the list. What tells them apart is
// handleSpaceChanged, which has to arrive before the check with the re-read; then the perch and
// the activity both stay.
TEST_F(TypingStageTest, APerchWindowOnAnotherDesktopKeepsThePetTyping) {
    buildStage();
    addWindow(21, Rect(300, 400, 500, 300));
    perchOn(21, 200);
    w().setActivity(K::typingCompanion);
    window(21)->isOnscreen = false;
    w().windowPlaysFamily().handleSpaceChanged();
    EXPECT_TRUE(w().typingCompanionFamily().checkTypingGrounded(true, std::nullopt).grounded);
    EXPECT_TRUE(w().activeWindowPerch().has_value());
    EXPECT_EQ(kind(), K::typingCompanion);
}

}  // namespace
}  // namespace nappaw::test
