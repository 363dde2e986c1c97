/*
 * Builds a world with the web play attached, and the plans, scans, clips and frames its tests
 * drive it with. Virtual time moves only through the shared loop, which also feeds the scanner and
 * the capturer. Call buildWeb before the other members that touch the world; planAt and scanOf are
 * static and need none.
 */
#include "WebPlayWorldFixture.hpp"

#include "stage/Diz77ClipStage.hpp"

namespace nappaw::test {

// The scanner and capturer are created even when they are not attached, so a test can still hand
// them over later.
void WebPlayWorldTest::buildWeb(bool attachDesktop) {
    build();
    scanner = std::make_unique<MacWebElementScanner>(loop, tree, windows, permission, 4242);
    capturer = std::make_unique<MacScreenSliceCapturer>(loop, slices, MacScreenSliceCapturer::Providers{});
    w().webPlayFamily().registerWebPlayFamily();
    if (attachDesktop) w().attachWebPlayDesktop(*scanner, *capturer, tree);
}

// The perch is the middle of the word's top edge: a word at (300, 400) covers 300 to 360 by 400 to
// 420 and puts the feet at (330, 400).
WebPlayPlan WebPlayWorldTest::planAt(WebPlayKind kind, WebPlayVariant variant, double x, double y, bool facingLeft) {
    WebPlayPlanFields fields;
    fields.kind = kind;
    fields.variant = variant;
    fields.targetRect = WebElementRect(x, y, x + 60, y + 20, WebElementKind::textLine);
    fields.perchFoot = {x + 30, y};
    fields.facingLeft = facingLeft;
    fields.stareSeconds = 1;
    fields.holdSeconds = 5;
    return WebPlayPlan(fields);
}

// Screen and playground rectangles are equal here, so the two coordinate systems coincide and the
// target maps to itself.
MacWebScanResult WebPlayWorldTest::scanOf(const WebPlayPlan& plan) {
    MacWebScanResult scan;
    scan.ownerPID = 77;
    scan.windowID = 7;
    scan.windowQuartzRect = Rect(0, 0, 1200, 800);
    scan.windowPlaygroundRect = Rect(0, 0, 1200, 800);
    scan.quartzByElement[plan.targetRect] = plan.targetRect.rect();
    return scan;
}

void WebPlayWorldTest::begin(const WebPlayPlan& plan) {
    w().webPlayFamily().beginWebPlaySession(plan, scanOf(plan), runtime().generation);
}

// Y grows downwards, so the centre lies 0.44 of the pet's size above its feet: at size 100 and a
// perch at y 400 it is y 356.
void WebPlayWorldTest::standOnPerch(const WebPlayPlan& plan) {
    w().setPetPos({plan.perchFoot.x, plan.perchFoot.y - 0.44 * w().petSize()});
}

// The ASSERTs return from this helper alone; the calling test goes on after a failure.
void WebPlayWorldTest::playAClip(const std::string& clipID, std::optional<SeamlessInterruptPriority> priority) {
    const auto step = w().webPlayFamily().makeWebPlayClipStep(clipID, true, 1);
    ASSERT_TRUE(step);
    if (priority) {
        ASSERT_TRUE(w().interruptWithClipPlan(Diz77ClipPlan::Kind::ambient, {*step}, {}, *priority));
    } else {
        ASSERT_TRUE(w().startClipPlan(Diz77ClipPlan::Kind::ambient, {*step}));
    }
    // A clip that plays but is not yet visible does not count as shown, hence both conditions.
    ASSERT_TRUE(runUntil(
        [&] {
            return w().clipStage().phase().value() == Diz77ClipStagePhase::playing &&
                   w().clipStage().isVideoVisible().value();
        },
        1));
}

// The clock moves before each step, so the first frame is drawn 1/60 s in. The small tolerance
// keeps rounding in the summed steps from adding an extra frame.
void WebPlayWorldTest::stepEffectsFor(double seconds) {
    const double end = loop.uptimeSeconds() + seconds;
    while (loop.uptimeSeconds() < end - 1e-9) {
        loop.advance(1.0 / 60);
        w().webPlayFamily().stepWebWordEffects(loop.uptimeSeconds());
    }
}

}  // namespace nappaw::test
