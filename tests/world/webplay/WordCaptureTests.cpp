// The word capture of the push and swat plays: the delay after the perform clip, the record
// it stores with or without the word's picture and colour, and the generation that drops
// the result of a play that ended meanwhile. The screen is a fake behind the real capturer.
#include "WebPlayPhasesFixture.hpp"
#include "webplay/WebPlaySessionGuard.hpp"

namespace nappaw::test {
namespace {

using K = WebPlayKind;
using V = WebPlayVariant;

// Each test begins a plan through performNow and then moves the clock across the capture delay,
// which counts from the moment the play performs and not from its start.
class WordCapture : public WebPlayPhasesTest {
protected:
    void SetUp() override {
        buildWebPlay();
        // One flat colour over the whole screen makes the cover colour predictable wherever the
        // word is read. The pixel names its channels in BGRA order.
        screen.screen = LayerImage::filled(1440, 900, BgraPixel{.b = 200, .g = 100, .r = 50, .a = 255});
    }
    // Starts the plan with a short stare and runs until it performs; returns that time.
    double performNow(WebPlayPlan plan, const MacWebScanResult& result) {
        // The plan is taken by value, so shortening the stare leaves the caller's copy as it was.
        plan.stareSeconds = 0.2;
        begin(plan, result);
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(advanceUntilPhase(Phase::holding, 2));
        return loop.uptimeSeconds();
    }
    double performNow(const WebPlayPlan& plan) { return performNow(plan, scan()); }
    // Call this before the play reaches its capture. Tests that leave it out expect no read of the
    // screen at all.
    void grantScreen() {
        capabilities->setScreenRecordingGranted(true);
    }
};

TEST_F(WordCapture, WithoutScreenRecordingAPushStoresAWordDropWithoutAPictureAfterItsDelay) {
    WebPlayPlan plan = planOf(K::push, V::pushGlanceFirst);
    plan.wordRestoreDelaySeconds = 2.5;
    const double performedAt = performNow(plan);
    // The two advances bracket the push delay of 0.88 s: nothing is stored at 0.87 s, and the
    // record is there at 0.89 s.
    loop.advance(0.87);
    EXPECT_FALSE(rt().activeWordDrop);
    loop.advance(0.02);
    ASSERT_TRUE(rt().activeWordDrop);
    const auto& drop = *rt().activeWordDrop;
    EXPECT_FALSE(drop.image);
    EXPECT_FALSE(drop.coverColor);
    EXPECT_EQ(drop.playgroundRect, Rect(470, 330, 60, 16));
    EXPECT_EQ(drop.directionX, 1);
    EXPECT_EQ(drop.bounceDropY, 96);  // no line below: the default distance
    EXPECT_EQ(drop.restoreDelay, 2.5);
    EXPECT_NEAR(drop.startAt, performedAt + 0.88, 0.011);
    // Without the permission the capturer's source is not even asked, unlike a read that is tried
    // and fails.
    EXPECT_TRUE(screen.requests.empty());
    EXPECT_FALSE(rt().activeWordSwat);
}

TEST_F(WordCapture, TheDropDistanceIsTheGapToTheLineBelowAtLeastThirtySixPoints) {
    // A gap of 12 points is raised to the minimum of 36, while 96 is above it and stays 96.
    for (const double gap : {12.0, 96.0}) {
        WebPlayPlan plan = planOf(K::push, V::pushGlanceFirst);
        plan.secondaryRect = WebElementRect(400, plan.targetRect.bottom + gap, 700, plan.targetRect.bottom + gap + 16,
                                            WebElementKind::textLine);
        performNow(plan);
        loop.advance(0.9);
        ASSERT_TRUE(rt().activeWordDrop);
        EXPECT_EQ(rt().activeWordDrop->bounceDropY, gap < 36 ? 36 : gap);
        // Ends this play so that the next gap begins a new one with its own record.
        w().webPlayFamily().endWebPlay(WebPlayInterruptReason::userWandOrCall, false);
        loop.advance(1);
    }
}

TEST_F(WordCapture, AGrantedCaptureReadsTheWordWhereTheScanSawItAndFindsItsCoverColour) {
    grantScreen();
    const WebPlayPlan plan = planOf(K::push, V::pushGlanceFirst);
    MacWebScanResult withQuartz = scan();
    // The screen rectangle is deliberately far from the word's playground rectangle at (470, 330),
    // so the checks below can tell where the word is read from where it is drawn.
    withQuartz.quartzByElement[plan.targetRect] = Rect(600, 200, 60, 16);
    performNow(plan, withQuartz);
    loop.advance(0.9);
    ASSERT_EQ(screen.requests.size(), 1u);
    EXPECT_TRUE(screen.requests[0].excludedWindows.empty());  // no panel number: all of ours
    EXPECT_EQ(screen.requests[0].region.x, 600);
    EXPECT_EQ(screen.requests[0].region.y, 200);
    EXPECT_EQ(screen.requests[0].region.width, 60);
    EXPECT_EQ(screen.requests[0].region.height, 16);
    ASSERT_TRUE(rt().activeWordDrop);
    const auto& drop = *rt().activeWordDrop;
    ASSERT_TRUE(drop.image);
    // The picture has the size of the requested region, 60 by 16, one pixel for each point.
    EXPECT_EQ(drop.image->width(), 60);
    EXPECT_EQ(drop.image->height(), 16);
    ASSERT_TRUE(drop.coverColor);
    // The same colour as the fill in SetUp, now in RGBA order: red 50, green 100, blue 200.
    EXPECT_EQ(*drop.coverColor, (WebRgbaColor{.red = 50, .green = 100, .blue = 200, .alpha = 255}));
    EXPECT_EQ(drop.playgroundRect, Rect(470, 330, 60, 16));  // drawn where the page shows it
}

TEST_F(WordCapture, WithoutTheScansRectangleTheWordIsReadAtItsPlaygroundPlaceOnTheScreen) {
    grantScreen();
    // With a window number known, the capture leaves out exactly that window; the test above has
    // none and sends an empty list.
    w().directPlayWindowNumberProvider = [] { return std::optional<std::uint32_t>(0x2a00007); };
    w().setScreenFrames(Rect(0, 30, 1440, 840), Rect(0, 0, 1440, 900));
    w().refreshScreenGeometry();
    // Puts the pet back at its usual place after the geometry has changed, before the play begins.
    w().setPetPos(kPetCentre);
    performNow(planOf(K::swat, V::swatSingle));
    // Just past the swat's delay of 0.55 s, which is shorter than the push's.
    loop.advance(0.6);
    ASSERT_EQ(screen.requests.size(), 1u);
    EXPECT_EQ(screen.requests[0].region.x, 470);
    // The playground's y of 330 plus the 30 points above the visible area gives 360; x has no
    // offset and stays 470.
    EXPECT_EQ(screen.requests[0].region.y, 360);  // the visible area starts 30 points down
    EXPECT_EQ(screen.requests[0].excludedWindows, std::vector<std::uint32_t>{0x2a00007});
    ASSERT_TRUE(rt().activeWordSwat);
    EXPECT_TRUE(rt().activeWordSwat->image);
}

TEST_F(WordCapture, ARefusedCaptureStoresTheRecordWithoutAPicture) {
    grantScreen();
    screen.screen = LayerImage();  // every read fails
    performNow(planOf(K::push, V::pushGlanceFirst));
    loop.advance(0.9);
    // One request shows that the read was tried, so the missing picture comes from the failed read
    // and not from a missing permission.
    EXPECT_EQ(screen.requests.size(), 1u);
    ASSERT_TRUE(rt().activeWordDrop);
    EXPECT_FALSE(rt().activeWordDrop->image);
    EXPECT_FALSE(rt().activeWordDrop->coverColor);
}

TEST_F(WordCapture, ASwatStoresItsDirectionAndCountAfterPointFiveFiveSeconds) {
    for (const bool left : {true, false}) {
        WebPlayPlan plan = planOf(K::swat, V::swatCombo);
        plan.facingLeft = left;
        plan.swatCount = 3;
        const double performedAt = performNow(plan);
        // Brackets the delay as the push test does: no record at 0.54 s, one at 0.56 s.
        loop.advance(0.54);
        EXPECT_FALSE(rt().activeWordSwat);
        loop.advance(0.02);
        ASSERT_TRUE(rt().activeWordSwat);
        // A pet facing left sends the word left, so the direction is -1; facing right gives 1.
        EXPECT_EQ(rt().activeWordSwat->directionX, left ? -1 : 1);
        EXPECT_EQ(rt().activeWordSwat->swatCount, 3);
        EXPECT_NEAR(rt().activeWordSwat->startAt, performedAt + 0.55, 0.011);
        EXPECT_FALSE(rt().activeWordDrop);
        // The second round expects no swat record before its own delay is over, so the first
        // round's record must be gone by then.
        w().webPlayFamily().endWebPlay(WebPlayInterruptReason::userWandOrCall, false);
        loop.advance(1);
    }
}

TEST_F(WordCapture, APlayEndedDuringTheWaitStoresNothingAndReadsNothing) {
    grantScreen();
    performNow(planOf(K::push, V::pushGlanceFirst));
    // Still inside the 0.88 s wait, so the play ends before its read is due. The full second that
    // follows runs well past that moment and would reveal a late read or record.
    loop.advance(0.5);
    w().webPlayFamily().endWebPlay(WebPlayInterruptReason::userWandOrCall, false);
    loop.advance(1);
    EXPECT_FALSE(rt().activeWordDrop);
    EXPECT_TRUE(screen.requests.empty());
}

TEST_F(WordCapture, ANewerPlayNeverReceivesTheFirstPlaysPicture) {
    grantScreen();
    // Holding the reply keeps the read unfinished while one play ends and another begins, which is
    // the order of events this test needs.
    screen.holdReplies = true;
    performNow(planOf(K::push, V::pushGlanceFirst));
    loop.advance(0.9);
    ASSERT_EQ(screen.heldCount(), 1u);  // the first play's read is in flight
    w().webPlayFamily().endWebPlay(WebPlayInterruptReason::userWandOrCall, false);
    // A watch play moves no word, so a drop found below could come only from the first play's late
    // reply.
    WebPlayPlan second = planOf(K::watch, V::watchTrackAndSquint);
    begin(second);
    screen.releaseHeld();
    // Gives the released reply time to arrive. The second play must still be in its stare,
    // undisturbed by it.
    loop.advance(0.1);
    EXPECT_FALSE(rt().activeWordDrop);
    EXPECT_EQ(rt().phase, Phase::staring);
}

}  // namespace
}  // namespace nappaw::test
