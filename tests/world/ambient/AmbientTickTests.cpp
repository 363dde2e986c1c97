// The one-second ambient tick of a real world in virtual time: which idle behaviour takes
// the turn in which state, and the follow-you bookkeeping it keeps on the way.
#include <functional>
#include <string>

#include "AmbientFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/tutorial/WandTutorial.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

// The idle shift's draws after its dwell: no window, no web play, no floor-to-window leap,
// no prop visit, then perch choice k = 4 (the scratching post).
void scriptShiftToScratchingPost(ScriptedRandom& random) {
    for (double u : {0.5, 0.5, 0.99, 0.99, 0.99, 0.99, 0.9}) random.push(u);
}

struct TickRow {
    std::string name;
    std::function<void(AmbientRig&, PlaygroundWorld&)> prepare;
    bool shiftScheduled;  // the shift's turn came: its next time was drawn
    PlaygroundActivity activityAfter;
};

class AmbientTickOrder : public AmbientTest, public ::testing::WithParamInterface<TickRow> {
protected:
    void SetUp() override { buildQuiet(); }
};

TEST_P(AmbientTickOrder, GivesTheIdleShiftItsTurnOnlyToAPetRestingHere) {
    const TickRow& row = GetParam();
    w().setPetPos(w().homeSpotPoint());
    bringShiftDue();
    auto r = rig();
    row.prepare(r, w());
    const double due = w().idleShiftFamily().nextIdleShiftAt();
    scriptShiftToScratchingPost(random);
    w().ambientTick();
    EXPECT_EQ(w().idleShiftFamily().nextIdleShiftAt() != due, row.shiftScheduled);
    EXPECT_EQ(w().activity().value(), row.activityAfter);
}

const auto kNothing = [](AmbientRig&, PlaygroundWorld&) {};

INSTANTIATE_TEST_SUITE_P(
    Table, AmbientTickOrder,
    ::testing::Values(
        TickRow{"DueShiftHopsToTheScratchingPost", kNothing, true, K::hopping},
        TickRow{"NotDueYet", [](AmbientRig&, PlaygroundWorld& w) { w.idleShiftFamily().scheduleNextIdleShift(); }, false, K::perchedTop},
        TickRow{"HeldPet", [](AmbientRig& t, PlaygroundWorld& w) { w.setPetPointerDown(true, t.loop.uptimeSeconds()); },
                false, K::perchedTop},
        TickRow{"HiddenPlayground", [](AmbientRig&, PlaygroundWorld& w) { w.setManuallyHidden(true); }, false,
                K::perchedTop},
        TickRow{"PetAway", [](AmbientRig& t, PlaygroundWorld&) { t.presence.setLocation(MacPetLocation::watch); },
                false, K::perchedTop},
        TickRow{"Arriving",
                [](AmbientRig&, PlaygroundWorld& w) {
                    w.setActivity(PlaygroundActivity::arrivingPawLand(PetDeviceKind::iphone, PetTravelReason::call));
                },
                false, PlaygroundActivity::arrivingPawLand(PetDeviceKind::iphone, PetTravelReason::call)},
        TickRow{"StretchPreparation", [](AmbientRig&, PlaygroundWorld& w) { w.setActivity(K::sedentaryStretchPrep); },
                false, K::sedentaryStretchPrep},
        TickRow{"NotARestSpot", [](AmbientRig&, PlaygroundWorld& w) { w.setActivity(K::groundPaused); }, false,
                K::groundPaused},
        // The shift's time is drawn, but the shift does nothing while the slip shows.
        TickRow{"WandTutorialShown", [](AmbientRig&, PlaygroundWorld& w) { w.tutorialFamily().showWandTutorial(); }, true,
                K::perchedTop}),
    [](const ::testing::TestParamInfo<TickRow>& info) { return info.param.name; });

TEST_F(AmbientTest, AShiftWaitsWhileTheStagePlays) {
    addClip("idle.a", 300);
    buildQuiet();
    w().setPetPos(w().homeSpotPoint());
    bringShiftDue();
    ASSERT_TRUE(w().startClipPlan(Diz77ClipPlan::Kind::ambient, {{"idle.a", 0, std::nullopt, false, 1, false}}));
    const double due = w().idleShiftFamily().nextIdleShiftAt();
    w().ambientTick();
    EXPECT_DOUBLE_EQ(w().idleShiftFamily().nextIdleShiftAt(), due);
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::perchedTop));
}

TEST_F(AmbientTest, AnExpiredManualWandEndsOnTheTick) {
    buildQuiet();
    w().setManualWandUntil(loop.uptimeSeconds() + 1);
    loop.advance(1);
    w().ambientTick();
    EXPECT_FALSE(w().manualWandUntil().value().has_value());
}

class FollowBookkeeping : public AmbientTest {
protected:
    void SetUp() override {
        customPresence = &follow;
        buildQuiet();
    }
    FollowPresence follow;
};

TEST_F(FollowBookkeeping, AnUnchangedScoreIsReportedEveryFifteenSecondsAChangedOneAtOnce) {
    w().ambientTick();
    ASSERT_EQ(follow.reports.size(), 1u);
    EXPECT_EQ(follow.reports[0].first, 0);
    EXPECT_EQ(follow.reports[0].second, wallNow());
    EXPECT_DOUBLE_EQ(w().lastFollowProbeAt(), loop.uptimeSeconds());
    for (int second = 1; second < 15; ++second) {
        loop.advance(1);
        w().ambientTick();
    }
    EXPECT_EQ(follow.reports.size(), 1u);
    loop.advance(1);
    w().ambientTick();
    EXPECT_EQ(follow.reports.size(), 2u);
    // The presence holds another score for this computer: the next tick reports at once.
    follow.activeScore = 800;
    loop.advance(1);
    w().ambientTick();
    EXPECT_EQ(follow.reports.size(), 3u);
}

TEST_F(FollowBookkeeping, NothingIsReportedWhileThePetIsElsewhere) {
    follow.setLocation(MacPetLocation::watch);
    follow.view = LocalPetView{LocalPetView::Window{}};
    w().ambientTick();
    EXPECT_TRUE(follow.reports.empty());
}

TEST_F(FollowBookkeeping, TheHoldAfterTheLastArrivalIsPublished) {
    follow.follow = true;
    follow.arrivedAt = wallNow().plusSeconds(-60);
    w().ambientTick();
    EXPECT_NEAR(w().hysteresisRemainingSeconds().value(), 240, 0.01);
    follow.follow = false;
    w().ambientTick();
    EXPECT_DOUBLE_EQ(w().hysteresisRemainingSeconds().value(), 0);
}

// The start publishes the hold at once, before the first tick.
TEST_F(FollowBookkeeping, TheStartPublishesTheHoldAfterTheLastDeparture) {
    follow.follow = true;
    follow.departedAt = wallNow().plusSeconds(-100);
    w().start();
    EXPECT_NEAR(w().hysteresisRemainingSeconds().value(), 200, 0.01);
    w().stop();
}

// The start asks the presence for its travel decision once, in a task of its own.
TEST_F(FollowBookkeeping, TheStartAsksOnceForTheTravelDecisionAfterItReturns) {
    w().start();
    EXPECT_EQ(follow.startEvaluations, 0);
    loop.runPending();
    EXPECT_EQ(follow.startEvaluations, 1);
    loop.advance(3);
    EXPECT_EQ(follow.startEvaluations, 1);
    w().stop();
}

TEST_F(FollowBookkeeping, AGoneTickArmsTheGateAndIdleBehavioursStillRun) {
    w().setPetPos(w().homeSpotPoint());
    w().ambientTick();
    EXPECT_TRUE(w().computerFollowGate().wasHereOnThisComputer);
    follow.setLocation(MacPetLocation::watch);
    follow.view = LocalPetView{LocalPetView::Window{}};
    w().ambientTick();
    EXPECT_EQ(w().computerFollowGate(), (ComputerFollowGate{false, true, false, std::nullopt}));
}

}  // namespace
}  // namespace nappaw::test
