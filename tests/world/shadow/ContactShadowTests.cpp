// The contact shadow: the target under the pet's feet, the easing toward it, the snap to a
// far target, the settled test the motion clock reads, and what the root view draws.
#include <cmath>
#include <string>
#include <vector>

#include "world/locomotion/Walks.hpp"
#include "world/shadow/ContactShadow.hpp"
#include "world/windows/StrollFixture.hpp"
#include "stage/Diz77ClipStage.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

// The fixture leaves the pet standing at x 500 with one shadow update already run, so the filter
// holds a sample and a test can open a gap from a known point. Setting the pet's position changes
// only the target; the filter and the smoothed shadow follow when updateContactShadow runs.
class ContactShadow : public StrollTest {
protected:
    void SetUp() override {
        StrollTest::SetUp();
        w().setActivity(K::groundPaused);
        w().setPetPos({500, w().floorY()});
        // This update has to come after the position is set: the filter takes its first target
        // whole, so later gaps are measured from exactly 500.
        w().contactShadowFamily().updateContactShadow(1.0 / 60);
    }
    // Moves add up, because the position is read back each time: 41 and then -39 leaves the pet at
    // x 502.
    void moveBy(double dx, double dy = 0) {
        const Point p = w().petPos().value();
        w().setPetPos({p.x + dx, p.y + dy});
    }
};

// With no earlier sample there is nothing to ease from, so a single update lands on the target and
// already counts as settled.
TEST_F(ContactShadow, TheFirstTargetIsTakenAtOnceOnTheFloor) {
    const auto& shadow = w().smoothedContactShadow().value();
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->surfaceID, "floor");
    EXPECT_DOUBLE_EQ(shadow->center.x, 500);
    EXPECT_TRUE(w().contactShadowFamily().contactShadowFilter().hasSample);
    EXPECT_TRUE(w().contactShadowFamily().isContactShadowSettled());
}

struct EaseCase {
    std::string name;
    double dt;
    // Equal to 1 - 0.78^(dt * 60), with the frame count held between 0.1 and 6. One frame at 60 Hz
    // therefore closes 1 - 0.78 = 0.22.
    double share;  // of the gap closed by one update
};

class ContactShadowEase : public ContactShadow, public ::testing::WithParamInterface<EaseCase> {};

TEST_P(ContactShadowEase, OneUpdateClosesItsShareOfTheGap) {
    // The gap must stay below the snap distance, which lies between 39 and 41 pt; a larger one
    // would be closed whole whatever dt is.
    moveBy(30);
    w().contactShadowFamily().updateContactShadow(GetParam().dt);
    EXPECT_NEAR(w().contactShadowFamily().contactShadowFilter().centerX, 500 + 30 * GetParam().share, 1e-9);
    ASSERT_TRUE(w().smoothedContactShadow().value());
    EXPECT_NEAR(w().smoothedContactShadow().value()->center.x, 500 + 30 * GetParam().share, 1e-9);
    // Even the longest step leaves a gap: 30 * 0.78^6 is about 6.8 pt, too much to count as
    // settled.
    EXPECT_FALSE(w().contactShadowFamily().isContactShadowSettled());
}

// Half a second gives the same share as a tenth, about 0.775, because both stop at 6 frames. At
// 0.001 s the plain count would be 0.06 frames, but the floor of 0.1 applies, so about 0.74 of the
// 30 pt is closed.
INSTANTIATE_TEST_SUITE_P(Steps, ContactShadowEase,
                         ::testing::Values(EaseCase{"at60Hz", 1.0 / 60, 0.22},
                                           EaseCase{"tenthOfASecond", 0.1, 1 - std::pow(0.78, 6)},
                                           EaseCase{"stalledLongFrame", 0.5, 1 - std::pow(0.78, 6)},
                                           EaseCase{"tinyFrame", 0.001, 1 - std::pow(0.78, 0.1)}),
                         [](const ::testing::TestParamInfo<EaseCase>& info) { return info.param.name; });

TEST_F(ContactShadow, ATargetFortyOnePointsAwaySnapsThirtyNineEases) {
    moveBy(41);
    w().contactShadowFamily().updateContactShadow(1.0 / 60);
    EXPECT_DOUBLE_EQ(w().contactShadowFamily().contactShadowFilter().centerX, 541);
    EXPECT_TRUE(w().contactShadowFamily().isContactShadowSettled());

    // Measured from the snapped 541, not from 500: the new target is 502, and one frame moves the
    // shadow 39 * 0.22 = 8.58 pt, to 532.42.
    moveBy(-39);
    w().contactShadowFamily().updateContactShadow(1.0 / 60);
    EXPECT_NEAR(w().contactShadowFamily().contactShadowFilter().centerX, 541 - 39 * 0.22, 1e-9);
}

TEST_F(ContactShadow, AnEasingShadowKeepsTheMotionClockRunningUntilItSettles) {
    // Without this the later check for full would prove nothing, as something other than the
    // shadow could already be asking for it.
    ASSERT_NE(w().neededMotionClockMode(), MotionClockMode::full);
    moveBy(30);
    w().contactShadowFamily().updateContactShadow(1.0 / 60);
    EXPECT_EQ(w().neededMotionClockMode(), MotionClockMode::full);
    // The cap of 60 updates keeps a shadow that never settles from hanging the test; the check
    // after the loop then fails instead. By that point the 30 pt gap would have shrunk to about
    // 0.00001 pt.
    for (int i = 0; i < 60 && !w().contactShadowFamily().isContactShadowSettled(); ++i) w().contactShadowFamily().updateContactShadow(1.0 / 60);
    EXPECT_TRUE(w().contactShadowFamily().isContactShadowSettled());
    EXPECT_NE(w().neededMotionClockMode(), MotionClockMode::full);
}

TEST_F(ContactShadow, UnderReduceMotionItIsAlwaysSettledAndDrawnAtTheTarget) {
    reduceMotion.set(true);
    moveBy(30);
    EXPECT_TRUE(w().contactShadowFamily().isContactShadowSettled());
    // Read before any update, so the sample has to come straight from the target while the filter
    // still has its old value.
    ASSERT_TRUE(w().contactShadowFamily().contactShadowSample());
    EXPECT_DOUBLE_EQ(w().contactShadowFamily().contactShadowSample()->center.x, 530);
    // The filter also jumps the full 30 pt in one update, although that distance would ease
    // without Reduce Motion.
    w().contactShadowFamily().updateContactShadow(1.0 / 60);
    EXPECT_DOUBLE_EQ(w().contactShadowFamily().contactShadowFilter().centerX, 530);
}

TEST_F(ContactShadow, TheRootViewDrawsTheSmoothedShadowWhileItEases) {
    moveBy(30);
    w().contactShadowFamily().updateContactShadow(1.0 / 60);
    ASSERT_TRUE(w().contactShadowFamily().contactShadowSample());
    // The sample is the eased position, 500 + 30 * 0.22, while the target below already stands at
    // the pet's new x.
    EXPECT_NEAR(w().contactShadowFamily().contactShadowSample()->center.x, 506.6, 1e-9);
    ASSERT_TRUE(w().contactShadowFamily().contactShadowTarget());
    EXPECT_DOUBLE_EQ(w().contactShadowFamily().contactShadowTarget()->center.x, 530);
}

// Deriving from ContactShadow matters: its SetUp gives the shadow a floor sample, so there is
// something to lose.
class ContactShadowNoContact : public ContactShadow, public ::testing::WithParamInterface<K> {};

// Hanging from or climbing a window the pet touches nothing: no target, no shadow.
TEST_P(ContactShadowNoContact, LosesItsShadow) {
    w().setActivity(GetParam());
    EXPECT_FALSE(w().contactShadowFamily().contactShadowTarget());
    // The sample is already empty before the update that clears the stored state.
    EXPECT_FALSE(w().contactShadowFamily().contactShadowSample());
    w().contactShadowFamily().updateContactShadow(1.0 / 60);
    EXPECT_FALSE(w().smoothedContactShadow().value());
    EXPECT_FALSE(w().contactShadowFamily().contactShadowFilter().hasSample);
    // No sample counts as settled, so a missing shadow does not keep the motion clock at full.
    EXPECT_TRUE(w().contactShadowFamily().isContactShadowSettled());
}

INSTANTIATE_TEST_SUITE_P(Activities, ContactShadowNoContact, ::testing::Values(K::windowHanging, K::windowClimbingUp));

TEST_F(ContactShadow, AFallHoldingItsPoseInTheAirIsAirborne) {
    EXPECT_FALSE(w().contactShadowFamily().isContactShadowAirborne());
    w().fall().fallHoldActive = true;
    EXPECT_TRUE(w().contactShadowFamily().isContactShadowAirborne());
    EXPECT_FALSE(w().contactShadowFamily().contactShadowTarget());
    // fallHoldActive is still true here; a landing time in the future is enough to end the
    // airborne state.
    w().fall().fallLandUntil = w().now() + 0.3;  // touched down: landing
    EXPECT_FALSE(w().contactShadowFamily().isContactShadowAirborne());
}

TEST_F(ContactShadow, OnAWindowTopTheShadowLiesOnTheWindow) {
    addWindow(3, {200, 400, 900, 400});
    perchOn(3, 400);
    w().contactShadowFamily().updateContactShadow(1.0 / 60);  // 400 pt up: a snap
    const auto& shadow = w().smoothedContactShadow().value();
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->surfaceID, "window");
    // An exact 400 needs the snap, since an eased update would stop part of the way up from the
    // floor.
    EXPECT_DOUBLE_EQ(shadow->center.y, 400);
}

}  // namespace
}  // namespace nappaw::test

namespace nappaw::test {
namespace {

struct FootSpanCase {
    std::string name;
    double spanPx;
    double width;
};

// The walk clip carries a foot span; one clip pixel is one point for this pet.
class ContactShadowFootSpan : public StrollTest, public ::testing::WithParamInterface<FootSpanCase> {
protected:
    // Replaces StrollTest::SetUp without calling it, so that the clips and the geometry are in
    // place before build().
    void SetUp() override {
        addV5GraphClips();
        // Every entry has the same span, so the expected width does not depend on which frame is
        // playing when it is read.
        addWalkClip("loco.walkR", true, 71, 10, 70, 100).footSpan = std::vector<double>(71, GetParam().spanPx);
        unitGeometry();
        build();
    }
};

TEST_P(ContactShadowFootSpan, TheWidthFollowsThePlayingClipsFeetWithinItsBounds) {
    w().setActivity(PlaygroundActivity::Kind::groundPaused);
    w().setPetPos({800, w().floorY()});
    const auto still = w().contactShadowFamily().contactShadowTarget();
    ASSERT_TRUE(still);
    EXPECT_DOUBLE_EQ(still->width, 0.6 * kP);  // no clip on screen: the sampling's own width
    ASSERT_TRUE(w().walksFamily().startGroundWalk({.targetX = 400, .skipStandUp = true}));
    // The width follows the clip only once a playhead is live; reading it earlier would give the
    // still width again.
    ASSERT_TRUE(runUntil([&] { return w().clipStage().livePlayhead().has_value(); }, 2));
    const auto walking = w().contactShadowFamily().contactShadowTarget();
    ASSERT_TRUE(walking);
    EXPECT_NEAR(walking->width, GetParam().width, 1e-9);
}

// The bounds are 0.4 and 0.95 of 104 pt, that is 41.6 and 98.8: a span of 30 is raised, 60 passes
// unchanged and 200 is lowered.
INSTANTIATE_TEST_SUITE_P(Spans, ContactShadowFootSpan,
                         ::testing::Values(FootSpanCase{"raisedToTheLeast", 30, 0.4 * 104},
                                           FootSpanCase{"asDrawn", 60, 60},
                                           FootSpanCase{"loweredToTheMost", 200, 0.95 * 104}),
                         [](const ::testing::TestParamInfo<FootSpanCase>& info) { return info.param.name; });

}  // namespace
}  // namespace nappaw::test
