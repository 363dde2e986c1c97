// The clip direction's idle clips and micro-idles: their schedules on the uptime clock, the head
// pat's variant, the quiet time after an activity change, a stage busy when one falls due, a
// pet resting in a prop visit and the typing companion holding them back; scripted random units.
#include <algorithm>

#include "world/WorldFixture.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/clips/ClipDirection.hpp"
#include "world/props/Props.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

TEST_F(WorldTest, DeadlinesFollowUptimeNotTheWallClock) {
    build();
    const double due = w().clipDirectionFamily().nextIdleClipAt();
    loop.setEpochMillis(0);  // the wall clock jumps back decades
    EXPECT_DOUBLE_EQ(w().clipDirectionFamily().nextIdleClipAt(), due);
    w().clipDirectionFamily().scheduleNextIdleClip();
    EXPECT_GE(w().clipDirectionFamily().nextIdleClipAt(), loop.uptimeSeconds() + 20);
}

TEST_F(WorldTest, HappyPicksVariantZeroRightAfterAHeadPatThenOne) {
    build();
    w().clipDirectionFamily().noteHeadPat();
    EXPECT_EQ(w().clipDirectionFamily().rosterVariant(CharacterState::happy), 0);
    EXPECT_EQ(w().clipDirectionFamily().rosterVariant(CharacterState::happy), 1);
}

class IdleClips : public WorldTest {
protected:
    void SetUp() override {
        addClip("idle.a", 30);
        addClip("idle.b", 30);
        addClip("idle.long", 30 * 600);
        manifest.v5AvailableIDs.clear();  // without v5 clips the catalog's own roster is used
        Diz77ClipPlan a;
        a.steps = {{"idle.a", 0, std::nullopt, false, 1, false}};
        Diz77ClipPlan b;
        b.steps = {{"idle.b", 0, std::nullopt, false, 1, false}};
        Diz77ClipPlan broken;  // a loop step whose clip cannot loop is filtered out
        broken.steps = {{"idle.a", 0, std::nullopt, true, 1, false}};
        roster.ambientPool = {broken, a, b};
        roster.microIdlePool = {b};
        random.push(0.0);  // first idle clip due 20 s after construction
        random.push(0.5);  // micro-idle due 14 s after
        build();
    }
};

TEST_F(IdleClips, AnIdleClipIsNotStartedWithinThreeSecondsOfAnActivityChange) {
    const double due = w().clipDirectionFamily().nextIdleClipAt();
    loop.advance(due - loop.uptimeSeconds() - 1.5);
    w().setActivity(K::perchedMid);  // resting still, but a fresh change
    w().setActivity(K::perchedTop);
    loop.advance(1.5);  // due now, 1.5 s after the change
    random.push(0.9);   // would pick "idle.b"
    w().clipDirectionFamily().updateIdleClip();
    EXPECT_EQ(logCount("起片"), 0);
    loop.advance(2.0);
    w().clipDirectionFamily().updateIdleClip();
    EXPECT_TRUE(logged("起片 ambient idle.b[0…末]"));
    EXPECT_GE(w().clipDirectionFamily().nextIdleClipAt(), loop.uptimeSeconds() + 20);
}

TEST_F(IdleClips, AMicroIdleDueWhileTheStageIsBusyMovesOnInsteadOfFiringLater) {
    ASSERT_TRUE(w().startClipPlan(Diz77ClipPlan::Kind::ambient, {{"idle.long", 0, std::nullopt, false, 1, false}}));
    const double due = w().clipDirectionFamily().nextMicroIdleAt();
    loop.advance(due - loop.uptimeSeconds() + 1);
    ASSERT_TRUE(w().clipStage().isPlayingOrPreparing());
    random.push(0.5);
    w().clipDirectionFamily().updateMicroIdle();
    EXPECT_GT(w().clipDirectionFamily().nextMicroIdleAt(), due);
    EXPECT_EQ(logCount("起片 ambient idle.b"), 0);
}

// A micro-idle due now, the activity unchanged for 2 s and more.
class MicroIdleDue : public IdleClips {
protected:
    void bringDue() {
        loop.advance(std::max(w().clipDirectionFamily().nextMicroIdleAt() - loop.uptimeSeconds(), 0.0) + 3);
        random.push(0.0);
    }
};

TEST_F(MicroIdleDue, APetRestingInAPropVisitPlaysItAndBlinks) {
    w().setActivity(K::propVisit);
    PlaygroundPropVisitSession visit;
    visit.phase = PlaygroundPropVisitSession::Phase::resting;
    visit.propID = "bed";
    w().propsFamily().propVisitSession() = visit;
    EXPECT_TRUE(w().canIdleBlink());
    bringDue();
    w().clipDirectionFamily().updateMicroIdle();
    EXPECT_TRUE(logged("起片 ambient idle.b[0…末]"));
}

// While the companion is engaged the micro-idle waits; after a session its quiet time too.
TEST_F(MicroIdleDue, TheTypingCompanionAndItsQuietTimeHoldTheMicroIdleBack) {
    MacTypingCompanion& c = w().typingCompanionFamily().typingCompanion();
    c.forceComeOver();
    (void)c.step(0, false, false, 0, true, loop.uptimeSeconds(), 0, 0);
    (void)c.step(1, false, false, 0, true, loop.uptimeSeconds(), 0, 0);
    ASSERT_EQ(c.phase(), MacTypingPhase::approach);
    bringDue();
    const double due = w().clipDirectionFamily().nextMicroIdleAt();
    w().clipDirectionFamily().updateMicroIdle();
    EXPECT_EQ(logCount("起片 ambient idle.b"), 0);
    EXPECT_GT(w().clipDirectionFamily().nextMicroIdleAt(), due);  // moved on, not fired later in a burst

    const double at = loop.uptimeSeconds();
    (void)c.arrive(at);
    (void)c.step(1, false, false, 0, true, at + 1, 0, 0);
    const double leave = at + 1 + c.params().typingLeaveAfterSeconds + 1;
    (void)c.step(1, false, false, 0, true, leave, 0, 0);
    (void)c.retract(leave);
    ASSERT_GT(c.typingQuietUntil(), leave);
    loop.advance(leave - loop.uptimeSeconds());
    bringDue();
    ASSERT_LT(loop.uptimeSeconds(), c.typingQuietUntil());
    w().clipDirectionFamily().updateMicroIdle();
    EXPECT_EQ(logCount("起片 ambient idle.b"), 0);

    loop.advance(c.typingQuietUntil() - loop.uptimeSeconds());
    bringDue();
    w().clipDirectionFamily().updateMicroIdle();
    EXPECT_TRUE(logged("起片 ambient idle.b[0…末]"));
}

}  // namespace
}  // namespace nappaw::test
