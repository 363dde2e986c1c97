// The world's side of the tree and prop physics: impacts on the tree, the ball's kicks and
// swing, the paw hits of "tb1", prop sinks, the motion clock and Reduce Motion; and the
// world's haptic cues through an attached player.
#include <cmath>
#include <numbers>

#include "platform/fake/FakeTrackpadHaptics.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/MacHapticPlayer.hpp"
#include "world/MacHapticPreferences.hpp"
#include "world/WorldFixture.hpp"
#include "world/props/TreeBall.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

// Runs the tree, ball and prop physics inside a built world and checks what the world publishes
// from it. Landings, kicks and the frames of "tb1" put movement into the shared physics state;
// each step then updates the sink, tilt, ball angle and prop offsets that are drawn. Some tests
// step that state directly, while others start the world and let its motion loop run until things
// rest, which also shows the clock speeding up and slowing down. Reduce Motion, a missing ball or
// the end of the clip must bring the state back to rest. Haptic cues take a separate way, through
// a player that has to be attached first.
class TreePhysicsWorldTest : public WorldTest {
protected:
    // Answers yes for every prop image, which is what makes the tree show the style with a ball.
    // It needs a built world.
    void giveTreeABall() { w().macPropImage = [](std::string_view, const std::optional<std::string>&) { return true; }; }
    PlaygroundTreePhysics& physics() { return w().treeBallFamily().treePhysics(); }
    // Steps the world's tree and props the way the motion loop does, frame by frame.
    void frames(int count, double dt = 1.0 / 60) {
        // Stepping directly needs neither a started world nor the loop's time, so the number and
        // length of the steps are exact.
        for (int i = 0; i < count; ++i) w().treeBallFamily().stepTreeAndProps(dt);
    }
};

struct ContactRow {
    const char* name;
    double dx, dy;  // from the home spot, or from the middle perch
    bool fromMidPerch;
    bool shakes;
};

// The world fixture already brings GoogleTest's test base, so only the parameter interface is
// added here; TestWithParam would bring a second base.
class TreeContactTest : public TreePhysicsWorldTest, public ::testing::WithParamInterface<ContactRow> {};

TEST_P(TreeContactTest, ContactsNearTheTreesSpotsShakeIt) {
    build();
    const ContactRow& row = GetParam();
    const Point spot = row.fromMidPerch ? w().treeMidPerchPoint() : w().homeSpotPoint();
    const Point at{spot.x + row.dx, spot.y + row.dy};
    const auto direction = w().treeBallFamily().treeImpactDirection(at);
    // No direction means that the contact was too far from the tree's spots. This is an assertion
    // because the next check reads the direction.
    ASSERT_EQ(direction.has_value(), row.shakes);
    if (direction) {
        const Rect tree = w().catTreeRect();
        // The direction is the distance from the tree's centre line in half widths. For the last
        // row 96 / 92 is about 1.04, which is limited to 1.
        EXPECT_NEAR(*direction, std::clamp((at.x - tree.midX()) / (0.5 * tree.width()), -1.0, 1.0), 1e-12);
    }
}

// One body is 104 pt: contacts within max(0.6 × 104, 54) = 62.4 pt of a spot count.
INSTANTIATE_TEST_SUITE_P(
    Cases, TreeContactTest,
    ::testing::Values(ContactRow{"sixtyBelowHome", 0, 60, false, true},
                      ContactRow{"seventyBelowHome", 0, 70, false, false},
                      ContactRow{"sixtyLeftOfTheMiddlePerch", -60, 0, true, true},
                      ContactRow{"seventyRightOfTheMiddlePerch", 70, 0, true, false},
                      // 96 pt right of the tree's centre, beyond its half width of 92 pt.
                      ContactRow{"rightOfTheMiddlePerchClampsToOne", 62, 0, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreePhysicsWorldTest, SettlingOntoTheTreeFromAfarShakesItThenItRestsAndTheClockSlowsDown) {
    build();
    w().start();
    w().setActivity(K::falling);
    // The pet has to start well away from the perch: settling where it already is counts as no
    // impact.
    w().setPetPos({200, 700});
    const Point home = w().homeSpotPoint();
    w().settleAtSpot(K::perchedTop, true, home.x, home.y);
    ASSERT_TRUE(physics().treeRecoil.impulse);
    // A landing taps the tree with strength 0.9, so the sink amplitude is 2.3 × 0.9 = 2.07 pt.
    EXPECT_NEAR(physics().treeRecoil.impulse->amplitudeY, 2.3 * 0.9, 1e-12);
    const double direction = *w().treeBallFamily().treeImpactDirection(home);
    EXPECT_NEAR(physics().treeRecoil.impulse->amplitudeTiltDegrees, 0.65 * 0.9 * direction, 1e-12);
    // The full clock is asked for as soon as the impulse exists, before any frame has been drawn.
    EXPECT_EQ(w().neededMotionClockMode(), MotionClockMode::full);

    double deepest = 0;
    ASSERT_TRUE(runUntil([&] {
        // The condition runs again and again while time passes, so it also serves to sample the
        // deepest published sink.
        deepest = std::max(deepest, w().treeBallFamily().treeRecoilSinkY().value());
        return !physics().treeRecoil.impulse;
    }, 1));
    EXPECT_GT(deepest, 1.0);
    // The envelope never exceeds 1, so the published sink cannot go past its amplitude of 2.07 pt.
    EXPECT_LE(deepest, 2.3 * 0.9);
    EXPECT_EQ(w().treeBallFamily().treeRecoilSinkY().value(), 0);
    EXPECT_EQ(w().treeBallFamily().treeRecoilTiltDegrees().value(), 0);
    // With everything at rest the running driver itself has to change back, not only the mode that
    // is asked for.
    EXPECT_EQ(w().motionDriver().mode(), MotionClockMode::lowPower10Hz);
}

TEST_F(TreePhysicsWorldTest, SettlingInPlaceGivesNoRecoil) {
    build();
    const Point home = w().homeSpotPoint();
    // Placing the pet on the spot beforehand leaves no distance to fall, and that alone separates
    // this case from the one above.
    w().setPetPos(home);
    w().settleAtSpot(K::perchedTop, true, home.x, home.y);
    EXPECT_FALSE(physics().treeRecoil.impulse);
}

TEST_F(TreePhysicsWorldTest, PropsSinkWhileTheirRecoilRunsAndDropOutOfTheDrawnMap) {
    build();
    // The impulse is written by hand: a sink of 1.656 pt, no tilt, 0.3 s long, nothing elapsed.
    physics().propRecoils["mat2"].impulse = PropRecoilState::Impulse{1.656, 0, 0.3, 0};
    EXPECT_EQ(w().neededMotionClockMode(), MotionClockMode::full);
    w().treeBallFamily().stepTreeAndProps(0.15);
    ASSERT_EQ(w().treeBallFamily().propRecoilOffsets().value().count("mat2"), 1u);
    // 0.15 s is half of the duration, where the envelope is about 0.35, and 1.656 × 0.35 is about
    // 0.58.
    EXPECT_NEAR(w().treeBallFamily().propRecoilOffsets().value().at("mat2"), 0.58, 0.005);
    int changes = 0;
    auto sub = w().treeBallFamily().propRecoilOffsets().subscribe([&](const auto&) { ++changes; });
    w().treeBallFamily().stepTreeAndProps(-1);  // no advance: the same map, not published again
    EXPECT_EQ(changes, 0);
    // This brings the elapsed time to the full 0.3 s. The prop leaves both the physics map and the
    // published one, and the change is published once.
    w().treeBallFamily().stepTreeAndProps(0.15);
    EXPECT_TRUE(w().treeBallFamily().propRecoilOffsets().value().empty());
    EXPECT_TRUE(physics().propRecoils.empty());
    EXPECT_EQ(changes, 1);
}

TEST_F(TreePhysicsWorldTest, ReduceMotionPutsEverythingAtRestOnTheNextFrame) {
    build();
    giveTreeABall();
    physics().treeRecoil.impulse = PropRecoilState::Impulse::treeTap(1, 1);
    physics().propRecoils["mat2"].impulse = PropRecoilState::Impulse::ballHit(0.5, 0);
    w().treeBallFamily().kickTreeBall(4.8);
    physics().treeBallPlayActive = true;
    physics().treeBallPlayUserInitiated = true;
    // A few frames are needed so that the drawn values are no longer zero; otherwise the reset
    // below would prove nothing.
    frames(3);
    ASSERT_GT(w().treeBallFamily().treeRecoilSinkY().value(), 0);
    ASSERT_NE(w().treeBallFamily().treeBallAngleDegrees().value(), 0);
    reduceMotion.set(true);
    // One frame is enough: the setting is looked at on every step, and movement is cut off, not
    // left to fade out.
    frames(1);
    EXPECT_EQ(w().treeBallFamily().treeRecoilSinkY().value(), 0);
    EXPECT_EQ(w().treeBallFamily().treeRecoilTiltDegrees().value(), 0);
    EXPECT_EQ(w().treeBallFamily().treeBallAngleDegrees().value(), 0);
    EXPECT_TRUE(w().treeBallFamily().propRecoilOffsets().value().empty());
    EXPECT_FALSE(physics().isMoving());
    // The play flags are cleared as well, so a play that was under way does not go on moving the
    // tree once the setting is on.
    EXPECT_FALSE(physics().treeBallPlayUserInitiated);
    // And nothing starts again while it is on.
    w().treeBallFamily().kickTreeBall(4.8);
    w().settleAtSpot(K::perchedMid, true, w().treeMidPerchPoint().x, w().treeMidPerchPoint().y);
    // Both the kick and the landing are refused at their source, so there is nothing for a later
    // frame to clear.
    EXPECT_FALSE(physics().isMoving());
}

struct KickRow {
    const char* name;
    double velocity, kick, expected;
};

class TreeBallKickTest : public TreePhysicsWorldTest, public ::testing::WithParamInterface<KickRow> {};

TEST_P(TreeBallKickTest, AKickKeepsSixtyFivePercentOfItselfInItsDirection) {
    build();
    giveTreeABall();
    const KickRow& row = GetParam();
    // Only the speed is set and the ball is not marked as active, so the check at the end shows
    // that the kick itself does that.
    physics().treeBallPendulum.angularVelocity = row.velocity;
    w().treeBallFamily().kickTreeBall(row.kick);
    EXPECT_NEAR(physics().treeBallPendulum.angularVelocity, row.expected, 1e-12);
    EXPECT_TRUE(physics().treeBallPendulum.isActive);
}

// The kick is added and the sum limited to 14 either way, but the result keeps at least 65 % of
// the kick in its direction. -10 + 4.8 would be -5.2, so it becomes 0.65 × 4.8 = 3.12; 3 - 2 would
// be 1, so it becomes -1.3; 12 + 4.8 = 16.8 is cut to 14.
INSTANTIATE_TEST_SUITE_P(Cases, TreeBallKickTest,
                         ::testing::Values(KickRow{"againstAFastSwingKeepsItsShare", -10, 4.8, 3.12},
                                           KickRow{"withTheSwingIsClamped", 12, 4.8, 14},
                                           KickRow{"atRest", 0, 4.8, 4.8},
                                           KickRow{"leftwardAgainstASwing", 3, -2, -1.3},
                                           KickRow{"leftwardClamped", -13, -4, -14}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreePhysicsWorldTest, WithoutABallKicksDoNothingAndAStrayAngleIsReset) {
    build();
    EXPECT_EQ(w().treeBallFamily().treeBallPosition(), std::nullopt);
    w().treeBallFamily().kickTreeBall(4.8);
    // Without a ball the kick must not start the pendulum, or the motion clock would run for
    // something that is not drawn.
    EXPECT_FALSE(physics().treeBallPendulum.isActive);

    giveTreeABall();
    w().treeBallFamily().kickTreeBall(4.8);
    frames(2);
    ASSERT_NE(w().treeBallFamily().treeBallAngleDegrees().value(), 0);
    // The ball is taken away in mid-swing, so the next frame finds an angle that belongs to
    // nothing.
    w().macPropImage = nullptr;  // the tree style no longer shows: no ball
    frames(1);
    EXPECT_EQ(w().treeBallFamily().treeBallAngleDegrees().value(), 0);
    // The pendulum itself is reset too, so a ball that comes back later starts at rest.
    EXPECT_EQ(physics().treeBallPendulum, TreeBallPendulumState{});
}

TEST_F(TreePhysicsWorldTest, TheBallHangsFromItsPivotAndSwingsAroundIt) {
    build();
    giveTreeABall();
    const Rect tree = w().catTreeRect();
    const auto ball = *w().treeBallFamily().treeBall();
    // Pivot and rest centre are fractions of the tree's rectangle, so the ball follows the tree
    // when its position or size changes.
    const Point pivot{tree.minX() + ball.pivot.x * tree.width(), tree.minY() + ball.pivot.y * tree.height()};
    const Point rest{tree.minX() + ball.restCenter.x * tree.width(), tree.minY() + ball.restCenter.y * tree.height()};
    EXPECT_NEAR(w().treeBallFamily().treeBallPosition()->x, rest.x, 1e-9);
    EXPECT_NEAR(w().treeBallFamily().treeBallPosition()->y, rest.y, 1e-9);
    // A quarter turn lies beyond the pendulum's stops. Setting the angle directly without a step
    // tests the geometry alone.
    physics().treeBallPendulum.angleRadians = std::numbers::pi / 2;
    // The rest position does not depend on the current angle.
    EXPECT_EQ(w().treeBallFamily().treeBallRestPosition(), rest);
    const Point swung = *w().treeBallFamily().treeBallPosition();
    // A quarter turn carries the ball from below the pivot to its left.
    EXPECT_NEAR(swung.x, pivot.x - (rest.y - pivot.y), 1e-9);
    // With y growing downwards, a positive quarter turn maps an offset (x, y) from the pivot to
    // (-y, x).
    EXPECT_NEAR(swung.y, pivot.y + (rest.x - pivot.x), 1e-9);
}

TEST_F(TreePhysicsWorldTest, AnImpactWithABallSwingsItAndTheDrawnAngleFollowsUntilItRests) {
    build();
    giveTreeABall();
    w().start();
    w().setActivity(K::falling);
    w().setPetPos({200, 700});
    const Point home = w().homeSpotPoint();
    w().settleAtSpot(K::perchedTop, true, home.x, home.y);
    // The same landing that shakes the tree also kicks the ball, with the same strength of 0.9.
    ASSERT_TRUE(physics().treeBallPendulum.isActive);
    // Home lies left of the tree's centre: the ball is pushed the negative way.
    EXPECT_NEAR(physics().treeBallPendulum.angularVelocity, -1.65 * 0.9, 1e-12);
    double widest = 0;
    ASSERT_TRUE(runUntil([&] {
        widest = std::max(widest, std::abs(w().treeBallFamily().treeBallAngleDegrees().value()));
        // Checked each time the condition runs, so the drawn angle in degrees may never lag behind
        // the pendulum's angle in radians.
        EXPECT_NEAR(w().treeBallFamily().treeBallAngleDegrees().value(),
                    physics().treeBallPendulum.angleRadians * 180 / std::numbers::pi, 1e-9);
        return !physics().treeBallPendulum.isActive;
    }, 30));
    EXPECT_GT(widest, 5);
    EXPECT_EQ(w().treeBallFamily().treeBallAngleDegrees().value(), 0);
    EXPECT_EQ(w().motionDriver().mode(), MotionClockMode::lowPower10Hz);
}

class TreeBallPlayTest : public TreePhysicsWorldTest {
protected:
    // The clip is added before the world is built, while the ball and the player can only be
    // attached to a built world. Starting comes last, so the first frames already find everything
    // in place.
    void SetUp() override {
        addClip("tb1", 300);
        build();
        giveTreeABall();
        trackpad = std::make_unique<FakeTrackpadHaptics>(&loop);
        player = std::make_unique<MacHapticPlayer>(loop, &defaults, reduceMotion, *trackpad);
        w().attachHaptics(*player);
        w().start();
    }
    // The world goes first because it still refers to the attached player. Members of this fixture
    // are destroyed before those of the base, so without the reset the world would outlive its
    // player.
    void TearDown() override {
        world.reset();
        WorldTest::TearDown();
    }
    // Starts "tb1" on the stage the way the play does and marks the play.
    void startPlay(bool userInitiated) {
        ASSERT_TRUE(w().startClipPlan(Diz77ClipPlan::Kind::ambient, {{"tb1", 0, std::nullopt, false, 1, false}}));
        physics().treeBallPlayActive = true;
        physics().treeBallPlayUserInitiated = userInitiated;
        // The flags were set from outside, so the loop is prompted to take up the new play.
        w().kickMotionLoop();
    }

    std::unique_ptr<FakeTrackpadHaptics> trackpad;
    std::unique_ptr<MacHapticPlayer> player;
};

TEST_F(TreeBallPlayTest, EachPawHitKicksTheBallAndShakesTheTree) {
    startPlay(false);
    // The index moves past 0 once the clip has reached its first paw hit, so this waits for a real
    // hit and not for a fixed time.
    ASSERT_TRUE(runUntil([&] { return physics().treeBallHitTracker.nextIndex >= 1; }, 3));
    EXPECT_TRUE(physics().treeBallPendulum.isActive);
    ASSERT_TRUE(physics().treeRecoil.impulse || w().treeBallFamily().treeRecoilSinkY().value() > 0);
    // The hit moved the ball and the tree, so the missing tap comes from the play not being the
    // user's.
    EXPECT_TRUE(trackpad->taps.empty());  // not the user's play: no cue
    // The clip is played facing right.
    EXPECT_FALSE(w().facingLeft().value());
}

TEST_F(TreeBallPlayTest, AUserStartedPlayIsFeltWhileTheButtonIsDown) {
    // The button is held down before the play starts and not released, as the cue is expected
    // during a press.
    pointer.press(pointer::kLeftButton);
    startPlay(true);
    ASSERT_TRUE(runUntil([&] { return physics().treeBallHitTracker.nextIndex >= 1; }, 3));
    // Nothing is stored, so the strength is gentle and the flick is one levelChange tap, not the
    // two taps of its table.
    ASSERT_EQ(trackpad->taps.size(), 1u);  // gentle: one tap of the ball flick
    EXPECT_EQ(trackpad->taps[0].pattern, MacHapticPattern::levelChange);
}

TEST_F(TreeBallPlayTest, ANewStartOfTheClipPlaysItsHitsFromTheFirstAgain) {
    startPlay(false);
    ASSERT_TRUE(runUntil([&] { return physics().treeBallHitTracker.nextIndex >= 1; }, 3));
    // Turned the wrong way on purpose, so the check at the end shows that the new start turns the
    // pet back.
    w().setFacingLeft(true);
    // The same clip starts again while the play flags stay set, so only the clip's new start can
    // tell the tracker to rewind.
    ASSERT_TRUE(w().startClipPlan(Diz77ClipPlan::Kind::ambient, {{"tb1", 0, std::nullopt, false, 1, false}}));
    EXPECT_TRUE(runUntil([&] { return physics().treeBallHitTracker.nextIndex == 0; }, 1));
    EXPECT_FALSE(w().facingLeft().value());
}

TEST_F(TreeBallPlayTest, ThePlayEndsWithItsClip) {
    startPlay(false);
    ASSERT_TRUE(runUntil([&] { return physics().treeBallHitTracker.nextIndex >= 1; }, 3));
    w().stopPlannedClips();
    // Gives the motion loop some frames in which to notice that the clip is gone.
    loop.advance(0.1);
    EXPECT_FALSE(physics().treeBallPlayActive);
    EXPECT_FALSE(physics().treeBallPlayUserInitiated);
    // The tracker is rewound as well, so the next play begins with its first hit.
    EXPECT_EQ(physics().treeBallHitTracker.nextIndex, 0u);
}

TEST_F(TreePhysicsWorldTest, TheWorldsCuesGoThroughTheAttachedPlayerOnly) {
    build();
    // Playing without a player is allowed and does nothing; it is not kept for later either, as
    // the tap count below shows.
    w().playHaptic(MacHapticCue::petCalled, true);  // no player yet: felt nowhere
    FakeTrackpadHaptics trackpad{&loop};
    MacHapticPlayer player{loop, &defaults, reduceMotion, trackpad};
    w().attachHaptics(player);
    EXPECT_EQ(w().haptics(), &player);
    defaults.setString(MacHapticPreferences::kStrengthKey, "distinct");
    w().playHaptic(MacHapticCue::petCalled, true);
    w().playHaptic(MacHapticCue::headPurr, false);  // within 0.08 s: dropped
    loop.advance(0.1);
    // At distinct, petCalled gives two taps 0.014 s apart. Had the purr been accepted, it would
    // have cut off the second one and added its own.
    ASSERT_EQ(trackpad.taps.size(), 2u);
    EXPECT_NEAR(trackpad.taps[1].uptime - trackpad.taps[0].uptime, 0.014, 1e-9);
    // The player and the trackpad are locals of this test, so the world that refers to them has to
    // go before they do.
    world.reset();
}

}  // namespace
}  // namespace nappaw::test
