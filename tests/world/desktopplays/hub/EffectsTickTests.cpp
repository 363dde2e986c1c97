// The per-frame effects tick: the wave, the depress and both Dock bounces age by the frame
// time over their lengths and go at phase 1; the audio sway tilt decays while nothing drives
// it; the hub's clearing paths remove every record.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "world/desktopplays/EffectsWorldFixture.hpp"
#include "world/reactions/Reactions.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {
namespace {

// One effect of the aging table: start sets the record, present asks whether it is still there.
// The two frame counts bracket the end, so a length that is too short fails the first check and
// one that is too long fails the second.
struct AgingCase {
    std::string name;
    std::function<void(PlaygroundWorld&)> start;
    std::function<bool(PlaygroundWorld&)> present;
    int lastFrameShown;  // at 1/60 s per frame
    int framesToGone = 1;  // more frames until it is gone (2 where the end falls on a frame)
};

class EffectsTick : public EffectsWorldTest {};

// The rows share one world and run in turn, each effect being gone before the next starts. With
// the wave's length of 0.58 s, counted from phase 0, frame 34 is at 34 / 34.8, about 0.977, and
// still shows; frame 35 passes 1 and removes it. For the depress, frame 27 is left unchecked: the
// record must show at 26 and be gone by 28.
TEST_F(EffectsTick, EachTimedEffectLastsItsLengthThenGoes) {
    buildEffects();
    const AgingCase cases[] = {
        {"wave",
         [](PlaygroundWorld& w) {
             w.directPlayHubFamily().directVisualEffects().setTextLineWave(MacDirectTextLineWaveEffect{.playgroundRect = Rect(0, 0, 80, 16)});
         },
         [](PlaygroundWorld& w) { return w.directPlayHubFamily().directVisualEffects().textLineWave().value().has_value(); }, 34},
        {"depress",
         [](PlaygroundWorld& w) {
             w.directPlayHubFamily().directVisualEffects().setUiElementDepress(
                 MacDirectUiElementDepressEffect{.playgroundRect = Rect(0, 0, 80, 16)});
         },
         [](PlaygroundWorld& w) { return w.directPlayHubFamily().directVisualEffects().uiElementDepress().value().has_value(); }, 26, 2},
        {"bounce",
         [](PlaygroundWorld& w) {
             w.directPlayHubFamily().directVisualEffects().setDockBounce(MacDirectDockBounceEffect{.playgroundRect = Rect(0, 0, 48, 48)});
         },
         [](PlaygroundWorld& w) { return w.directPlayHubFamily().directVisualEffects().dockBounce().value().has_value(); }, 21},
        {"dock panel",
         [](PlaygroundWorld& w) {
             w.directPlayHubFamily().setActiveDockBounceOverlay(DirectDockBounceOverlaySnapshot{.quartzRect = Rect(0, 860, 48, 48)});
         },
         [](PlaygroundWorld& w) { return w.directPlayHubFamily().activeDockBounceOverlay().has_value(); }, 21},
    };
    for (const AgingCase& c : cases) {
        c.start(w());
        stepEffects(c.lastFrameShown);
        EXPECT_TRUE(c.present(w())) << c.name;
        stepEffects(c.framesToGone);
        EXPECT_FALSE(c.present(w())) << c.name;
    }
}

TEST_F(EffectsTick, EveryFrameRepublishesTheAgedRecord) {
    buildEffects();
    int published = 0;
    // Subscribed before the set, so that the set is counted too.
    Subscription sub = effects().textLineWave().subscribe([&published](const auto&) { ++published; });
    effects().setTextLineWave(MacDirectTextLineWaveEffect{.playgroundRect = Rect(0, 0, 80, 16), .phase = 0.04});
    stepEffects(3);
    // One call for the set and one for each of the three frames; subscribing itself adds none.
    EXPECT_EQ(published, 4);
    // 0.05 s over a length of 0.58 s adds about 0.0862, so the phase ends near 0.1262: aging goes
    // on from the phase given, not from 0.
    EXPECT_NEAR(effects().textLineWave().value()->phase, 0.04 + 3.0 / 60 / 0.58, 1e-9);
}

TEST_F(EffectsTick, TheDockPanelHearsOfTheEndExactlyOnce) {
    buildEffects();
    int ends = 0;
    int updates = 0;
    w().directPlayHubFamily().onDockBounceOverlayChanged = [&](const std::optional<DirectDockBounceOverlaySnapshot>& s) {
        s ? ++updates : ++ends;
    };
    w().directPlayHubFamily().setActiveDockBounceOverlay(DirectDockBounceOverlaySnapshot{.quartzRect = Rect(0, 860, 48, 48)});
    // Forty frames run well past the end, so a second end notice or a late update would show in
    // the counts.
    stepEffects(40);
    EXPECT_EQ(ends, 1);
    // The set gives the first update and frames 1 to 21 one each; frame 22 delivers the empty
    // value, which is counted as the end.
    EXPECT_EQ(updates, 1 + 21);
}

// The tilt has to land on exactly 0 at frame 45, after 0.75 s, and not merely creep towards it,
// since the last check compares without a tolerance.
TEST_F(EffectsTick, WithoutTheAudioReactionTheSwayTiltDecaysToRest) {
    buildEffects();
    w().reactionsFamily().applyAudioReaction(
        MacAudioReactionOutput{.kind = MacAudioReactionKind::none, .swayTiltDegrees = 6});
    ASSERT_DOUBLE_EQ(w().directAudioSwayTiltDegrees().value(), 6);
    stepEffects(44);
    EXPECT_GT(w().directAudioSwayTiltDegrees().value(), 0);
    stepEffects(1);
    EXPECT_EQ(w().directAudioSwayTiltDegrees().value(), 0);
}

// No frame is stepped between setting the records and the check, so their removal comes from the
// path and not from aging. The records are set afresh for each path because the one before has
// emptied them.
TEST_F(EffectsTick, TheHubsClearingPathsRemoveEveryRecord) {
    buildEffects();
    const std::function<void(PlaygroundWorld&)> paths[] = {
        [](PlaygroundWorld& w) { w.directPlayHubFamily().clearDirectPlayEffects(); },
        [](PlaygroundWorld& w) { w.directPlayHubFamily().suspendDirectPlays("reset", true); },
        [](PlaygroundWorld& w) { w.directPlayHubFamily().stopAllDirectPlays(); },
    };
    for (const auto& path : paths) {
        effects().setTextLineWave(MacDirectTextLineWaveEffect{.playgroundRect = Rect(0, 0, 80, 16)});
        effects().setIconStepShadow(MacDirectIconStepShadowEffect{.centerX = 5, .surfaceY = 5, .intensity = 1});
        effects().setDesktopIconPush(MacDirectDesktopIconPushEffect{});
        effects().setDemoProgressBar(MacDirectDemoProgressBarEffect{});
        path(w());
        EXPECT_FALSE(effects().hasAnyEffect());
    }
}

}  // namespace
}  // namespace nappaw::test
