// Falling asleep and waking: the quiet test, the yawn and the doze after it, the curl-up and
// the wake to sitting through the real conductor and clip stage in virtual time.
#include "world/locomotion/GroundFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "motion/MotionConductor.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/locomotion/Settling.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using Settle = PlaygroundWorld::SettleStepResult;

// ---- the quiet test ----

TEST_F(GroundTest, QuietMeansUntouchedForTheThresholdAndNoLongerSettling) {
    build();
    // The clock runs ahead first, so a release stamped 70 s in the past still falls after the
    // start of virtual time.
    loop.advance(100);
    w().setPetPointerDown(false, loop.uptimeSeconds() - 70);  // last touched 70 s ago
    const auto quiet = w().settlingFamily().isQuietEnoughToDoze();
    EXPECT_DOUBLE_EQ(quiet.quietSeconds, 70);
    EXPECT_TRUE(quiet.quiet);  // the first threshold is 60 s

    // Draw order matters: the first number sets the settling time, 3 + 5 × 0.5 = 5.5 s, the second
    // the quiet needed after it. Quiet is then counted from the end of settling, which lies 5.5 s
    // ahead, so it reads -5.5 although the last touch is 70 s old.
    random.push(0.5);  // settles for 3 + 5 × 0.5 s
    random.push(0.0);  // needs 45 s of quiet afterwards
    w().settlingFamily().scheduleSettle(true);
    const auto settling = w().settlingFamily().isQuietEnoughToDoze();
    EXPECT_DOUBLE_EQ(settling.quietSeconds, -5.5);
    EXPECT_FALSE(settling.quiet);
    // Quiet grows from -5.5 to -5.5 + 50.5 = 45, exactly the new threshold, so reaching it already
    // counts as quiet.
    loop.advance(5.5 + 45);
    EXPECT_TRUE(w().settlingFamily().isQuietEnoughToDoze().quiet);
}

// ---- yawn, doze, curl and wake ----

class Sleep : public GroundTest {
protected:
    // Fills the manifest but leaves build() to each test, which can still add or alter clips
    // before the world is made.
    void SetUp() override {
        addV5GraphClips();
        addClip("act.yawn", 30);  // one second at 30 fps
        addClip("idle.curl", 60);
        manifest.clipsByID["act.yawn"].isV5 = true;
        manifest.clipsByID["idle.curl"].isV5 = true;
    }
    // Reads the director's presence, which is separate from its character state; the first test
    // below checks both.
    bool dozing() { return w().director().presence().value() == PelkoPresence::dozing; }
};

// Follows one whole cycle. The 4.0 s delay is longer than the one-second yawn clip, so the pet
// sits awake for a while after yawning before it dozes.
TEST_F(Sleep, TheCatYawnsDozesCurlsUpAndWakesToSitting) {
    build();
    w().settlingFamily().startSleepWithYawn();
    EXPECT_TRUE(logged("要睡了：先哈欠 4.0 s 再团身"));
    EXPECT_TRUE(logged("入睡醒来经统一接口 started act.yawn"));
    ASSERT_TRUE(runUntil([&] { return w().clipStage().isVideoVisible().value(); }));
    EXPECT_EQ(w().clipStage().activePlan()->steps.front().clip, "act.yawn");

    // Still awake just before the delay, dozing right after it.
    loop.advance(3.8);
    EXPECT_FALSE(dozing());
    ASSERT_TRUE(runUntil([&] { return dozing(); }, 0.5));
    EXPECT_EQ(w().director().state().value(), CharacterState::dozing);
    EXPECT_TRUE(logged("入睡醒来经统一接口 started tr.sitToLoaf→tr.loafToCurl→idle.curl"));
    // The hub alone is not enough: the conductor must also be idle, which shows that the way
    // through loaf to curl is finished and nothing is still moving.
    ASSERT_TRUE(runUntil([&] { return w().conductor().currentHub() == MotionHub::curl &&
                                      w().conductor().phase() == MotionConductorPhase::idle; }));
    EXPECT_TRUE(dozing());

    EXPECT_EQ(logCount("conductor: chain idle.curl"), 1);

    // A new settle wakes it: the held curl gives way to the wake to sitting.
    w().settlingFamily().scheduleSettle(true);
    // Presence changes inside scheduleSettle, before any time passes; the clip back to sitting
    // follows while the pet already counts as awake.
    EXPECT_FALSE(dozing());
    EXPECT_TRUE(logged("入睡醒来经统一接口 started tr.curlToSit"));
    ASSERT_TRUE(runUntil([&] { return w().conductor().currentHub() == MotionHub::sit &&
                                      w().conductor().phase() == MotionConductorPhase::idle; }));
    EXPECT_FALSE(dozing());
}

TEST_F(Sleep, UnderReduceMotionThePetDozesAfterTwoAndAHalfSecondsWithoutClips) {
    build();
    reduceMotion.set(true);
    w().settlingFamily().startSleepWithYawn();
    EXPECT_TRUE(logged("要睡了：先哈欠 2.5 s 再团身"));
    EXPECT_EQ(logCount("入睡醒来经统一接口"), 0);
    // 2.4 s and then 0.2 s bracket the 2.5 s delay, and the pending flag clears when the doze
    // happens.
    loop.advance(2.4);
    EXPECT_FALSE(dozing());
    EXPECT_TRUE(w().settlingFamily().isDozeAfterYawnPending());
    loop.advance(0.2);
    EXPECT_TRUE(dozing());
    EXPECT_FALSE(w().settlingFamily().isDozeAfterYawnPending());
    EXPECT_EQ(logCount("入睡醒来经统一接口"), 0);  // no curl clips either
}

TEST_F(Sleep, ALongYawnKeepsThePetAwakeTwelveSecondsAtMost) {
    // 330 frames at 30 fps make 11 s. The change comes before build() so that the world starts
    // with the long clip.
    manifest.clipsByID["act.yawn"].frames = 330;  // eleven seconds
    build();
    w().settlingFamily().startSleepWithYawn();
    EXPECT_TRUE(logged("要睡了：先哈欠 12.0 s 再团身"));
}

struct InterruptCase {
    const char* name;
    // Runs one second into the delay; `now` is the loop's uptime, used to stamp pointer events.
    std::function<void(PlaygroundWorld&, double now)> meanwhile;
};
void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class SleepInterrupted : public Sleep, public ::testing::WithParamInterface<InterruptCase> {};

// Reduce Motion fixes the delay at 2.5 s. The event comes at 1 s and the check at 4 s, well after
// the doze would have begun.
TEST_P(SleepInterrupted, ThePetStaysAwake) {
    build();
    reduceMotion.set(true);
    w().settlingFamily().startSleepWithYawn();
    loop.advance(1);
    GetParam().meanwhile(w(), loop.uptimeSeconds());
    loop.advance(3);
    EXPECT_FALSE(dozing());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SleepInterrupted,
    ::testing::Values(InterruptCase{"touched",
                                    [](PlaygroundWorld& w, double t) {
                                        // Press and release share one time stamp: a touch that is
                                        // already over when the doze falls due still prevents it.
                                        // The next case keeps the pointer down instead.
                                        w.setPetPointerDown(true, t);
                                        w.setPetPointerDown(false, t);
                                    }},
                      InterruptCase{"pressed", [](PlaygroundWorld& w, double t) { w.setPetPointerDown(true, t); }},
                      InterruptCase{"otherActivity", [](PlaygroundWorld& w, double) { w.setActivity(K::perchedMid); }},
                      InterruptCase{"cancelled",
                                    [](PlaygroundWorld& w, double) { w.settlingFamily().cancelDozeAfterYawn(); }},
                      InterruptCase{"settledAgain",
                                    [](PlaygroundWorld& w, double) { w.settlingFamily().scheduleSettle(true); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sleep, OnAWindowThePetLiesDownAsItDozes) {
    build();
    w().setActiveWindowPerch(WindowPerchAnchor{.windowID = 7, .windowRect = {100, 100, 600, 400}});
    w().setActivity(K::windowPerched);
    // With the delay at 2.5 s, the 3 s below are enough to reach the doze without playing a yawn.
    reduceMotion.set(true);
    w().settlingFamily().startSleepWithYawn();
    loop.advance(3);
    EXPECT_TRUE(dozing());
    EXPECT_EQ(w().activeWindowPerch()->restPosture, WindowRestPosture::lying);
}

TEST_F(Sleep, TheCurlIsRefusedWithoutQueueingWhileAUserClipPlays) {
    addClip("act.pat", 60);
    build();
    ASSERT_TRUE(w().interruptWithClipPlan(Diz77ClipPlan::Kind::ambient, {stepOf("act.pat")}, {},
                                          SeamlessInterruptPriority::user));
    // Waits until the clip is really playing, so the refusal is tested against a user clip on
    // stage and not one still being prepared.
    ASSERT_TRUE(runUntil([&] { return w().clipStage().phase().value() == Diz77ClipStage::Phase::playing; }));
    EXPECT_FALSE(w().settlingFamily().playSleepCurl());
    EXPECT_EQ(logCount("入睡醒来经统一接口"), 0);
}

TEST_F(Sleep, WithoutTheNewerClipsTheWakeIsLeftToTheCaller) {
    build();
    // The clips stay in the catalog, as the yawn looked up below shows; it is the chosen library
    // version that makes each call decline. `unavailable` tells the caller to wake the pet in its
    // own way.
    params->setDebugMotionLibraryOverride(MotionLibraryVersion::v4);
    EXPECT_EQ(w().settlingFamily().requestWakeToSit(), Settle::unavailable);
    EXPECT_FALSE(w().settlingFamily().playSleepCurl());
    EXPECT_EQ(w().settlingFamily().performSettleStep(*w().clipStage().catalog()->clip("act.yawn"), true, true),
              Settle::unavailable);
}

TEST_F(Sleep, ARequestTheConductorRefusesIsMarkedRejectedAndReportsFalse) {
    build();
    w().setActivity(K::falling);
    // True means the request was accepted, not that a clip has started. The same request made
    // again while the first is held gets false.
    ASSERT_TRUE(w().settlingFamily().goToSitUnified(MotionHub::curl));  // held for the landing
    EXPECT_FALSE(w().settlingFamily().goToSitUnified(MotionHub::curl));
    EXPECT_TRUE(logged("入睡醒来经统一接口 rejected "));
}

TEST_F(Sleep, TheCurlRequestNeedsAUsableCurlClip) {
    build();
    // The id is the caller's own. Both hubs are curl, so the request does not cover the way there
    // from sitting; the transition clips seen in the first sleep test do that.
    const auto request = w().settlingFamily().curlRequest(*w().clipStage().catalog(), "sleep.curl");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->id, "sleep.curl");
    EXPECT_EQ(request->clipID, "idle.curl");
    EXPECT_EQ(request->startHub, MotionHub::curl);
    EXPECT_EQ(request->endHub, MotionHub::curl);

    // The clip keeps its entry in clipsByID and loses just its place among the available ids,
    // which is enough to yield no request. The world is made anew so that its catalog reflects the
    // changed manifest.
    manifest.v5AvailableIDs.erase("idle.curl");
    world.reset();
    build();
    EXPECT_FALSE(w().settlingFamily().curlRequest(*w().clipStage().catalog(), "sleep.curl"));
}

}  // namespace
}  // namespace nappaw::test
