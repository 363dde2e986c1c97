// The runtime's own bookkeeping: the reset, the stop of the watch, the cancel of a scan, and
// the tasks that find out on their return whether they still count.
#include <gtest/gtest.h>

#include "platform/fake/ManualRunLoop.hpp"
#include "world/webplay/MacWebPlayRuntime.hpp"

namespace nappaw::test {
namespace {

using Phase = MacWebPlayRuntime::Phase;

// The tokens stay here after SetUp moves the handles into the runtime, so a test can still read
// `cancelled` once the runtime has dropped a handle.
struct Tasks {
    WebPlayTask scan = makeWebPlayTask();
    WebPlayTask probe = makeWebPlayTask();
    WebPlayTask poll = makeWebPlayTask();
};

// Each test starts in phase holding at generation 5, with every slot filled. The values differ
// from the defaults on purpose: a field that a call clears can then be told from one that it
// keeps, for example `lastClickAt` at 8 rather than -1e9.
class Runtime : public ::testing::Test {
protected:
    // A play under way with everything set.
    void SetUp() override {
        r.phase = Phase::holding;
        r.generation = 5;
        r.activePlan = WebPlayPlan{};
        r.activeScan = MacWebScanResult{};
        r.activeTargetElement = AccessibleElement{9};
        r.activeApproach = MacWebPlayRuntime::ApproachKind::walk({1, 2}, true);
        r.approachCompletion = [](bool) {};
        r.phaseDeadlineAt = 12;
        r.waypointIndex = 2;
        r.scanTask = std::move(tasks.scan.handle);
        r.probeTask = std::move(tasks.probe.handle);
        r.reactivePollTask = std::move(tasks.poll.handle);
        r.sessionWatchTimer = loop.scheduleRepeating(0.65, [] {});
        r.clickPollTimer = loop.scheduleRepeating(0.1, [] {});
        r.scheduler.lastAnyPlayAt = 3;
        r.activeWordDrop = MacWebPlayRuntime::ActiveWordDrop{};
        r.activeWordSwat = MacWebPlayRuntime::ActiveWordSwat{};
        r.lastClickPoint = Point{4, 4};
        r.lastClickAt = 8;
        r.lastSelectionRect = WebElementRect(0, 0, 10, 10, WebElementKind::textLine);
        r.selectionStableSince = 6;
        r.lastScrollAt = 7;
        r.perchedTextLine = WebElementRect(0, 0, 50, 10, WebElementKind::textLine);
    }

    // Declared before `r` and therefore destroyed after it, since the timer handles held by `r`
    // were scheduled on this loop.
    ManualRunLoop loop;
    Tasks tasks;
    MacWebPlayRuntime r;
};

// The time stamps start at -1e9 rather than 0. At uptime 0 the last play is then 1e9 seconds ago,
// so a fresh runtime does not look as if it had just played or been clicked.
TEST(RuntimeStart, StartsIdleWithNothingRemembered) {
    const MacWebPlayRuntime r;
    EXPECT_EQ(r.phase, Phase::idle);
    EXPECT_EQ(r.generation, 0u);
    EXPECT_EQ(r.scheduler.lastAnyPlayAt, -1e9);
    EXPECT_TRUE(r.scheduler.lastPlayAtByKind.empty());
    EXPECT_EQ(r.lastClickAt, -1e9);
    EXPECT_EQ(r.lastScrollAt, -1e9);
    EXPECT_FALSE(r.scanTask.active());
}

TEST_F(Runtime, TheResetEndsThePlayAndKeepsTheUsersTracesAndTheWordEffectsWhenAsked) {
    // False means that the word effects stay; the generation goes from 5 to 6, so work begun under
    // 5 no longer matches.
    r.resetSession(false);
    EXPECT_EQ(r.generation, 6u);
    EXPECT_EQ(r.phase, Phase::idle);
    EXPECT_FALSE(r.activePlan);
    EXPECT_FALSE(r.activeScan);
    EXPECT_FALSE(r.activeTargetElement);
    EXPECT_FALSE(r.activeApproach);
    EXPECT_FALSE(r.approachCompletion);
    EXPECT_EQ(r.waypointIndex, 0);
    EXPECT_FALSE(r.perchedTextLine);
    // Every task and the watch are stopped; a task's work learns it on its return.
    EXPECT_TRUE(tasks.scan.token->cancelled);
    EXPECT_TRUE(tasks.probe.token->cancelled);
    EXPECT_TRUE(tasks.poll.token->cancelled);
    EXPECT_FALSE(r.sessionWatchTimer.active());
    // Kept: the word effects (not asked), the click poll, the scheduler and the traces.
    EXPECT_TRUE(r.activeWordDrop);
    EXPECT_TRUE(r.activeWordSwat);
    EXPECT_TRUE(r.clickPollTimer.active());
    EXPECT_EQ(r.scheduler.lastAnyPlayAt, 3);
    // The old deadline survives the reset, so it means nothing by itself once the phase is idle.
    EXPECT_EQ(r.phaseDeadlineAt, 12);
    EXPECT_EQ(r.lastClickAt, 8);
    EXPECT_TRUE(r.lastSelectionRect);
    EXPECT_EQ(r.selectionStableSince, 6);

    // The runtime is already idle here, yet the reset still raises the generation, from 6 to 7,
    // and now drops the word effects too.
    r.resetSession(true);
    EXPECT_EQ(r.generation, 7u);
    EXPECT_FALSE(r.activeWordDrop);
    EXPECT_FALSE(r.activeWordSwat);
}

// The play itself goes on: the phase and generation stay as they were, and the scan task keeps its
// slot.
TEST_F(Runtime, StoppingTheWatchStopsTheClockAndTheProbeOnly) {
    r.stopSessionWatch();
    EXPECT_FALSE(r.sessionWatchTimer.active());
    EXPECT_TRUE(tasks.probe.token->cancelled);
    EXPECT_FALSE(tasks.scan.token->cancelled);
    EXPECT_EQ(r.phase, Phase::holding);
    EXPECT_EQ(r.generation, 5u);
}

// In any phase but scanning, this cancel must not touch the generation, or the running play would
// count as outdated. The probe and the watch timer also stay, as they serve that play.
TEST_F(Runtime, CancellingTheTasksLeavesARunningPlayAlone) {
    r.cancelTasks();
    EXPECT_TRUE(tasks.scan.token->cancelled);
    EXPECT_TRUE(tasks.poll.token->cancelled);
    EXPECT_FALSE(tasks.probe.token->cancelled);
    EXPECT_TRUE(r.sessionWatchTimer.active());
    EXPECT_EQ(r.phase, Phase::holding);
    EXPECT_EQ(r.generation, 5u);
}

// Differs from the test above only in the phase. With a scan under way there is no play to
// protect, so the runtime goes back to idle, and the step from 5 to 6 lets a late scan result be
// recognised as outdated.
TEST_F(Runtime, CancellingTheTasksWhileScanningEndsTheScanWithANewGeneration) {
    r.phase = Phase::scanning;
    r.cancelTasks();
    EXPECT_EQ(r.phase, Phase::idle);
    EXPECT_EQ(r.generation, 6u);
    EXPECT_TRUE(tasks.scan.token->cancelled);
}

TEST(RuntimeTasks, AFinishedTaskEmptiesItsSlotAndACancelledOneLeavesTheNewerTaskAlone) {
    MacWebPlayRuntime r;
    WebPlayTask first = makeWebPlayTask();
    r.probeTask = std::move(first.handle);
    // The return value says whether the task was cancelled. False means that its result still
    // counts, and the slot is emptied.
    EXPECT_FALSE(finishWebPlayTask(r.probeTask, first.token));
    EXPECT_FALSE(r.probeTask.active());

    WebPlayTask old = makeWebPlayTask();
    r.probeTask = std::move(old.handle);
    WebPlayTask newer = makeWebPlayTask();
    r.probeTask = std::move(newer.handle);  // replacing cancels the old one
    // The old token reports the cancel, so the slot, which now belongs to the newer task, must be
    // left as it is.
    EXPECT_TRUE(finishWebPlayTask(r.probeTask, old.token));
    EXPECT_TRUE(r.probeTask.active()) << "the old task's return must not drop the newer one";
}

}  // namespace
}  // namespace nappaw::test
