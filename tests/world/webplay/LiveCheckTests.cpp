// The live checks of a running web play: each rule of the decision with its limits, the
// generation and cancellation guards, and the probe itself through the real scanner over a
// fake accessibility tree and window list.
#include <cctype>
#include <limits>
#include <ostream>
#include <string>

#include "WebPlayPhasesFixture.hpp"
#include "webplay/WebPlaySessionGuard.hpp"
#include "world/webplay/WebPlayProbeContext.hpp"

namespace nappaw::test {
namespace {

using K = WebPlayKind;
using V = WebPlayVariant;
using R = WebPlayInterruptReason;
using EK = WebElementKind;

// The scanned window: (100, 80) to (1000, 680) of the playground.
const WebElementRect kWindow(100, 80, 1000, 680, EK::paragraphGap);
// The plan's target.
const WebElementRect kTarget(470, 330, 530, 346, EK::textLine);

// Shifts all four edges and keeps the size and kind, so a case built with it can only trip a rule
// about movement, not one about size.
WebElementRect moved(const WebElementRect& r, double dx, double dy) {
    return WebElementRect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy, r.kind);
}

// One row of the decision table. An empty expected means the play goes on, any other value is the
// reason that must end it. The row's planTarget replaces the plan's own target where the probe
// looks at a different rectangle, so that no drift creeps in.
struct CheckCase {
    const char* name;
    K kind;
    V variant;
    MacWebPlayRuntime::Phase phase;
    bool withElement;
    MacWebTargetProbeResult probe;
    std::optional<R> expected;
    double petSize = 104;
    std::optional<WebElementRect> planTarget = std::nullopt;  // none: kTarget
};

// The window, target and selection are each empty when the probe did not find them; the rows write
// that as {}. The selection comes third, so a lone {} after the target means no selection, not an
// insecure field.
MacWebTargetProbeResult probeOf(std::optional<WebElementRect> window, std::optional<WebElementRect> target,
                                std::optional<WebElementRect> selection = std::nullopt, bool secure = false) {
    return {window, target, selection, secure};
}

using Ph = MacWebPlayRuntime::Phase;

// GoogleTest finds this by argument lookup and shows the row's name in a failure instead of its
// raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// Limits come in pairs, the last value that passes and the first that fails, and they depend on
// the pet's size. At 104 the window may move 67 but not 68, and the target may drift 36 but not
// 37. At 30 the figures are 48 and 49, then 28 and 29. The two rows of a pair often use different
// axes or signs, so both directions are covered. The rows use kWindow and kTarget, which must stay
// defined above. The secure row must stay second, because the guard test picks it by index.
const CheckCase kCases[] = {
    {"unchanged", K::watch, V::watchTrackAndSquint, Ph::staring, true, probeOf(kWindow, kTarget), std::nullopt},
    {"secure field", K::watch, V::watchTrackAndSquint, Ph::holding, true, probeOf(kWindow, kTarget, {}, true),
     R::fullscreenOrMeeting},
    {"window gone", K::watch, V::watchTrackAndSquint, Ph::staring, true, probeOf({}, kTarget),
     R::targetGoneOrScrolled},
    {"window not finite", K::watch, V::watchTrackAndSquint, Ph::staring, true,
     probeOf(WebElementRect(100, 80, std::numeric_limits<double>::infinity(), 680, EK::paragraphGap), kTarget),
     R::targetGoneOrScrolled},
    {"window 124 wide", K::watch, V::watchTrackAndSquint, Ph::staring, true,
     probeOf(WebElementRect(100, 80, 224, 680, EK::paragraphGap), WebElementRect(150, 330, 210, 346, EK::textLine)),
     R::targetGoneOrScrolled, 104, WebElementRect(150, 330, 210, 346, EK::textLine)},
    {"window 125 wide", K::watch, V::watchTrackAndSquint, Ph::staring, true,
     probeOf(WebElementRect(100, 80, 225, 680, EK::paragraphGap), WebElementRect(150, 330, 210, 346, EK::textLine)),
     std::nullopt, 104, WebElementRect(150, 330, 210, 346, EK::textLine)},
    {"window moved 67", K::startle, V::startleRecoil, Ph::holding, true, probeOf(moved(kWindow, 0, 67), {}),
     std::nullopt},
    {"window moved 68", K::startle, V::startleRecoil, Ph::holding, true, probeOf(moved(kWindow, -68, 0), {}),
     R::targetGoneOrScrolled},
    {"target drifted 36", K::watch, V::watchTrackAndSquint, Ph::holding, true,
     probeOf(kWindow, moved(kTarget, 0, -36)), std::nullopt},
    {"target drifted 37", K::watch, V::watchTrackAndSquint, Ph::holding, true,
     probeOf(kWindow, moved(kTarget, 37, 0)), R::targetGoneOrScrolled},
    {"target gone", K::push, V::pushGlanceFirst, Ph::holding, true, probeOf(kWindow, {}), R::targetGoneOrScrolled},
    {"startle without target", K::startle, V::startleGlanceBack, Ph::holding, true, probeOf(kWindow, {}),
     std::nullopt},
    {"blankwait without target", K::blankwait, V::blankWaitAlert, Ph::staring, true, probeOf(kWindow, {}),
     std::nullopt},
    {"no element: the plan's rectangle", K::watch, V::watchTrackAndSquint, Ph::holding, false, probeOf(kWindow, {}),
     std::nullopt},
    {"no element, window moved", K::watch, V::watchTrackAndSquint, Ph::holding, false,
     probeOf(moved(kWindow, 100, 0), {}), R::targetGoneOrScrolled},
    {"target 9 inside the window", K::watch, V::watchTrackAndSquint, Ph::holding, true,
     probeOf(kWindow, WebElementRect(991, 330, 1030, 346, EK::textLine)), R::targetGoneOrScrolled, 104,
     WebElementRect(991, 330, 1030, 346, EK::textLine)},
    {"target 10 inside the window", K::watch, V::watchTrackAndSquint, Ph::holding, true,
     probeOf(kWindow, WebElementRect(990, 330, 1030, 346, EK::textLine)), std::nullopt, 104,
     WebElementRect(990, 330, 1030, 346, EK::textLine)},
    {"selection cleared while staring", K::pounce, V::pounceHitLoaf, Ph::staring, true,
     probeOf(kWindow, kTarget, {}), R::selectionCleared},
    {"selection cleared while holding", K::pounce, V::pounceHitLoaf, Ph::holding, false, probeOf(kWindow, {}, {}),
     R::selectionCleared},
    {"selection cleared on the way", K::pounce, V::pounceHitLoaf, Ph::approaching, true,
     probeOf(kWindow, kTarget, {}), R::targetGoneOrScrolled},
    {"selection cleared under a miss", K::pounce, V::pounceMissGroom, Ph::staring, true,
     probeOf(kWindow, kTarget, {}), R::targetGoneOrScrolled},
    {"selection still there", K::pounce, V::pounceHitLoaf, Ph::staring, true, probeOf(kWindow, {}, kTarget),
     std::nullopt},
    {"small pet: window 47 high", K::startle, V::startleRecoil, Ph::holding, true,
     probeOf(WebElementRect(100, 80, 1000, 127, EK::paragraphGap), {}), R::targetGoneOrScrolled, 30},
    {"small pet: window 48 high", K::startle, V::startleRecoil, Ph::holding, true,
     probeOf(WebElementRect(100, 80, 1000, 128, EK::paragraphGap), {}), std::nullopt, 30},
    {"small pet: moved 48", K::startle, V::startleRecoil, Ph::holding, true, probeOf(moved(kWindow, 48, 0), {}),
     std::nullopt, 30},
    {"small pet: moved 49", K::startle, V::startleRecoil, Ph::holding, true, probeOf(moved(kWindow, 0, 49), {}),
     R::targetGoneOrScrolled, 30},
    {"small pet: drift 28", K::watch, V::watchTrackAndSquint, Ph::holding, true,
     probeOf(kWindow, moved(kTarget, 28, 0)), std::nullopt, 30},
    {"small pet: drift 29", K::watch, V::watchTrackAndSquint, Ph::holding, true,
     probeOf(kWindow, moved(kTarget, 0, 29)), R::targetGoneOrScrolled, 30},
};

class LiveChecks : public WebPlayPhasesTest, public ::testing::WithParamInterface<CheckCase> {
protected:
    void SetUp() override { buildWebPlay(); }

    // Starts the case's play and puts it into the case's phase; the probe's context as the
    // phase tick captures it.
    WebPlayProbeContext startPlay(const CheckCase& c) {
        // The case is passed in rather than read through GetParam, so that tests without a
        // parameter can use this helper too.
        WebPlayPlan plan = planOf(c.kind, c.variant);
        if (c.planTarget) plan.targetRect = *c.planTarget;
        begin(plan);
        // Set after begin, which moves the play into a phase of its own; the other way round the
        // case's phase would be overwritten.
        rt().phase = c.phase;
        WebPlayProbeContext context;
        // Taken after begin as well. A context with any other generation counts as belonging to an
        // older play and decides nothing.
        context.generation = rt().generation;
        context.ownerPID = 777;
        context.windowID = 31;
        // Having an element is what makes a missing target count. With one, a watch or push whose
        // target is not found ends; without one, the plan's rectangle stands in and the play goes
        // on as long as the window is in place.
        if (c.withElement) context.targetElement = AccessibleElement{99};
        context.checkSelection = c.kind == K::pounce;
        context.space = w().quartzSpace();
        context.plan = plan;
        // Window movement is measured from this corner. The window shifted by 67 has its top at
        // 147 against 80 here, which a pet of 104 still accepts.
        context.windowOrigin = {kWindow.left, kWindow.top};
        context.petSize = c.petSize;
        return context;
    }
};

TEST_P(LiveChecks, TheFirstRuleThatFiresEndsThePlay) {
    const CheckCase& c = GetParam();
    const WebPlayProbeContext context = startPlay(c);
    // Read before the decision, because ending a play raises the generation and the checks below
    // compare with the old value.
    const auto generation = rt().generation;
    const auto reason = w().webPlayFamily().evaluateWebPlayProbe(c.probe, context, false);
    EXPECT_EQ(reason, c.expected) << c.name;
    // A reason returned is not enough: the same call must already have ended the play, which shows
    // as the idle phase and a higher generation. When no rule fires, neither may change.
    if (c.expected) {
        EXPECT_EQ(rt().phase, Phase::idle) << c.name;
        EXPECT_GT(rt().generation, generation) << c.name;
    } else {
        EXPECT_EQ(rt().phase, c.phase) << c.name;
        EXPECT_EQ(rt().generation, generation) << c.name;
    }
}

// The generator turns each row's name into a legal GoogleTest name, so "window moved 67" becomes
// window_moved_67. Names must still differ after that, so two rows that differ only in punctuation
// would clash.
INSTANTIATE_TEST_SUITE_P(PhaseRunner, LiveChecks, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CheckCase>& info) {
                             std::string name;
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char can hold.
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Gives plain TEST_F tests the startPlay helper. They have no parameter, so GetParam must not be
// called in them.
class LiveCheckGuards : public LiveChecks {};

// The probe used here reports a secure field, which ends a play in the table above. An empty
// answer can therefore only come from the guard under test, and each step leaves just one guard in
// force.
TEST_F(LiveCheckGuards, AStaleCancelledOrIdleProbeDecidesNothing) {
    const CheckCase secure = kCases[1];
    WebPlayProbeContext context = startPlay(secure);
    EXPECT_FALSE(w().webPlayFamily().evaluateWebPlayProbe(secure.probe, context, true));  // cancelled
    context.generation -= 1;
    EXPECT_FALSE(w().webPlayFamily().evaluateWebPlayProbe(secure.probe, context, false));  // an older play's
    // Puts the generation back to the current one, so that the idle phase is the only reason left
    // to ignore the probe.
    context.generation += 1;
    rt().phase = Phase::idle;
    EXPECT_FALSE(w().webPlayFamily().evaluateWebPlayProbe(secure.probe, context, false));
    // An unchanged generation shows that none of the three calls ended the play behind an empty
    // answer.
    EXPECT_EQ(rt().generation, context.generation);
}

// MARK: - Through the scanner

class LiveProbe : public WebPlayPhasesTest {
protected:
    // The tree mirrors the constants above: a window at (100, 80) sized 900 by 600 ends at (1000,
    // 680), and the word at (470, 330) sized 60 by 16 ends at (530, 346), just where the plan's
    // target lies.
    void SetUp() override {
        buildWebPlay();
        app = tree.addApplication(777);
        frame = tree.add(app, AccessibleRole::window, Rect(100, 80, 900, 600));
        field = tree.add(frame, AccessibleRole::secureTextField, Rect(300, 500, 200, 24));
        word = tree.add(frame, AccessibleRole::staticText, Rect(470, 330, 60, 16));
    }
    // A watch play aimed at `word`.
    void beginWatch() {
        MacWebScanResult result = scan();
        const WebPlayPlan plan = planOf(WebPlayKind::watch, WebPlayVariant::watchTrackAndSquint);
        // The play finds its element by the target's rectangle in the scan result, so this entry
        // is what ties the plan to the word in the tree.
        result.axElementByRect[plan.targetRect] = word;
        begin(plan, result);
        ASSERT_EQ(rt().activeTargetElement, word);
    }
    AccessibleElement app, frame, field, word;
};

TEST_F(LiveProbe, APasswordFieldTakingTheFocusEndsThePlayAtTheNextTick) {
    beginWatch();
    // Ticks come every 0.65 s, so 0.66 s holds exactly one, and it falls before the stare is over.
    loop.advance(0.66);  // a tick: the probe finds nothing wrong
    EXPECT_EQ(rt().phase, Phase::staring);
    EXPECT_FALSE(rt().probeTask.active());
    tree.focus(field);
    loop.advance(0.65);
    EXPECT_EQ(rt().phase, Phase::idle);
}

TEST_F(LiveProbe, AWindowMovedAwayEndsThePlayAndOneProbeRunsAtATime) {
    beginWatch();
    // With manual dispatch the tree's work waits until runPending, which keeps a probe in flight
    // for as long as the test needs.
    tree.dispatch = FakeAccessibilityTree::Dispatch::manual;
    w().webPlayFamily().startWebPlayProbe(loop.uptimeSeconds());
    EXPECT_TRUE(rt().probeTask.active());
    const auto submitted = tree.submitted();
    w().webPlayFamily().tickWebPlaySession(loop.uptimeSeconds());  // a probe is in flight: no second one
    EXPECT_EQ(tree.submitted(), submitted);
    // Moved 200 to the right while the first probe is still pending. That probe must not notice,
    // and the one started afterwards must.
    windows.stack[0].bounds = Rect(300, 80, 900, 600);
    // The tree does the queued work first, then the loop brings the answer back to the play. Both
    // steps are needed before the phase can be judged.
    tree.runPending();
    loop.runPending();
    EXPECT_EQ(rt().phase, Phase::staring);  // the first probe saw the window in place
    EXPECT_FALSE(rt().probeTask.active());
    w().webPlayFamily().startWebPlayProbe(loop.uptimeSeconds());
    tree.runPending();
    loop.runPending();
    EXPECT_EQ(rt().phase, Phase::idle);
}

// A push's word is made up at the end of a line: the probe re-reads the line, which must be
// measured against where the line was, not against the word.
TEST_F(LiveProbe, AWordMadeUpInsideALineIsJudgedByHowFarItsLineMoved) {
    // The line runs from 130 to 530 and so contains the word at 470 to 530. Measured against the
    // word, its left edge would seem 340 away and the first tick would end the play.
    const AccessibleElement line = tree.add(frame, AccessibleRole::staticText, Rect(130, 330, 400, 16));
    MacWebScanResult result = scan();
    const WebPlayPlan plan = planOf(WebPlayKind::push, WebPlayVariant::pushGlanceFirst);  // the word (470, 330)-(530, 346)
    result.axElementByRect[WebElementRect(130, 330, 530, 346, WebElementKind::textLine)] = line;
    begin(plan, result);
    ASSERT_EQ(rt().activeTargetElement, line);
    loop.advance(0.66);  // a tick: the line is where it was
    EXPECT_NE(rt().phase, Phase::idle);
    // From 330 up to 290 is 40, more than the 36 a pet of 104 tolerates.
    tree.node(line).extents = Rect(130, 290, 400, 16);  // the page scrolled by 40 points
    // This brings the total to 1.96 s, past the ticks at 1.30 and 1.95.
    loop.advance(1.3);  // the tick that performs probes nothing; the next one does
    EXPECT_EQ(rt().phase, Phase::idle);
}

TEST_F(LiveProbe, AProbeOfAnEndedPlayIsDropped) {
    beginWatch();
    tree.dispatch = FakeAccessibilityTree::Dispatch::manual;
    w().webPlayFamily().startWebPlayProbe(loop.uptimeSeconds());
    // Focused before the queued work runs, so the old probe has a reason to end a play. Without
    // that, the test would pass even if the answer were not dropped.
    tree.focus(field);
    w().webPlayFamily().endWebPlay(WebPlayInterruptReason::userWandOrCall, false);
    WebPlayPlan next = planOf(WebPlayKind::startle, WebPlayVariant::startleRecoil);
    begin(next);
    // Taken once the new play has begun. The old probe carries the ended play's generation, so its
    // answer must leave this number alone.
    const auto generation = rt().generation;
    tree.runPending();
    loop.runPending();
    EXPECT_EQ(rt().generation, generation);  // the old answer ended nothing
}

}  // namespace
}  // namespace nappaw::test
