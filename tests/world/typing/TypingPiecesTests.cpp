// The stage's pieces: the clip plan fallback, the retract into the fade-out, the teardown, the
// layered set's fallback mark, the mouse scrub and the text row's window check.
#include <gtest/gtest.h>

#include "TypingStageFixture.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw::test {
namespace {

// No preload() runs here, unlike in the playback tests, so the frames of k2 are not decoded. The
// start must still return true, but the segment goes to the clip stage as a plan and
// typingFramePlayback stays empty. Code that waits for a started segment must therefore not rely
// on the frame playback alone.
TEST_F(TypingStageTest, ASegmentWhoseFramesAreNotDecodedFallsBackToAClipPlan) {
    // The fallback plan never outruns the interrupt fast-forward cap, held at 1× at least.
    paramsJson = R"({"interruptFastForwardMaxRate": 0.8})";
    buildStage();
    EXPECT_TRUE(w().typingCompanionFamily().startTypingSegment("k2", "pawsOn", Kind::pawsOn, 2.5));
    EXPECT_FALSE(w().typingCompanionFamily().typingFramePlayback().has_value());
    // The plan may become active some time after the start call returns, so the test runs the
    // world for up to a second before it reads the plan.
    ASSERT_TRUE(runUntil([&] { return w().clipStage().activePlan().has_value(); }, 1));
    const Diz77ClipPlan& plan = *w().clipStage().activePlan();
    EXPECT_EQ(plan.kind, Diz77ClipPlan::Kind::typing);
    ASSERT_EQ(plan.steps.size(), 1u);
    EXPECT_EQ(plan.steps[0].clip, "k2");
    EXPECT_EQ(plan.steps[0].startFrame, 5);
    EXPECT_EQ(plan.steps[0].endFrame, 9);
    // The asked rate of 2.5 is cut to the cap, and the cap of 0.8 is itself raised to 1 first:
    // min(2.5, max(0.8, 1)) = 1.
    EXPECT_FLOAT_EQ(plan.steps[0].rate, 1.0f);
    EXPECT_TRUE(plan.holdsLastFrame);
    // Unknown segments never start.
    EXPECT_FALSE(w().typingCompanionFamily().startTypingSegment("k2", "nosuch", Kind::pawsOn, 1.0));
    // The clip path does its own lookup, so an unknown clip is refused here even without going
    // through startTypingSegment.
    EXPECT_FALSE(w().typingCompanionFamily().playTypingSegmentAsClip("k9", "pawsOn", true, 1.0));
}

TEST_F(TypingStageTest, AOneFrameSegmentBecomesAStillStepAsAPlan) {
    buildStage();
    EXPECT_TRUE(w().typingCompanionFamily().playTypingSegmentAsClip("k2", "flat", false, 2.0));
    ASSERT_TRUE(runUntil([&] { return w().clipStage().activePlan().has_value(); }, 1));
    const Diz77ClipStep& step = w().clipStage().activePlan()->steps.at(0);
    EXPECT_EQ(step.startFrame, 7);
    // The segment covers just frame 7. Its end is widened to 8 so that the step is not empty, and
    // the rate of 0 keeps the step from moving through that range.
    EXPECT_EQ(step.endFrame, 8);
    EXPECT_FLOAT_EQ(step.rate, 0.0f);
}

// With no segment to play there is no playback whose end could move the stage on, so
// beginTypingRetract has to enter the fade-out itself, within the same call.
TEST_F(TypingStageTest, ARetractWithNothingToPlayGoesStraightToTheFadeOut) {
    buildStage(false);
    const double t = w().now();
    w().typingCompanionFamily().beginTypingRetract(t);
    EXPECT_EQ(w().typingCompanionFamily().typingStepPhase(), Phase::fadingOutProps);
    // Entering the phase does not dim the props yet; the opacity falls on later ticks.
    EXPECT_DOUBLE_EQ(w().typingCompanionFamily().typingPropsOpacity().value(), 1);
}

TEST_F(TypingStageTest, ARetractInKeysModePlaysTheRetractThenFadesTheProps) {
    buildStage();
    // Decoding the frames first is what makes the retract run as a frame playback, which the test
    // can step, instead of a clip plan.
    preload();
    double t = w().now();
    w().typingCompanionFamily().beginTypingRetract(t);
    ASSERT_EQ(w().typingCompanionFamily().typingStepPhase(), Phase::retractingPaws);
    ASSERT_TRUE(w().typingCompanionFamily().typingFramePlayback().has_value());
    EXPECT_EQ(w().typingCompanionFamily().typingFramePlayback()->clipID, "k2");
    EXPECT_EQ(w().typingCompanionFamily().typingFramePlayback()->kind, Kind::retractPaws);
    // 2.5 is also the highest rate a frame playback holds.
    EXPECT_DOUBLE_EQ(w().typingCompanionFamily().typingFramePlayback()->rate, 2.5);
    EXPECT_EQ(shownFrame(), 9);  // played backwards
    while (w().typingCompanionFamily().typingFramePlayback()) stepAt(t += 1.0 / 60);
    // Nothing but ticks ran since the retract began: the tick that finishes the playback also
    // moves the stage on to the fade-out.
    EXPECT_EQ(w().typingCompanionFamily().typingStepPhase(), Phase::fadingOutProps);
}

// The stage is first filled with state to clear: a running playback, a latched window and a noted
// desktop change. Without these, most checks below would pass on an untouched stage.
TEST_F(TypingStageTest, TeardownReturnsTheStageToIdleAndVoidsPendingSettles) {
    buildStage();
    preload();
    double t = w().now();
    ASSERT_TRUE(w().typingCompanionFamily().startTypingSegment("k2", "pawsOn", Kind::pawsOn, 1.0));
    stepAt(t += 1.0 / 60);
    w().windowPlaysFamily().typingSpaceLatch().isLatchedOffSpace = true;
    w().windowPlaysFamily().typingSpaceLatch().latchedWindowID = 9;
    // This stamps pendingSpaceSwitchAt, which is saved below because teardown must clear the
    // latch's other two fields and leave this one as it is.
    w().windowPlaysFamily().handleSpaceChanged();
    const double spaceChangedAt = w().windowPlaysFamily().typingSpaceLatch().pendingSpaceSwitchAt;
    const auto generation = w().typingCompanionFamily().typingEntryGeneration();
    w().typingCompanionFamily().teardownTypingStage(true);
    // The generation goes up by one, so work that was scheduled under the old number can tell that
    // its stage is gone.
    EXPECT_EQ(w().typingCompanionFamily().typingEntryGeneration(), generation + 1);
    EXPECT_EQ(w().typingCompanionFamily().typingStepPhase(), Phase::none);
    EXPECT_FALSE(w().typingCompanionFamily().typingFramePlayback().has_value());
    EXPECT_EQ(w().typingCompanionFamily().typingPropsOpacity().value(), 0);
    // -1 stands for no loop frame presented. Frame numbers start at 0, so it cannot be mistaken
    // for a real one.
    EXPECT_EQ(w().typingCompanionFamily().typingLastPresentedLoopFrame(), -1);
    EXPECT_FALSE(w().typingCompanionFamily().typingTrackedRowWindowID().has_value());
    EXPECT_FALSE(w().windowPlaysFamily().typingSpaceLatch().isLatchedOffSpace);
    EXPECT_FALSE(w().windowPlaysFamily().typingSpaceLatch().latchedWindowID.has_value());
    EXPECT_EQ(w().windowPlaysFamily().typingSpaceLatch().pendingSpaceSwitchAt, spaceChangedAt);  // the desktop change still counts
    EXPECT_FALSE(w().clipStage().isTypingFrameLayerActive().value());
}

// Both activations fail, the second a tenth of a second later, yet the log holds a single line.
// The missing set is remembered, so repeated tries do not flood the log.
TEST_F(TypingStageTest, AMissingLayeredSetIsMarkedOncePerSession) {
    buildStage();
    const double t = w().now();
    EXPECT_FALSE(w().typingCompanionFamily().activateTypingLayers("k1", true, t));
    EXPECT_FALSE(w().typingCompanionFamily().activateTypingLayers("k1", true, t + 0.1));
    EXPECT_EQ(logCount("typingLayer: fallback full-frame (missing manifest set k1)"), 1);
    EXPECT_FALSE(w().typingCompanionFamily().typingLayeredActive());
}

TEST_F(TypingStageTest, TheMouseScrubStartsAtThePointerInTheScrubRange) {
    buildStage();
    preload();
    // The first frame depends on where the pointer is, and the test does not place it, so just the
    // range of k5, 0 to 11, is checked.
    w().typingCompanionFamily().startMouseScrub();
    EXPECT_EQ(shownClip(), "k5");
    EXPECT_GE(shownFrame(), 0);
    EXPECT_LE(shownFrame(), 11);
    // Here the frame is given directly and shown as it is, without asking the pointer.
    w().typingCompanionFamily().showMouseScrubFrame(3);
    EXPECT_EQ(shownFrame(), 3);
}

// The text row the pet types on, by what the window list says of its window.
struct RowCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    PerchWindowSnapshot snapshot;
    // Runs handleSpaceChanged just before the check, so that a window gone from view can be put
    // down to the desktop change.
    bool spaceJustChanged;
    bool stays;
};

class TypingRowWindow : public TypingStageTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(TypingRowWindow, DecidesWhetherThePetStays) {
    buildStage();
    // The pet's feet at (300, 400 + 0.44 body).
    w().setPetPos({300, 400});
    const double t = w().now();
    if (GetParam().spaceJustChanged) w().windowPlaysFamily().handleSpaceChanged();
    EXPECT_EQ(w().typingCompanionFamily().isTypingRowWindowValid(GetParam().snapshot, 31, t), GetParam().stays);
    if (GetParam().snapshot.kind == PerchWindowSnapshot::Kind::closedOrHidden) {
        // A closed window will not come back with its desktop, so it must not be latched as
        // off-space, even when the desktop has just changed.
        EXPECT_FALSE(w().windowPlaysFamily().typingSpaceLatch().isLatchedOffSpace);
    }
}

// The feet's x of 300 lies within 200 to 500 in the first three cases, and only the row's y moves:
// 430 and 460 pass, 470 fails, so the slack ends between the last two. The sideways row starts at
// 600, well past the feet. The two minimized cases share one snapshot and differ in the desktop
// change alone, which is what saves the first. For a closed window that change makes no
// difference.
INSTANTIATE_TEST_SUITE_P(
    Windows, TypingRowWindow,
    ::testing::Values(RowCase{"feetInside", PerchWindowSnapshot::visible(Rect(200, 430, 300, 100)), false, true},
                      RowCase{"feetWithinSlack", PerchWindowSnapshot::visible(Rect(200, 460, 300, 100)), false, true},
                      RowCase{"feetBeyondSlack", PerchWindowSnapshot::visible(Rect(200, 470, 300, 100)), false, false},
                      RowCase{"sideways", PerchWindowSnapshot::visible(Rect(600, 430, 300, 100)), false, false},
                      RowCase{"occluded", PerchWindowSnapshot::occluded(), false, true},
                      RowCase{"minimizedOnAnotherDesktop", PerchWindowSnapshot::minimized(), true, true},
                      RowCase{"minimized", PerchWindowSnapshot::minimized(), false, false},
                      RowCase{"closed", PerchWindowSnapshot::closedOrHidden(), true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nappaw::test

namespace nappaw::test {
namespace {

TEST_F(TypingStageTest, ATextRowWhoseWindowClosesEndsTheStageWithinAFifthOfASecond) {
    buildStage();
    addWindow(31, Rect(200, 430, 600, 200));
    w().setActivity(K::cursorPlay);
    w().setPetPos({300, 400});  // feet on the row
    double t = w().now();
    w().typingCompanionFamily().typingComeOver(true, true, 31, t);
    ASSERT_EQ(w().typingCompanionFamily().typingTrackedRowWindowID(), std::optional<std::uint32_t>(31));
    // The activity is set by hand because the test goes straight to the row check instead of
    // playing out the way over.
    w().setActivity(K::typingCompanion);
    stepAt(t);  // reads the row: still there
    // An empty window list makes window 31 count as closed on the next read.
    windows.stack.clear();
    stepAt(t + 0.15);
    EXPECT_EQ(w().typingCompanionFamily().typingTrackedRowWindowID(), std::optional<std::uint32_t>(31));  // not read again yet
    // The row is read at intervals, not on each tick. The read at t is still fresh at t + 0.15 and
    // due again at t + 0.2, and that second read ends the stage.
    stepAt(t + 0.2);
    EXPECT_FALSE(w().typingCompanionFamily().typingTrackedRowWindowID().has_value());
    EXPECT_EQ(w().typingCompanionFamily().typingStepPhase(), Phase::none);
    EXPECT_NE(kind(), K::typingCompanion);
}

}  // namespace
}  // namespace nappaw::test

namespace nappaw::test {
namespace {

TEST_F(TypingStageTest, ARetractInMouseModeWaitsForTheScrubThenPlaysToKeysAndTheRetract) {
    buildStage();
    preload();
    double t = w().now();
    companionInSession(t);
    MacTypingCompanion& c = w().typingCompanionFamily().typingCompanion();
    // A long mouse run takes the paw to the mouse.
    double x = 0;
    // Each round moves the pointer by 5 in 0.02 s. The bound of 400 ends the loop after 80 rounds
    // at most, so a companion that does not switch fails the assert below instead of hanging the
    // test.
    while (c.phase() != MacTypingPhase::switching && x < 400) {
        x += 5;
        (void)c.step(0, false, false, 1, true, t += 0.02, x, 0);
    }
    (void)c.completeModeSwitch();
    ASSERT_EQ(c.currentMode(), MacTypingMode::mouse);

    // The paw follows the pointer off the scrub's centre.
    pointer.moveTo({500, 300});
    // The scrub starts with the pointer at 500 and the pointer moves to 900 afterwards. That order
    // gives the paw a distance to follow.
    w().typingCompanionFamily().startMouseScrub();
    ASSERT_EQ(shownClip(), "k5");
    pointer.moveTo({900, 300});
    // The end of the pawsOn segment is what makes the stage active, and the ticks after it let the
    // scrub follow the pointer.
    ASSERT_TRUE(w().typingCompanionFamily().startTypingSegment("k2", "pawsOn", Kind::pawsOn, 2.5));
    while (w().typingCompanionFamily().typingFramePlayback()) stepAt(t += 1.0 / 60);
    ASSERT_EQ(w().typingCompanionFamily().typingStepPhase(), Phase::active);
    for (int i = 0; i < 10; ++i) stepAt(t += 1.0 / 60);
    // Frame 6 is the centre. Starting away from it gives the return phase some way to go.
    ASSERT_NE(shownFrame(), 6);  // off the centre frame

    // In mouse mode the retract is a chain: the scrub returns to the centre, k4 takes the paw back
    // to the keys, the paws retract, and then the props fade. Each phase is entered by a tick that
    // finds the one before it finished.
    w().typingCompanionFamily().beginTypingRetract(t);
    ASSERT_EQ(w().typingCompanionFamily().typingStepPhase(), Phase::returningScrubToCenter);
    while (w().typingCompanionFamily().typingStepPhase() == Phase::returningScrubToCenter) stepAt(t += 1.0 / 60);
    EXPECT_EQ(w().typingCompanionFamily().typingStepPhase(), Phase::retractingToKeys);
    ASSERT_TRUE(w().typingCompanionFamily().typingFramePlayback().has_value());
    EXPECT_EQ(w().typingCompanionFamily().typingFramePlayback()->clipID, "k4");
    EXPECT_EQ(w().typingCompanionFamily().typingFramePlayback()->kind, Kind::retractToKeys);
    while (w().typingCompanionFamily().typingStepPhase() == Phase::retractingToKeys) stepAt(t += 1.0 / 60);
    EXPECT_EQ(w().typingCompanionFamily().typingStepPhase(), Phase::retractingPaws);
    EXPECT_EQ(w().typingCompanionFamily().typingFramePlayback()->kind, Kind::retractPaws);
    while (w().typingCompanionFamily().typingStepPhase() == Phase::retractingPaws) stepAt(t += 1.0 / 60);
    EXPECT_EQ(w().typingCompanionFamily().typingStepPhase(), Phase::fadingOutProps);
}

}  // namespace
}  // namespace nappaw::test
