// The rules a running web play is held to: cancel plans per reason, the target and window
// checks, the cleared selection and the posture a play ends in.
#include <gtest/gtest.h>

#include <optional>

#include "webplay/core/Printers.hpp"
#include "webplay/WebPlaySessionGuard.hpp"
#include "webplay/core/NonFinite.hpp"

namespace nappaw {
namespace {

using webplay_core_test::kInf;
using webplay_core_test::kNaN;
using Reason = WebPlayInterruptReason;
using Priority = SeamlessInterruptPriority;

TEST(WebPlayInterruptReason, PrioritiesFollowTheTable) {
    EXPECT_EQ(interruptPriority(Reason::scruffOrDrop), Priority::physical);
    EXPECT_EQ(interruptPriority(Reason::userWandOrCall), Priority::user);
    // Two separate reasons share this priority, so the priority alone does not tell which of them
    // stopped a play.
    EXPECT_EQ(interruptPriority(Reason::targetGoneOrScrolled), Priority::system);
    EXPECT_EQ(interruptPriority(Reason::fullscreenOrMeeting), Priority::system);
    EXPECT_EQ(interruptPriority(Reason::selectionCleared), Priority::user);
    EXPECT_EQ(caseName(Reason::targetGoneOrScrolled), "targetGoneOrScrolled");
}

TEST(WebPlayCancelPlan, FlagsFollowTheReasonAndWhatIsRunning) {
    struct Case {
        Reason reason;
        bool active;
        bool clip;
        WebPlayCancelPlan plan;
    };
    // Read down the columns: the first flag repeats whether a play is active, the second is set in
    // all rows, the third goes only with scruffOrDrop, the fourth needs a running clip and a
    // reason other than scruffOrDrop, and the fifth goes only with selectionCleared. The two
    // scruffOrDrop rows differ in the clip input alone and expect the same plan.
    const Case cases[] = {
        {Reason::scruffOrDrop, true, true, {true, true, true, false, false, Priority::physical}},
        {Reason::scruffOrDrop, true, false, {true, true, true, false, false, Priority::physical}},
        {Reason::selectionCleared, true, false, {true, true, false, false, true, Priority::user}},
        {Reason::selectionCleared, true, true, {true, true, false, true, true, Priority::user}},
        {Reason::userWandOrCall, true, true, {true, true, false, true, false, Priority::user}},
        {Reason::targetGoneOrScrolled, true, true, {true, true, false, true, false, Priority::system}},
        {Reason::fullscreenOrMeeting, true, false, {true, true, false, false, false, Priority::system}},
    };
    for (const Case& c : cases) {
        // The loop reuses one expectation for all rows, so the trace is what names the failing
        // reason.
        SCOPED_TRACE(caseName(c.reason));
        EXPECT_EQ(WebPlayLifecyclePolicy::cancelPlan(c.reason, c.active, c.clip), c.plan);
    }
    // With no play running only the overlay is cleared, whatever the clip stage does.
    for (Reason reason : kAllWebPlayInterruptReasons) {
        // Both clip values are tried because the fourth flag follows the clip while a play is
        // active; here it has to stay false either way. The priority is still filled in from the
        // reason.
        for (bool clip : {false, true}) {
            EXPECT_EQ(WebPlayLifecyclePolicy::cancelPlan(reason, false, clip),
                      (WebPlayCancelPlan{false, true, false, false, false, interruptPriority(reason)}));
        }
    }
}

// A window at (100, 50), 800 by 600, and a target inside it.
constexpr WebGeoPoint kWindowOrigin{100, 50};
// Spans x from 100 to 900 and y from 50 to 650, in the same coordinates as the element rectangles;
// the edge cases further down are worked out from these bounds.
const Rect kWindow{100, 50, 800, 600};
const WebElementRect kTarget(300, 200, 500, 260, WebElementKind::video);

// Holds the planned target and the planned window origin fixed, so a test changes only what is
// found now. A window whose origin differs from (100, 50) therefore counts as moved, and an empty
// current target means that the element was not found.
bool valid(WebPlayKind kind, std::optional<WebElementRect> current, std::optional<Rect> window,
           double petSize = 104) {
    return WebPlaySessionGuard::isTargetStillValid(kind, kTarget, current, kWindowOrigin, window, petSize);
}

// Shifts all four edges by the same amount and keeps the kind, so the size is unchanged and only
// the drift limit comes into play.
WebElementRect moved(const WebElementRect& r, double dx, double dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy, r.kind};
}

TEST(WebPlaySessionGuard, TheWindowMustBeThereBigEnoughAndNearlyInPlace) {
    EXPECT_TRUE(valid(WebPlayKind::watch, kTarget, kWindow));
    // The target is found exactly where it was planned, so the missing window alone ends the play.
    EXPECT_FALSE(valid(WebPlayKind::watch, kTarget, std::nullopt));
    // 124.8 needed with a pet of 104.
    EXPECT_FALSE(valid(WebPlayKind::startle, kTarget, Rect{100, 50, 800, 124}));
    // 124.8 is 1.2 times the pet size of 104, and a window of exactly that height still passes.
    EXPECT_TRUE(valid(WebPlayKind::startle, kTarget, Rect{100, 50, 800, 124.8}));
    // The width is held to the same minimum as the height: 124 falls short of 124.8.
    EXPECT_FALSE(valid(WebPlayKind::startle, kTarget, Rect{100, 50, 124, 600}));
    // A NaN makes ordinary comparisons false, so a check written as "too small" would let it
    // through; the result must be a refusal.
    EXPECT_FALSE(valid(WebPlayKind::startle, kTarget, Rect{100, 50, kNaN, 600}));
    EXPECT_FALSE(valid(WebPlayKind::startle, kTarget, Rect{kInf, 50, 800, 600}));
    // Moves up to 67.6 are fine.
    EXPECT_TRUE(valid(WebPlayKind::startle, std::nullopt, Rect{160, 50, 800, 600}));
    // The move counts in both directions: from 50 to -10 is 60 pt up, under the 67.6 (0.65 times
    // 104).
    EXPECT_TRUE(valid(WebPlayKind::startle, std::nullopt, Rect{100, -10, 800, 600}));
    EXPECT_FALSE(valid(WebPlayKind::startle, std::nullopt, Rect{170, 50, 800, 600}));
    EXPECT_FALSE(valid(WebPlayKind::startle, std::nullopt, Rect{100, 120, 800, 600}));
}

TEST(WebPlaySessionGuard, SmallPetsUseTheLimitsOfForty) {
    // 48 pt size, 48 pt move, 28 pt edge drift.
    EXPECT_FALSE(valid(WebPlayKind::blankwait, std::nullopt, Rect{100, 50, 47.9, 600}, 30));
    // Both sides sit exactly on the 48 pt minimum, which is inclusive.
    EXPECT_TRUE(valid(WebPlayKind::blankwait, std::nullopt, Rect{100, 50, 48, 48}, 30));
    // 148 - 100 is a move of exactly 48 and passes; one point more does not. Scaling by 0.65 would
    // allow a pet of 30 only 19.5 pt, so a floor is what applies here.
    EXPECT_TRUE(valid(WebPlayKind::blankwait, std::nullopt, Rect{148, 50, 800, 600}, 30));
    EXPECT_FALSE(valid(WebPlayKind::blankwait, std::nullopt, Rect{149, 50, 800, 600}, 30));
    EXPECT_TRUE(valid(WebPlayKind::watch, moved(kTarget, 0, 28), kWindow, 30));
    EXPECT_FALSE(valid(WebPlayKind::watch, moved(kTarget, 0, 29), kWindow, 30));
    // A NaN pet size gets the same 28 pt drift limit as the pet of 30 instead of refusing or
    // accepting everything.
    EXPECT_TRUE(valid(WebPlayKind::watch, moved(kTarget, 0, 28), kWindow, kNaN));
    EXPECT_FALSE(valid(WebPlayKind::watch, moved(kTarget, 0, 29), kWindow, kNaN));
}

TEST(WebPlaySessionGuard, AnElementPlayNeedsItsTargetNearThePlannedOne) {
    // Drift limit with a pet of 104: 36.4.
    EXPECT_TRUE(valid(WebPlayKind::watch, moved(kTarget, 0, -30), kWindow));
    // The top and bottom edges are each 40 pt off, past 36.4, which is 0.35 times 104.
    EXPECT_FALSE(valid(WebPlayKind::watch, moved(kTarget, 0, -40), kWindow));
    // Only the right edge moves, by 40 pt. The centre shifts by just 20, so a check on centres
    // would accept this; the edges have to be compared one by one.
    EXPECT_FALSE(valid(WebPlayKind::watch,
                       WebElementRect(kTarget.left, kTarget.top, kTarget.right + 40, kTarget.bottom,
                                      WebElementKind::video),
                       kWindow));
    EXPECT_FALSE(valid(WebPlayKind::watch, std::nullopt, kWindow));
    // An empty rectangle, with left equal to right, is no target even though its left, top and
    // bottom match the plan.
    EXPECT_FALSE(valid(WebPlayKind::watch, WebElementRect(300, 200, 300, 260, WebElementKind::video), kWindow));
    EXPECT_FALSE(valid(WebPlayKind::watch, WebElementRect(kNaN, 200, 500, 260, WebElementKind::video), kWindow));
}

TEST(WebPlaySessionGuard, TheTargetMustStillShowInsideTheWindow) {
    // The planned target hangs over the window's left edge; what shows inside decides.
    const WebElementRect edge(80, 200, 110, 260, WebElementKind::link);
    // Plan and current rectangle differ by at most 1 pt in these cases, far below the drift limit,
    // so the visible part alone decides the result.
    const auto check = [&](const WebElementRect& current) {
        return WebPlaySessionGuard::isTargetStillValid(WebPlayKind::linktease, edge, current, kWindowOrigin,
                                                        kWindow, 104);
    };
    EXPECT_TRUE(check(edge));  // 10 pt inside
    // Still 29 pt wide as a whole, but only x from 100 to 109 lies in the window. The minimum is
    // thus measured on the clipped part.
    EXPECT_FALSE(check(WebElementRect(80, 200, 109, 260, WebElementKind::link)));  // 9 pt inside
    // 6 pt high inside the bottom edge keeps it; 5 does not.
    const WebElementRect low(300, 644, 500, 680, WebElementKind::link);
    const auto checkLow = [&](const WebElementRect& current) {
        return WebPlaySessionGuard::isTargetStillValid(WebPlayKind::linktease, low, current, kWindowOrigin,
                                                        kWindow, 104);
    };
    // The window ends at y 650, so 650 - 644 leaves 6 pt of height showing.
    EXPECT_TRUE(checkLow(low));
    EXPECT_FALSE(checkLow(WebElementRect(300, 645, 500, 680, WebElementKind::link)));
}

TEST(WebPlaySessionGuard, StartleAndBlankWaitNeedOnlyTheWindow) {
    for (WebPlayKind kind : kAllWebPlayKinds) {
        // Running over all kinds means that a newly added kind is expected to need a target until
        // it is listed here.
        const bool free = kind == WebPlayKind::startle || kind == WebPlayKind::blankwait;
        EXPECT_EQ(valid(kind, std::nullopt, kWindow), free) << caseName(kind);
    }
}

TEST(WebPlaySessionGuard, OnlyAnAimedPounceReportsItsSelectionCleared) {
    const WebElementRect selection(10, 10, 60, 30, WebElementKind::textLine);
    using WebPlaySessionGuard::isSelectionCleared;
    // The one combination that reports a cleared selection. Each line after it changes the inputs
    // so that one of the conditions no longer holds: a selection is present, the flag is false,
    // the pounce misses, or the play is no pounce.
    EXPECT_TRUE(isSelectionCleared(WebPlayKind::pounce, WebPlayVariant::pounceHitLoaf, true, std::nullopt));
    EXPECT_FALSE(isSelectionCleared(WebPlayKind::pounce, WebPlayVariant::pounceHitLoaf, true, selection));
    EXPECT_FALSE(isSelectionCleared(WebPlayKind::pounce, WebPlayVariant::pounceHitLoaf, false, std::nullopt));
    EXPECT_FALSE(isSelectionCleared(WebPlayKind::pounce, WebPlayVariant::pounceMissGroom, true, std::nullopt));
    EXPECT_FALSE(isSelectionCleared(WebPlayKind::swat, WebPlayVariant::swatSingle, true, std::nullopt));
}

TEST(WebPlayLifecyclePolicy, EndPostureIsLoafCurlOrSit) {
    for (WebPlayVariant variant : kAllWebPlayVariants) {
        // Sit is the expected result unless the switch says otherwise, so a new variant that ends
        // in another posture fails here until it gets a case.
        PetBasePosture expected = PetBasePosture::sit;
        switch (variant) {
            case WebPlayVariant::imageNapCozy:
            case WebPlayVariant::imageNapPeekEdge:
            case WebPlayVariant::pounceHitLoaf:
            case WebPlayVariant::gapNapLoafBreathe:
            case WebPlayVariant::inputWatchPeek: expected = PetBasePosture::loaf; break;
            case WebPlayVariant::gapNapCurl: expected = PetBasePosture::curl; break;
            default: break;
        }
        EXPECT_EQ(WebPlayLifecyclePolicy::endPosture(variant), expected) << rawValue(variant);
    }
}

}  // namespace
}  // namespace nappaw
