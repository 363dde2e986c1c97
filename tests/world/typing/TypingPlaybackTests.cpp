// The stage's own frame playback, the keys loop beside it, the props' fade-out and the end of
// the stage, the themes and the layer marks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TypingStageFixture.hpp"
#include "characters/PetMarkLog.hpp"
#include "stage/Diz77ClipStage.hpp"

namespace nappaw::test {
namespace {

// Both segments lie on frames 10 to 20 of k1 and differ in direction, so one test body serves for
// both.
struct PlaybackCase {
    const char* name;
    const char* segment;
    std::vector<int> firstFrames;  // shown on the first ticks
    int lastFrame;                 // shown on the 20th tick, when it finishes
};

class TypingPlaybackFrames : public TypingStageTest, public ::testing::WithParamInterface<PlaybackCase> {};

// At 30 fps and rate 1, a tick of a 60th of a second moves half a frame, so the 10 frames from 10
// to 20 take exactly 20 ticks.
TEST_P(TypingPlaybackFrames, HalfAFramePerTickShowsTheRangeInOrder) {
    buildStage();
    preload();
    const double t0 = w().now();
    ASSERT_TRUE(w().typingCompanionFamily().startTypingSegment("k1", GetParam().segment, Kind::pawSegment, 1.0, 7));
    const Playback& started = *w().typingCompanionFamily().typingFramePlayback();
    EXPECT_EQ(started.startFrame, 10);
    EXPECT_EQ(started.endFrame, 20);
    // This counts the distance from 10 to 20, not the 11 frames that are shown along the way.
    EXPECT_DOUBLE_EQ(started.remainingFrames, 10);
    EXPECT_DOUBLE_EQ(started.fps, 30);
    EXPECT_EQ(started.pawSeq, 7);
    std::vector<int> shown;
    for (int tick = 1; tick <= 20; ++tick) {
        ASSERT_TRUE(w().typingCompanionFamily().typingFramePlayback().has_value()) << "ended early at tick " << tick;
        // Each time is worked out from t0 rather than added up, so rounding errors do not pile up
        // and shift the last tick.
        stepAt(t0 + tick / 60.0);
        shown.push_back(shownFrame());
    }
    EXPECT_FALSE(w().typingCompanionFamily().typingFramePlayback().has_value());
    // A half-finished frame still shows the one before it. Forward, the positions 10.5, 11, 11.5
    // and 12 show 10, 11, 11 and 12. In reverse, 19.5, 19, 18.5 and 18 show 20, 19, 19 and 18.
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 4), GetParam().firstFrames);
    EXPECT_EQ(shown.back(), GetParam().lastFrame);
    EXPECT_EQ(shownClip(), "k1");
}

INSTANTIATE_TEST_SUITE_P(Directions, TypingPlaybackFrames,
                         ::testing::Values(PlaybackCase{"forward", "strikeRight", {10, 11, 11, 12}, 20},
                                           PlaybackCase{"reverse", "strikeLeft", {20, 19, 19, 18}, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// The single frame is shown by the start itself, with no frames remaining. The next tick just ends
// the playback and must leave the layer's contents untouched, which the comparison before and
// after it checks.
TEST_F(TypingStageTest, AOneFrameSegmentFinishesOnTheNextTickWithoutShowingAFrame) {
    buildStage();
    preload();
    const double t0 = w().now();
    ASSERT_TRUE(w().typingCompanionFamily().startTypingSegment("k2", "flat", Kind::blink, 1.0));
    EXPECT_DOUBLE_EQ(w().typingCompanionFamily().typingFramePlayback()->remainingFrames, 0);
    EXPECT_EQ(shownFrame(), 7);
    const auto contents = w().clipStage().typingOverlay().typingFrameLayer()->contents();
    stepAt(t0 + 1.0 / 60);
    EXPECT_FALSE(w().typingCompanionFamily().typingFramePlayback().has_value());
    EXPECT_EQ(w().clipStage().typingOverlay().typingFrameLayer()->contents(), contents);
}

// The rate a caller asks for and the rate the playback keeps after clamping it to 0.5 to 2.5.
struct RateCase {
    double asked;
    double held;
};

class TypingPlaybackRate : public TypingStageTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(TypingPlaybackRate, IsHeldWithinHalfAndTwoAndAHalf) {
    buildStage();
    preload();
    const double t0 = w().now();
    ASSERT_TRUE(w().typingCompanionFamily().startTypingSegment("k1", "strikeRight", Kind::pawSegment, GetParam().asked));
    EXPECT_DOUBLE_EQ(w().typingCompanionFamily().typingFramePlayback()->rate, GetParam().held);
    stepAt(t0 + 1.0 / 60);
    // 30 fps, a 60th of a second: half a frame at the held rate.
    EXPECT_NEAR(w().typingCompanionFamily().typingFramePlayback()->currentFrame, 10 + 0.5 * GetParam().held, 1e-9);
}

// Two cases lie above the range, one below and one inside. For an asked rate of 4 the first tick
// reaches 10 + 0.5 × 2.5 = 11.25, where an unclamped rate would reach 12.
INSTANTIATE_TEST_SUITE_P(Rates, TypingPlaybackRate,
                         ::testing::Values(RateCase{4, 2.5}, RateCase{3, 2.5}, RateCase{0.2, 0.5}, RateCase{1.2, 1.2}));

TEST_F(TypingStageTest, TheKeysLoopWaitsWhileAPlaybackRuns) {
    buildStage();
    preload();
    double t = w().now();
    // The companion must be in its session before the steps below, so that they count as typing at
    // the keys.
    companionInSession(t);
    MacTypingCompanion& c = w().typingCompanionFamily().typingCompanion();
    ASSERT_TRUE(w().typingCompanionFamily().startTypingSegment("k2", "pawsOn", Kind::pawsOn, 2.5));
    while (w().typingCompanionFamily().typingFramePlayback()) stepAt(t += 1.0 / 60);
    // Paws on: the stage is active and the keys rest on the loop's first frame.
    ASSERT_EQ(w().typingCompanionFamily().typingStepPhase(), Phase::active);
    EXPECT_EQ(shownClip(), "k1");
    EXPECT_EQ(shownFrame(), 10);
    EXPECT_DOUBLE_EQ(w().typingCompanionFamily().typingLoopCursorFrame(), 10);

    // A paw segment plays: keys do not move the loop.
    ASSERT_TRUE(w().typingCompanionFamily().startTypingSegment("k1", "strikeRight", Kind::pawSegment, 1.0, c.currentPawSeq()));
    (void)c.step(1, false, false, 0, true, t += 1.0 / 60, 0, 0);
    stepAt(t);
    // The key was taken by the companion, but the loop's cursor stays at 10 while the paw segment
    // owns the frame layer.
    EXPECT_DOUBLE_EQ(w().typingCompanionFamily().typingLoopCursorFrame(), 10);
    while (w().typingCompanionFamily().typingFramePlayback()) stepAt(t += 1.0 / 60);

    // Without one, the next key moves it on.
    (void)c.step(2, false, false, 0, true, t += 1.0 / 60, 0, 0);
    stepAt(t);
    EXPECT_GE(w().typingCompanionFamily().typingLoopCursorFrame(), 11);
    // The cursor can stand between two frames; what is presented is the whole frame below it.
    EXPECT_EQ(w().typingCompanionFamily().typingLastPresentedLoopFrame(), static_cast<int>(std::floor(w().typingCompanionFamily().typingLoopCursorFrame())));
    EXPECT_EQ(shownFrame(), w().typingCompanionFamily().typingLastPresentedLoopFrame());
    EXPECT_GT(w().typingCompanionFamily().nextTypingBlinkAt(), t + 2.9);
}

// A fade time of zero is raised to 0.05 s, which keeps the fade from dividing by zero and leaves a
// short visible fade.
TEST_F(TypingStageTest, AZeroFadeTimeFadesOverTheLeastTimeThenTheStageEnds) {
    buildStage();
    MacTypingParams params = w().typingCompanionFamily().typingCompanion().params();
    params.typingPropsFadeSeconds = 0;
    w().typingCompanionFamily().typingCompanion().setParams(params);
    // The pet has to be in the companion's activity, or the return to the tree top at the end
    // would not show that the stage ended it.
    w().setActivity(K::typingCompanion);
    const double t0 = w().now();
    w().typingCompanionFamily().beginPropsFadeOut(t0);
    ASSERT_EQ(w().typingCompanionFamily().typingStepPhase(), Phase::fadingOutProps);
    EXPECT_DOUBLE_EQ(w().typingCompanionFamily().typingPropsOpacity().value(), 1);
    // The fade starts 0.034 s late and takes 0.05 s.
    stepAt(t0 + 0.034 + 0.045);
    // 0.045 s of the 0.05 s have passed, which is 0.9 of the fade, so 0.1 of the opacity is left.
    EXPECT_NEAR(w().typingCompanionFamily().typingPropsOpacity().value(), 0.1, 1e-6);
    EXPECT_EQ(w().typingCompanionFamily().typingStepPhase(), Phase::fadingOutProps);
    // Slightly more than the full 0.05 s, so that rounding cannot leave the fade just short of its
    // end.
    stepAt(t0 + 0.034 + 0.0501);
    EXPECT_EQ(w().typingCompanionFamily().typingPropsOpacity().value(), 0);
    EXPECT_EQ(w().typingCompanionFamily().typingStepPhase(), Phase::none);
    // Back to where the pet came from (its tree top by default).
    EXPECT_EQ(kind(), K::perchedTop);
}

TEST_F(TypingStageTest, WithoutATypingManifestOnlyTheOriginalThemeIsOffered) {
    // The original theme does not depend on the typing manifest, so the list has an entry even
    // without one.
    buildStage(false);
    EXPECT_EQ(w().typingCompanionFamily().availableTypingThemes(), std::vector<MacTypingTheme>{MacTypingTheme::original});
}

TEST_F(TypingStageTest, ASecondThemeIsOfferedWhenBothItsClipsAreThere) {
    // The clips go into both the general and the typing manifest, and this happens before
    // buildStage so that the stage is built with them.
    for (const char* id : {"ka1", "ka5"}) {
        addClip(id, 10);
        typing.clipsByID[id] = manifest.clipsByID[id];
    }
    buildStage();
    EXPECT_EQ(w().typingCompanionFamily().availableTypingThemes(),
              (std::vector<MacTypingTheme>{MacTypingTheme::original, MacTypingTheme::seriousA}));
}

TEST_F(TypingStageTest, LayerMarksCountFromTheSessionStartAndNeverGoBelowZero) {
    buildStage();
    const double t = w().now();
    // The last argument is the session's start. The flick lies 2 s before it, and its -2 is raised
    // to 0.000; the blink comes 0.25 s after it and is logged as 0.250.
    w().typingCompanionFamily().logTypingLayerEvents({TypingLayerEvent{"flick", "reason=burst", t - 2},
                              TypingLayerEvent{"blink", "", t + 0.25}},
                             t);
    EXPECT_TRUE(logged("typingLayer: flick t=0.000 reason=burst"));
    EXPECT_TRUE(logged("typingLayer: blink t=0.250"));
}

}  // namespace
}  // namespace nappaw::test
