// The touchdown of an interface step and the prefetch of its slice: the wave or dip starts
// once per step from a slice that still fits, the pet sinks with it, a late slice fills the
// running effect, stale and passed slices are not used, and no slice is ever taken of a
// password text.
#include <gtest/gtest.h>

#include <cmath>

#include "EffectsWorldFixture.hpp"
#include "desktopplay/MacTextStripWavePhysics.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {
namespace {

// Each test commits a session, which also asks for the slice, and calls land() itself, so it
// decides what changes between capture and touchdown.
class Touchdown : public EffectsWorldTest {
protected:
    void SetUp() override { buildEffects(); }
    void land() { w().uiSteppingFamily().fireUiStepTouchdown(loop.uptimeSeconds()); }
    const std::optional<MacDirectTextLineWaveEffect>& wave() { return effects().textLineWave().value(); }
    const std::optional<MacDirectUiElementDepressEffect>& press() { return effects().uiElementDepress().value(); }
};

// A body is 104 pt, so two lengths either side of x 700 would run from 492 to 908; the row spans
// 550 to 850, which leaves a strip of 300 pt. All of this is set by the one touchdown call, with
// no later tick.
TEST_F(Touchdown, ALandingOnARowStartsTheWaveFromThePrefetchedSliceAndSinksThePet) {
    commitAndPrefetch(sessionOf({rowStep(700, 500)}));
    ASSERT_EQ(slices.requests.size(), 1u);
    ASSERT_TRUE(session()->prefetchedImages.contains(0));
    land();
    ASSERT_TRUE(wave());
    EXPECT_TRUE(wave()->image);
    ASSERT_TRUE(wave()->coverColor);
    EXPECT_EQ(*wave()->coverColor, (MacDirectRgbaColor{230, 230, 230, 255})) << "the page's own colour";
    EXPECT_DOUBLE_EQ(wave()->phase, 0.04);
    EXPECT_DOUBLE_EQ(wave()->maxSink, kDepressPt);
    EXPECT_DOUBLE_EQ(wave()->footX, 700);
    // The strip around the foot: 2 body lengths either side, cut by the row's ends.
    EXPECT_EQ(wave()->playgroundRect, Rect(550, 500, 300, 20));
    EXPECT_NEAR(w().perchProceduralOffset().value().height, 0.45 * 0.2654 * kDepressPt, 0.01);
    EXPECT_EQ(session()->touchdownFiredStepIndex, 0);
    EXPECT_TRUE(session()->waveUsesStrip);
    EXPECT_NEAR(session()->waveElapsed, 0.0232, 1e-9);
}

// The button is 80 pt wide around x 700, so a foot at 720 is 20 pt right of its middle and the
// tilt comes out positive.
TEST_F(Touchdown, ALandingOnAButtonStartsTheDipAndTiltsThePetTowardItsFoot) {
    MacUiHopStep step = buttonStep(700, 500);
    step.x = 720;  // right of the button's middle
    commitAndPrefetch(sessionOf({step}));
    land();
    ASSERT_TRUE(press());
    EXPECT_TRUE(press()->image);
    EXPECT_DOUBLE_EQ(press()->maxDepress, kDepressPt);
    // Taken from the same physics function, so a change of the curve does not break the test;
    // pinned are the half of the offset and the whole tilt passed to the pet.
    const MacUiElementDepressSample sample =
        MacTextStripWavePhysics::depressSample(0.018, 700, 80, 720, kDepressPt);
    EXPECT_NEAR(w().perchProceduralOffset().value().height, 0.5 * sample.offsetY, 1e-9);
    EXPECT_NEAR(w().perchProceduralTilt().value(), sample.tiltDegrees, 1e-9);
    EXPECT_GT(w().perchProceduralTilt().value(), 0);
    EXPECT_FALSE(wave());
}

TEST_F(Touchdown, AStepFiresOnceAndAStepWithoutASurfaceNever) {
    MacUiHopStep top;
    top.x = 700;
    top.footY = 300;  // the window top: no surface
    commitAndPrefetch(sessionOf({rowStep(700, 500), top}));
    land();
    ASSERT_TRUE(wave());
    // The first wave has to be removed, so that a wave found after the two further reports could
    // only be a restarted one.
    effects().clearTextLineWave();
    land();  // the guided clip's recoil, then the landing completion
    land();
    EXPECT_FALSE(wave()) << "the second report of the same landing starts nothing";

    UiStepping::Session bare = sessionOf({top});
    commitAndPrefetch(bare);
    land();
    EXPECT_FALSE(effects().hasAnyEffect());
    EXPECT_FALSE(session()->touchdownFiredStepIndex);
}

// A depth of -4 must not lift the pet by 4 either: the effect record is still published, while the
// offset stays exactly 0.
TEST_F(Touchdown, NoDepthStillPublishesButThePetDoesNotSink) {
    MacUiHopStep step = rowStep(700, 500);
    step.depressPt = -4;
    commitAndPrefetch(sessionOf({step}));
    land();
    ASSERT_TRUE(wave());
    EXPECT_EQ(w().perchProceduralOffset().value().height, 0);
}

TEST_F(Touchdown, AHostDraggedMoreThanTwoPointsLeavesThePictureOut) {
    struct Case {
        double dx;
        bool picture;
    };
    for (const Case c : {Case{2, true}, Case{3, false}, Case{-3, false}}) {
        // Starts each capture from the same place, as the drag is measured from there; 2 pt still
        // passes, while 3 fails in either direction.
        moveHost(0);
        commitAndPrefetch(sessionOf({rowStep(700, 500)}));
        ASSERT_TRUE(session()->prefetchedImages.contains(0));
        moveHost(c.dx);
        land();
        ASSERT_TRUE(wave());
        EXPECT_EQ(wave()->image.has_value(), c.picture) << c.dx;
        EXPECT_EQ(wave()->coverColor.has_value(), c.picture) << c.dx;
        EXPECT_TRUE(session()->prefetchedImages.contains(0)) << "a stale slice stays, unused";
        effects().clearAll();
    }
}

TEST_F(Touchdown, ARowScrolledSinceTheCaptureIsNotUsed) {
    commitAndPrefetch(sessionOf({rowStep(700, 500)}));
    ASSERT_TRUE(session()->prefetchedImages.contains(0));
    Rect moved = *tree.node(row).extents;
    // Only the accessibility node moves, 5 pt up; the window and the committed step keep their
    // places, so nothing but a re-read of the row at landing can notice it.
    tree.node(row).extents = moved.offsetBy(0, -5);
    land();
    ASSERT_TRUE(wave());
    EXPECT_FALSE(wave()->image);
}

TEST_F(Touchdown, ALandingWhileTheAccessibilityQueueIsBusyKeepsItsPicture) {
    commitAndPrefetch(sessionOf({rowStep(700, 500)}));
    ASSERT_TRUE(session()->prefetchedImages.contains(0));
    // A rescan holds the queue: the row's re-read does not come back in time.
    tree.dispatch = FakeAccessibilityTree::Dispatch::manual;
    land();
    ASSERT_TRUE(wave());
    EXPECT_TRUE(wave()->image) << "an unanswered re-read is no row that went away";
    tree.dispatch = FakeAccessibilityTree::Dispatch::immediate;
    tree.runPending();
}

// Counterpart of the busy queue: here the re-read does answer and says the element is gone, which
// drops the picture, whereas no answer keeps it.
TEST_F(Touchdown, ARowGoneSinceTheCaptureIsNotUsed) {
    commitAndPrefetch(sessionOf({rowStep(700, 500)}));
    ASSERT_TRUE(session()->prefetchedImages.contains(0));
    tree.node(row).gone = true;
    land();
    ASSERT_TRUE(wave());
    EXPECT_FALSE(wave()->image);
}

TEST_F(Touchdown, ACaptureArrivingDuringTheWaveFillsItsPicture) {
    // Held before the commit, because that is when the slice is asked for; the wave then has to
    // start without a picture.
    slices.holdReplies = true;
    commitAndPrefetch(sessionOf({rowStep(700, 500)}));
    land();
    ASSERT_TRUE(wave());
    EXPECT_FALSE(wave()->image);
    const double phase = wave()->phase;
    slices.releaseHeld();
    settlePosted();
    ASSERT_TRUE(wave());
    EXPECT_TRUE(wave()->image);
    EXPECT_TRUE(wave()->coverColor);
    EXPECT_EQ(wave()->phase, phase) << "only the picture changes";
}

TEST_F(Touchdown, ACaptureArrivingAfterThePlayWasCancelledLeavesNoTrace) {
    slices.holdReplies = true;
    commitAndPrefetch(sessionOf({rowStep(700, 500)}));
    land();
    ASSERT_TRUE(wave());
    w().directPlayHubFamily().cancelDirectPlaySessions();
    slices.releaseHeld();
    settlePosted();
    EXPECT_FALSE(wave() && wave()->image) << "no picture reaches a record of an ended play";
    EXPECT_FALSE(session() && session()->prefetchedImages.contains(0));
}

TEST_F(Touchdown, WithoutScreenRecordingNothingIsCapturedAndTheEffectHasNoPicture) {
    // Has to come before the commit, since the refusal shows at the prefetch: no request goes out
    // at all.
    permission.setScreenCaptureAllowed(false);
    capabilities.refreshPermissions();
    commitAndPrefetch(sessionOf({rowStep(700, 500)}));
    EXPECT_TRUE(slices.requests.empty());
    land();
    ASSERT_TRUE(wave());
    EXPECT_FALSE(wave()->image);
}

// Privacy: the prefetch took other applications' pixels with no look at password texts.
TEST_F(Touchdown, NoSliceIsTakenWhileAPasswordTextHasTheFocus) {
    // The field at (900, 650) is far from the strip at (550, 500, 300, 20), so it is the focus
    // alone that holds the capture back, not an overlap.
    tree.focus(tree.add(hostApp, AccessibleRole::secureTextField, Rect(900, 650, 200, 24)));
    commitAndPrefetch(sessionOf({rowStep(700, 500)}));
    EXPECT_TRUE(slices.requests.empty());
    EXPECT_EQ(probeRequests, 0);
    land();
    ASSERT_TRUE(wave());
    EXPECT_FALSE(wave()->image) << "the wave runs without a picture";
}

// The strip covers y 500 to 520. A field from 505 overlaps it and blocks the capture; one from 560
// begins 40 pt below and does not. A NaN edge has to block too, although ordered comparisons with
// NaN are false and a plain overlap test could let it through.
TEST_F(Touchdown, NoSliceMeetsAPasswordTextTheHostScanFound) {
    struct Case {
        Rect secure;
        bool captured;
    };
    // The strip is (550, 500, 300, 20) in Quartz points.
    for (const Case c : {Case{Rect(600, 505, 120, 24), false}, Case{Rect(600, 560, 120, 24), true},
                         Case{Rect(std::nan(""), 0, 10, 10), false}}) {
        slices.requests.clear();
        UiStepping::Session s = sessionOf({rowStep(700, 500)});
        s.hostSecureTextQuartzRects = {c.secure};
        commitAndPrefetch(s);
        EXPECT_EQ(!slices.requests.empty(), c.captured) << c.secure.minY();
        EXPECT_EQ(session()->prefetchedImages.contains(0), c.captured);
    }
}

TEST_F(Touchdown, APictureTakenWhileFocusReachedAPasswordTextIsDropped) {
    slices.holdReplies = true;
    commitAndPrefetch(sessionOf({rowStep(700, 500)}));
    ASSERT_EQ(slices.requests.size(), 1u);
    // Focus moves after the request went out, so the check before the capture has already passed;
    // the reply has to be checked once more before it is stored.
    tree.focus(tree.add(hostApp, AccessibleRole::secureTextField, Rect(900, 650, 200, 24)));
    slices.releaseHeld();
    settlePosted();
    EXPECT_FALSE(session()->prefetchedImages.contains(0));
}

class SliceGeometry : public EffectsWorldTest {
protected:
    void SetUp() override { buildEffects(); }
};

TEST_F(SliceGeometry, StripsAndElementsAreCutAroundTheFootAndKeptInTheirSurface) {
    const double b = w().petSize();
    ASSERT_NEAR(b, 104, 1e-9);
    struct Case {
        MacUiHopStep step;
        Rect slice;
    };
    MacUiHopStep narrowRow = rowStep(700, 500);
    narrowRow.surface->left = 680;
    narrowRow.surface->right = 720;  // 40 pt: the strip is the row itself
    MacUiHopStep wideRow = rowStep(700, 500);
    wideRow.surface->left = 0;
    wideRow.surface->right = 1400;
    // 2 pt wide, below the least strip width: the slice becomes 8 pt from the row's left edge and
    // so reaches 6 pt past its right end.
    MacUiHopStep tinyRow = rowStep(700, 500);
    tinyRow.surface->left = 700;
    tinyRow.surface->right = 702;
    // The width is capped at 3.4 bodies, 353.6 pt. Centred on x 150 the slice would start at
    // -26.8, so it is pushed right to the card's left edge at 100.
    MacUiHopStep wideCard = buttonStep(700, 500);
    wideCard.surface->left = 100;
    wideCard.surface->right = 1300;
    wideCard.surface->bottom = 900;  // 400 high: capped at 148
    wideCard.x = 150;                // near the left end: kept inside
    const Case cases[] = {
        {narrowRow, Rect(680, 500, 40, 20)},
        {wideRow, Rect(700 - 2 * b, 500, 4 * b, 20)},
        {tinyRow, Rect(700, 500, 8, 20)},
        {buttonStep(700, 500), Rect(660, 500, 80, 28)},
        {wideCard, Rect(100, 500, 3.4 * b, 148)},
    };
    for (const Case& c : cases) {
        const auto [slice, quartz] = w().uiSteppingFamily().stepSliceGeometry(c.step, *c.step.surface, nullptr);
        EXPECT_EQ(slice, c.slice) << c.slice.minX();
        EXPECT_EQ(quartz, slice) << "the visible frame starts at 0, 0";
    }
    // When the surface's own Quartz rectangle is passed, the slice's Quartz position is taken from
    // it, not from the visible frame. The strip starts at the row's left edge, so the origin stays
    // (2000, 3000).
    const Rect quartzOfSurface(2000, 3000, 300, 20);
    const auto [slice, quartz] =
        w().uiSteppingFamily().stepSliceGeometry(rowStep(700, 500), *rowStep(700, 500).surface, &quartzOfSurface);
    EXPECT_EQ(quartz, Rect(2000, 3000, slice.width(), slice.height()));
}

}  // namespace
}  // namespace nappaw::test
