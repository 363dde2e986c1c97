// The desktop icon stroll on the world's side: its start and conditions, the Reduce Motion
// form with its return task, and a whole stroll played frame by frame.
#include <string>

#include "world/windows/StrollFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "world/desktopplays/IconStroll.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using PhaseKind = DesktopIconStrollSession::Phase::Kind;

// The first number is the x the pet ends up at in the Reduce Motion form, and the flag agrees with
// the facing expected there. Both targets share their place, so two tests that use them differ
// only in what the pet does at the icon.
constexpr DesktopIconStrollTarget kRubLeft{400, 376, true, DesktopIconInteractionKind::rub};
constexpr DesktopIconStrollTarget kBumpLeft{400, 376, true, DesktopIconInteractionKind::bumpAndBounce};

class IconStroll : public StrollTest {
protected:
    // The base SetUp has to come first because w() is used right after it. The pet then stands at
    // x 800, 400 pt to the right of the targets' 400, which leaves a real distance to walk.
    void SetUp() override {
        StrollTest::SetUp();
        w().setActivity(K::groundPaused);
        w().setPetPos({800, w().floorY()});
    }
};

struct StartCase {
    std::string name;
    // Points above the floor line. The test subtracts it from floorY because y grows downward.
    double aboveFloor;
    PhaseKind phase;
};

class IconStrollStart : public IconStroll, public ::testing::WithParamInterface<StartCase> {};

// The start picks its first phase from the pet's height: up to and including 14 pt it counts as
// standing on the floor and walks, and beyond that it must hop down first.
TEST_P(IconStrollStart, OnTheFloorWithinFourteenPoints) {
    w().setPetPos({800, w().floorY() - GetParam().aboveFloor});
    w().iconStrollFamily().startDesktopIconStroll(kRubLeft);
    EXPECT_EQ(w().activity().value().kind, K::desktopIconStroll);
    ASSERT_TRUE(w().iconStrollFamily().desktopIconSession());
    EXPECT_EQ(w().iconStrollFamily().desktopIconSession()->phase.kind, GetParam().phase);
    EXPECT_EQ(w().iconStrollFamily().desktopIconSession()->target, kRubLeft);
    // The impact belongs to a later phase, so a fresh session has to begin with its flag unset.
    EXPECT_FALSE(w().iconStrollFamily().desktopIconSession()->didFireImpactEvent);
}

// The cases sit on both sides of the limit: 14 still walks and 15 hops, so turning the comparison
// into a strict one would break the middle case.
INSTANTIATE_TEST_SUITE_P(Heights, IconStrollStart,
                         ::testing::Values(StartCase{"tenAbove", 10, PhaseKind::walkToApproach},
                                           StartCase{"fourteenAbove", 14, PhaseKind::walkToApproach},
                                           StartCase{"fifteenAbove", 15, PhaseKind::hopToFloor}),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

// A refused start must leave nothing behind: the activity is still the one SetUp gave it and no
// session exists.
TEST_F(IconStroll, APetAwayFromThisComputerDoesNotStroll) {
    presence.setLocation(MacPetLocation::iphone);
    w().iconStrollFamily().startDesktopIconStroll(kRubLeft);
    EXPECT_EQ(w().activity().value().kind, K::groundPaused);
    EXPECT_FALSE(w().iconStrollFamily().desktopIconSession());
}

// Starting has to release the perch itself. A pet on a window top is more than 14 pt above the
// floor, so the first phase is the hop and not the walk.
TEST_F(IconStroll, AStrollFromAWindowTopLeavesTheWindow) {
    addWindow(1, {200, 400, 900, 400});
    perchOn(1, 400);
    w().iconStrollFamily().startDesktopIconStroll(kRubLeft);
    EXPECT_FALSE(w().activeWindowPerch());
    ASSERT_TRUE(w().iconStrollFamily().desktopIconSession());
    EXPECT_EQ(w().iconStrollFamily().desktopIconSession()->phase.kind, PhaseKind::hopToFloor);
}

// With Reduce Motion no session is created. The pet is put at the approach point at once, faces
// the icon and shows the pose, and a delayed task later takes it home.
TEST_F(IconStroll, UnderReduceMotionABumpShowsGlassBumpThenThePetIsBackHome) {
    reduceMotion.set(true);
    w().iconStrollFamily().startDesktopIconStroll(kBumpLeft);
    EXPECT_EQ(w().activity().value().kind, K::desktopIconStroll);
    EXPECT_FALSE(w().iconStrollFamily().desktopIconSession());
    EXPECT_EQ(w().petPos().value(), (Point{400, w().floorY()}));
    EXPECT_TRUE(w().facingLeft().value());
    EXPECT_EQ(w().director().state().value(), CharacterState::glassBump);
    loop.advance(0.55);
    EXPECT_NE(w().director().state().value(), CharacterState::glassBump);
    EXPECT_EQ(w().activity().value().kind, K::desktopIconStroll);  // still there at 0.55 s
    // This makes 1.25 s since the start. The pose and the stay end separately: the pose is gone by
    // 0.55 s, while the return home comes somewhere between the two checks.
    loop.advance(0.7);
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
}

// Each start must replace the pending return. Without that, the first stroll's task would send the
// pet home 0.3 s into the second one.
TEST_F(IconStroll, ASecondStrollUnderReduceMotionCancelsTheFirstReturn) {
    reduceMotion.set(true);
    w().iconStrollFamily().startDesktopIconStroll(kRubLeft);
    EXPECT_EQ(w().director().state().value(), CharacterState::happy);
    loop.advance(1.0);
    w().iconStrollFamily().startDesktopIconStroll(kBumpLeft);
    loop.advance(0.3);  // 1.3 s after the first: its return would have run
    EXPECT_EQ(w().activity().value().kind, K::desktopIconStroll);
    // Now 1.3 s have passed since the second start, long enough for its own return to have run.
    loop.advance(1.0);
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
}

TEST_F(IconStroll, AnApproachPointAtZeroIsKeptOffTheEdge) {
    reduceMotion.set(true);
    // The requested x of 0 is not used as it stands: the pet is placed at the smallest allowed x,
    // 0.46 * kP.
    w().iconStrollFamily().startDesktopIconStroll({0, 6, false, DesktopIconInteractionKind::rub});
    EXPECT_DOUBLE_EQ(w().petPos().value().x, 0.46 * kP);
}

// The condition given to runUntil doubles as the sampler. The walk and the happy pose are passing
// states that are over when the stroll ends, so each is latched into a flag when it is seen.
TEST_F(IconStroll, ARubStrollWalksOverRubsAndGoesHome) {
    w().iconStrollFamily().startDesktopIconStroll(kRubLeft);
    bool walked = false;
    bool happy = false;
    ASSERT_TRUE(runUntil(
        [&] {
            walked = walked || w().locomotion().moveLeg == PlaygroundMoveLeg::walk;
            happy = happy || w().director().state().value() == CharacterState::happy;
            return w().activity().value().kind != K::desktopIconStroll;
        },
        30));
    EXPECT_TRUE(walked);  // the travel leg walked on the gait
    EXPECT_TRUE(happy);   // the rub's pose
    EXPECT_FALSE(w().iconStrollFamily().desktopIconSession());
    // Scale and tilt belong to the world and outlive the session, so the stroll has to put them
    // back to neutral when it ends.
    EXPECT_EQ(w().perchProceduralScale().value(), (Size{1, 1}));
    EXPECT_EQ(w().perchProceduralTilt().value(), 0);
    EXPECT_NE(w().activity().value().kind, K::desktopIconStroll);
}

TEST_F(IconStroll, ABumpStrollFiresOneImpact) {
    w().iconStrollFamily().startDesktopIconStroll(kBumpLeft);
    int bumps = 0;
    CharacterState last = w().director().state().value();
    bool sawRecoil = false;
    ASSERT_TRUE(runUntil(
        [&] {
            const CharacterState now = w().director().state().value();
            // Counts entries into the pose, not the samples that show it: staying in glassBump for
            // many samples adds one, and leaving and entering again would add a second.
            if (now == CharacterState::glassBump && last != CharacterState::glassBump) ++bumps;
            last = now;
            // The session is optional and can already be gone when the stroll ends, so it is
            // tested before its phase is read.
            if (const auto& s = w().iconStrollFamily().desktopIconSession()) sawRecoil = sawRecoil || s->phase.kind == PhaseKind::bumpRecoil;
            return w().activity().value().kind != K::desktopIconStroll;
        },
        30));
    EXPECT_EQ(bumps, 1);
    EXPECT_TRUE(sawRecoil);
}

}  // namespace
}  // namespace nappaw::test
