// The ground pause with its sulk and its timing, the return to the tree that follows it, and
// the lift wait below a window that is too high.
#include <cmath>

#include "LeapFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/locomotion/Settling.hpp"

namespace nappaw::test {
namespace {

using PlanKind = Diz77ClipPlan::Kind;

// A world without clips: timings are the pause's own, the return walks straight home.
class GroundPauses : public LeapTest {
protected:
    void SetUp() override {
        build();
        restOnFloor(1370);
        // Stamps each reported change with the loop's virtual time, so that tests can check when a
        // return began and not only that it did. The subscription is kept in a member to last for
        // the whole test.
        changes = w().activity().subscribe([this](const PlaygroundActivity& a) {
            changedAt.push_back({a.kind, loop.uptimeSeconds()});
        });
    }
    // Uptime at which the activity became kind, after the start of the test.
    std::optional<double> becameAt(K kind) const {
        // Gives the first time only; a later return to the same kind is not seen. Empty means it
        // has not happened yet.
        for (const auto& [k, t] : changedAt)
            if (k == kind) return t;
        return std::nullopt;
    }
    Subscription changes;
    std::vector<std::pair<K, double>> changedAt;
};

// The asked 0.2 s is raised to a floor of 1 s: nothing has happened at 0.999 s, and the return has
// begun by 1.001 s.
TEST_F(GroundPauses, APauseOfAFifthOfASecondWaitsOneSecondThenTheReturnBegins) {
    const double t0 = loop.uptimeSeconds();
    w().settlingFamily().startGroundPause(0.2, false);
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::groundPaused));
    EXPECT_DOUBLE_EQ(w().petPos().value().y, w().floorY());
    loop.advance(0.999);
    EXPECT_FALSE(becameAt(K::returningToTree));
    loop.advance(0.002);
    ASSERT_TRUE(becameAt(K::returningToTree));
    EXPECT_NEAR(*becameAt(K::returningToTree) - t0, 1.0, 1e-6);
}

TEST_F(GroundPauses, ARandomPauseDrawsBetweenTheTuningBounds) {
    // Queued before the pause starts, because that is when the length is drawn. Half way through
    // the range is 1.5 + 0.5 * 1.5 = 2.25 s.
    random.push(0.5);  // 1.5 … 3.0 s
    const double t0 = loop.uptimeSeconds();
    w().settlingFamily().startGroundPause(0, true);
    loop.advance(3.0);
    ASSERT_TRUE(becameAt(K::returningToTree));
    EXPECT_NEAR(*becameAt(K::returningToTree) - t0, 2.25, 1e-6);
}

// The sulk stretches the asked 1.5 s to 2.8 s, so the mood, gone after 2.6 s, ends before the pet
// sets off. The pending flag is used up when the pause starts, so a later pause does not sulk
// again.
TEST_F(GroundPauses, AShakenOffPetSulksAndItsPauseLastsAtLeastTwoPointEightSeconds) {
    const double t0 = loop.uptimeSeconds();
    w().locomotion().pendingShakeOffSulk = true;
    w().settlingFamily().startGroundPause(1.5, false);
    EXPECT_FALSE(w().locomotion().pendingShakeOffSulk);
    EXPECT_EQ(w().director().state().value(), CharacterState::sulk);
    loop.advance(2.61);
    EXPECT_NE(w().director().state().value(), CharacterState::sulk);  // the mood clears after 2.6 s
    loop.advance(0.2);
    ASSERT_TRUE(becameAt(K::returningToTree));
    EXPECT_NEAR(*becameAt(K::returningToTree) - t0, 2.8, 1e-6);
}

// The return is due at 1.0 s, finds the press and tries again at 1.5 s, where the press still
// holds. The release at 1.7 s does not start it by itself; the next try at 2.0 s does.
TEST_F(GroundPauses, APressOnThePetHoldsTheReturnInHalfSecondSteps) {
    const double t0 = loop.uptimeSeconds();
    w().settlingFamily().startGroundPause(1, false);
    pointer.press(pointer::kLeftButton);  // the button really is down: no safety-net release
    w().setPetPointerDown(true, loop.uptimeSeconds());
    loop.advance(1.7);
    EXPECT_FALSE(becameAt(K::returningToTree));
    pointer.release(pointer::kLeftButton);
    w().setPetPointerDown(false, loop.uptimeSeconds());
    loop.advance(0.35);
    ASSERT_TRUE(becameAt(K::returningToTree));
    EXPECT_NEAR(*becameAt(K::returningToTree) - t0, 2.0, 1e-6);
}

// The first pause would end at 1.0 s, but the second, begun at 0.5 s, takes over and ends at 0.5 +
// 3 = 3.5 s. The check at 2.5 s shows that the older timer no longer acts.
TEST_F(GroundPauses, ANewerPauseOutdatesTheOlderReturn) {
    const double t0 = loop.uptimeSeconds();
    w().settlingFamily().startGroundPause(1, false);
    loop.advance(0.5);
    w().settlingFamily().startGroundPause(3, false);
    loop.advance(2.0);
    EXPECT_FALSE(becameAt(K::returningToTree));
    loop.advance(1.1);
    ASSERT_TRUE(becameAt(K::returningToTree));
    EXPECT_NEAR(*becameAt(K::returningToTree) - t0, 3.5, 1e-6);
}

TEST_F(GroundPauses, WithoutClipsTheReturnWalksStraightHome) {
    w().settlingFamily().startGroundPause(1, false);
    ASSERT_TRUE(runUntil([&] { return w().activity().value() == PlaygroundActivity(K::perchedTop); }, 10));
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
    EXPECT_EQ(logCount("跳"), 0);  // no leap
}

// At 41 points above the floor the step reports false and picks no leg, so neither a walk nor a
// leap is begun.
TEST_F(GroundPauses, AReturnFromHighAboveTheFloorMakesNoTrip) {
    w().setActivity(K::returningToTree);
    w().setPetPos({1370, w().floorY() - 41});
    EXPECT_FALSE(w().leapsFamily().stepReturnToTree(1.0 / 60, loop.uptimeSeconds()));
    EXPECT_FALSE(w().locomotion().moveLeg);
}

class GroundPauseWithClips : public LeapTest {
protected:
    void SetUp() override {
        addBundleClips();
        addClip("act.pat", 45);  // 1.5 s
        build();
    }
};

TEST_F(GroundPauseWithClips, AClipStillPlayingDelaysTheReturnInHalfSecondSteps) {
    restOnFloor(1370);
    Diz77ClipStep pat;
    pat.clip = "act.pat";
    ASSERT_TRUE(w().requestClip(PlanKind::ambient, {pat}, {}, ClipRequestStart::start()));
    // Declared before the subscription below, so it outlives the callback that writes to it.
    std::optional<double> returnedAt;
    const double t0 = loop.uptimeSeconds();
    // The pause has its 1 s minimum here as well, so the first try to return falls while the 1.5 s
    // clip is still on the stage.
    w().settlingFamily().startGroundPause(0.2, false);
    Subscription watch = w().activity().subscribe([&](const PlaygroundActivity& a) {
        if (a.kind == K::returningToTree && !returnedAt) returnedAt = loop.uptimeSeconds();
    });
    loop.advance(1.0);
    EXPECT_FALSE(returnedAt);
    EXPECT_TRUE(w().clipStage().isPlayingOrPreparing());
    ASSERT_TRUE(runUntil([&] { return returnedAt.has_value(); }, 5));
    const double waited = *returnedAt - t0;
    EXPECT_GT(waited, 1.4);
    // Tries come at 1.0 s, 1.5 s, 2.0 s and so on, so the wait less 1.0 must be a multiple of 0.5.
    // std::remainder measures to the nearest multiple, so a value a hair below one gives a tiny
    // negative number and not nearly 0.5.
    EXPECT_NEAR(std::remainder(waited - 1.0, 0.5), 0, 1e-6);
}

TEST_F(GroundPauseWithClips, SetDownFromThePostThenTheReturnLeapsOverTheMiddlePerchToTheTop) {
    const Point post = w().treePostSpotPoint();
    w().setActivity(K::scratchingPost);
    w().setPetPos(post);
    EXPECT_TRUE(w().settlingFamily().setDownOnFloor(2));
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::groundPaused));
    // Setting down keeps x and changes only the height, so the return starts right below the post.
    EXPECT_EQ(w().petPos().value(), (Point{post.x, w().floorY()}));

    ASSERT_TRUE(runUntil([&] { return w().activity().value() == PlaygroundActivity(K::returningToTree); }, 10));
    // The tree is in reach from where the pet stands: no walk, a leap to the middle perch
    // first, then on to the top; the sit on the perch is handed from one clip to the next.
    ASSERT_TRUE(runUntil([&] { return logCount("小跳上 落定") >= 1; }, 10));
    // Checked as soon as the first landing is logged, while the pet is still on its way to the
    // top; the second leap uses another clip, jump.up.m.
    EXPECT_EQ(logCount("小跳上（整段 jump.up.l"), 1);
    EXPECT_FALSE(w().locomotion().groundWalk);
    ASSERT_TRUE(runUntil([&] { return w().activity().value() == PlaygroundActivity(K::perchedTop); }, 10));
    EXPECT_EQ(logCount("小跳上（整段 jump.up.m"), 1);
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
    // A handoff point left over here would move the pet at the next abort, since an abort that
    // does not keep the point takes it as the position.
    EXPECT_FALSE(w().locomotion().pendingGuidedHandoffTarget);
    EXPECT_FALSE(w().locomotion().moveLeg);
}

// A pet already on the floor has nothing to be set down from: the call returns false and the pause
// goes on unchanged.
TEST_F(GroundPauseWithClips, SetDownOnlyFromAFurnitureSpot) {
    restOnFloor(1370);
    EXPECT_FALSE(w().settlingFamily().setDownOnFloor(2));
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::groundPaused));
}

TEST_F(GroundPauseWithClips, TheReturnWalksToATakeoffPointAndLeapsAsSoonAsTheTreeIsInReach) {
    restOnFloor(1420);
    w().setActivity(K::returningToTree);
    bool walked = false;
    std::optional<double> leapFromX;
    ASSERT_TRUE(runWatching([&] { return w().activity().value() == PlaygroundActivity(K::perchedTop); },
                            [&] {
                                if (w().locomotion().groundWalk) walked = true;
                                // Keeps only the first leap's start, the one from the floor; the
                                // later leap to the top starts from the perch and would spoil the
                                // comparison.
                                if (w().locomotion().leap && !leapFromX) leapFromX = w().locomotion().leap->start.x;
                            }));
    EXPECT_TRUE(walked);
    ASSERT_TRUE(leapFromX);
    // The take-off point lies one body beside the middle perch; the leap starts as soon as the
    // perch is within 1.22 bodies, before the walk gets there.
    const double perchX = w().treeMidPerchPoint().x;
    // The reach is 1.22 * 104 = 126.88 points from the perch, and the take-off point lies 104 from
    // it. A start between the two shows that the walk was cut short by the leap.
    EXPECT_LE(*leapFromX, perchX + 1.22 * 104 + 1e-6);
    EXPECT_GT(*leapFromX, perchX + 104);
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
}

// The lift wait below a window that is too high.
class LiftWaits : public GroundPauses {};

TEST_F(LiftWaits, ThePetSitsBelowTheWindowAsksToBeLiftedAndReturnsAfterTwentyFiveSeconds) {
    const double t0 = loop.uptimeSeconds();
    // The waiting spot is the window's left edge plus the offset, 800 + 120 = 920, well to the
    // left of the pet's 1370.
    w().settlingFamily().startLiftWait(7, Rect(800, 200, 400, 300), 120);
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::waitingForLift));
    EXPECT_TRUE(w().facingLeft().value());  // the spot at x 920 lies left of the pet
    EXPECT_EQ(w().spokenLine().value(), std::optional<std::string>("太高了，抱我上去"));
    EXPECT_TRUE(logged("窗口太高没垫脚 → 坐在下面等人抱 7"));
    ASSERT_EQ(w().settlingFamily().liftWaitCooldownUntil().count(7), 1u);
    // The cooldown is kept per window id as an end time on the loop's clock, 300 s after the wait
    // began. It is far longer than the 25 s wait itself, so it still stands when the pet goes
    // home.
    EXPECT_NEAR(w().settlingFamily().liftWaitCooldownUntil().at(7) - t0, 300, 1e-9);
    loop.advance(24.99);
    EXPECT_FALSE(becameAt(K::returningToTree));
    loop.advance(0.02);
    ASSERT_TRUE(becameAt(K::returningToTree));
    EXPECT_NEAR(*becameAt(K::returningToTree) - t0, 25, 1e-6);
    EXPECT_TRUE(logged("等人抱没人理 → 回爬架"));
}

// The first wait would time out at 25 s, but the second, begun at 10 s, replaces it. Nothing
// happens by 25.5 s, and the return comes at 10 + 25 = 35 s.
TEST_F(LiftWaits, OnlyTheLatestLiftWaitTimesOut) {
    const double t0 = loop.uptimeSeconds();
    w().settlingFamily().startLiftWait(7, Rect(800, 200, 400, 300), 120);
    loop.advance(10);
    w().settlingFamily().startLiftWait(8, Rect(100, 200, 400, 300), 120);
    loop.advance(15.5);
    EXPECT_FALSE(becameAt(K::returningToTree));
    loop.advance(10);
    ASSERT_TRUE(becameAt(K::returningToTree));
    EXPECT_NEAR(*becameAt(K::returningToTree) - t0, 35, 1e-6);
}

TEST_F(LiftWaits, ExpiredCooldownsAreDropped) {
    w().settlingFamily().startLiftWait(7, Rect(800, 200, 400, 300), 120);
    // One second past the 300 s cooldown of window 7. The wait has long timed out by then, so the
    // pet is put back into a ground pause before the next one starts.
    loop.advance(301);
    w().setActivity(K::groundPaused);
    w().settlingFamily().startLiftWait(8, Rect(100, 200, 400, 300), 120);
    EXPECT_EQ(w().settlingFamily().liftWaitCooldownUntil().count(7), 0u);
    EXPECT_EQ(w().settlingFamily().liftWaitCooldownUntil().count(8), 1u);
}

}  // namespace
}  // namespace nappaw::test
