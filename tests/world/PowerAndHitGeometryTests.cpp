// The execution power state and the coalesced hit-geometry flush.
#include "WorldFixture.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/hit/PaperRects.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

// Checks two signals the world sends out: that its hit geometry changed, and that its power state
// changed. Setters only mark the geometry; one flush follows on the next run-loop turn or at the
// end of a motion step, however many marks came before. The power state is compared with the last
// one sent, so its listener hears only of differences, and many setters refresh it themselves.
// Tests therefore drain the loop or note a counter before the change they measure.
TEST_F(WorldTest, ManyMarksInOneTurnGiveOneFlushOnTheNextTurn) {
    build();
    for (int i = 0; i < 10; ++i) w().setPetPos({100.0 + i, 200});
    EXPECT_EQ(hitFlushes, 0);
    loop.runPending();
    EXPECT_EQ(hitFlushes, 1);
    // A further turn without new marks must not flush again.
    loop.runPending();
    EXPECT_EQ(hitFlushes, 1);
}

TEST_F(WorldTest, MarksDuringAStepFlushOnceAtItsEnd) {
    build();
    w().setActivity(K::hopping);  // a moving activity: the step does not stop the loop
    // Marks left from building and from the activity change are flushed first, so the counter
    // covers the step alone.
    loop.runPending();
    hitFlushes = 0;
    w().onHitGeometryChanged = [this] {
        ++hitFlushes;
        // The flush has to come after the stepping flag is cleared, so the listener does not read
        // a world that is halfway through a step.
        EXPECT_FALSE(w().isSteppingMotion());
    };
    // The step itself writes the shadow and facing; an outside mark inside it joins them.
    w().stepMotion(std::nullopt, 1.0 / 60);
    // A step that changes nothing worth marking may flush not at all, so zero is accepted too.
    EXPECT_LE(hitFlushes, 1);
    w().setPetPos({300, 300});
    w().setFacingLeft(false);
    const int before = hitFlushes;
    loop.runPending();
    EXPECT_EQ(hitFlushes, before + 1);
}

TEST_F(WorldTest, AMarkWithoutListenerIsDroppedAtTheFlush) {
    build();
    w().onHitGeometryChanged = nullptr;
    w().setPetPos({1, 2});
    loop.runPending();
    // A listener attached after the flush hears nothing of the earlier change, so it has to read
    // the current geometry itself.
    w().onHitGeometryChanged = [this] { ++hitFlushes; };
    loop.runPending();
    EXPECT_EQ(hitFlushes, 0);
}

TEST_F(WorldTest, AReleasedWorldFlushesNothing) {
    build();
    w().setPetPos({1, 2});
    // The flush is still queued on the loop, which outlives the world, so the queued work must
    // cope with the world being gone.
    world.reset();
    loop.runPending();
    EXPECT_EQ(hitFlushes, 0);
}

TEST_F(WorldTest, ThresholdsDecideWhichSmallChangesMark) {
    build();
    // The change to 0.1 is too small to mark and the next one of 0.15 is enough, so the threshold
    // lies between them.
    w().setSwingTilt(0.1);
    loop.runPending();
    EXPECT_EQ(hitFlushes, 0);
    w().setSwingTilt(0.25);  // moved 0.15
    loop.runPending();
    EXPECT_EQ(hitFlushes, 1);
    w().setFacingLeft(true);  // unchanged
    loop.runPending();
    EXPECT_EQ(hitFlushes, 1);
}

TEST_F(WorldTest, PowerListenerFiresOnFirstRefreshAndThenOnlyOnChange) {
    build();
    w().refreshExecutionPowerState();
    // The first refresh has no earlier state to compare with, so it notifies.
    EXPECT_EQ(powerChanges, 1);
    w().refreshExecutionPowerState();
    EXPECT_EQ(powerChanges, 1);
    ASSERT_TRUE(w().lastPowerState());
    EXPECT_FALSE(w().lastPowerState()->needsHitPolling);  // resting quietly on the tree
    // The setter refreshes the power state itself, without a call from the test.
    w().setSettleSquash(true);
    EXPECT_EQ(powerChanges, 2);
    EXPECT_TRUE(w().lastPowerState()->needsHitPolling);
}

// After the setup come the expected flags, then whether the motion clock has stopped. The setup
// receives everything a row may need to change, and rows leave unused parameters as auto.
struct PowerCase {
    const char* name;
    std::function<void(WorldTest&, PlaygroundWorld&, HerePresence&, FakeSystemIdle&, MacIdleMonitor&)> setup;
    bool hidden;
    bool screenAvailable;
    bool onMac;
    bool suspendWand;
    bool clockStopped;
};

class PowerFlags : public WorldTest, public ::testing::WithParamInterface<PowerCase> {};

TEST_P(PowerFlags, FollowTheWorldsInputs) {
    build();
    w().start();
    GetParam().setup(*this, w(), presence, systemIdle, *idleMonitor);
    w().refreshExecutionPowerState();
    const auto& s = *w().lastPowerState();
    EXPECT_EQ(s.isPlaygroundHidden, GetParam().hidden);
    EXPECT_EQ(s.isScreenAvailable, GetParam().screenAvailable);
    EXPECT_EQ(s.isOnMac, GetParam().onMac);
    EXPECT_EQ(s.shouldSuspendWand, GetParam().suspendWand);
    loop.advance(0.3);  // a resting frame lets a clock that is not needed stop
    EXPECT_EQ(!w().motionDriver().isRunning(), GetParam().clockStopped);
    // Only hiding or a dark screen suspends the clip stage. A pet on another device stops the
    // clock and the wand but leaves the stage running.
    EXPECT_EQ(w().clipStage().isSuspended(), GetParam().hidden || !GetParam().screenAvailable);
}

// Each row after the first flips one of the three inputs, and any one of them is enough to suspend
// the wand and stop the clock.
INSTANTIATE_TEST_SUITE_P(
    Table, PowerFlags,
    ::testing::Values(
        PowerCase{"resting", [](auto&, auto&, auto&, auto&, auto&) {}, false, true, true, false, false},
        PowerCase{"hidden", [](auto&, PlaygroundWorld& w, auto&, auto&, auto&) { w.setManuallyHidden(true); }, true,
                  true, true, true, true},
        PowerCase{"screenSaver",
                  [](auto&, auto&, auto&, FakeSystemIdle& idle, MacIdleMonitor& monitor) {
                      idle.screenSaver = true;
                      // Polling by hand makes the world notice the screen saver at once, with no
                      // virtual time passing.
                      monitor.tick();
                  },
                  false, false, true, true, true},
        PowerCase{"away",
                  [](auto&, auto&, HerePresence& p, auto&, auto&) { p.setLocation(MacPetLocation::iphone); }, false,
                  true, false, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorldTest, HidingWithTheTreeCardOpenClosesItAndCallsTheListenerOnce) {
    build();
    w().start();
    w().setShowingTreeCard(true);
    w().paperRectsFamily().setTreeCardRenderedRect(Rect(1, 2, 300, 400));
    // The count is taken after the card is open, because opening it may already have notified.
    const int before = powerChanges;
    w().setManuallyHidden(true);
    EXPECT_FALSE(w().isShowingTreeCard().value());
    EXPECT_FALSE(w().paperRectsFamily().treeCardRenderedRect().value());
    // Hiding the world and closing the card change two flags, but the listener must see them as
    // one change and not meet a state in between.
    EXPECT_EQ(powerChanges, before + 1);
    EXPECT_FALSE(w().lastPowerState()->isShowingTreeCard);
}

TEST_F(WorldTest, ManualWandInThePastIsNotActive) {
    build();
    w().start();
    w().setManualWandUntil(loop.uptimeSeconds() + 5);
    EXPECT_TRUE(w().lastPowerState()->manualWandActive);
    EXPECT_TRUE(w().wandInput().forcePollMouse());
    // Six seconds pass the five-second deadline and leave time for an ambient tick after it, since
    // the wand ends on that tick.
    loop.advance(6);  // the ambient tick ends it
    EXPECT_FALSE(w().manualWandUntil().value());
    EXPECT_FALSE(w().lastPowerState()->manualWandActive);
}

TEST_F(WorldTest, BenchWorldHasAFixedPowerStateAndIgnoresTheScreen) {
    build(PlaygroundWorldMode::bench);
    // The same screen saver and tick make the screen unavailable in the table above; here they
    // come before start and must change nothing.
    systemIdle.screenSaver = true;
    idleMonitor->tick();
    w().start();
    const auto& s = *w().lastPowerState();
    EXPECT_TRUE(s.isScreenAvailable);
    EXPECT_TRUE(s.shouldSuspendWand);
    EXPECT_FALSE(s.needsHitPolling);
    EXPECT_FALSE(w().clipStage().isSuspended());
}

}  // namespace
}  // namespace nappaw::test
