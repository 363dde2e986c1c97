// The fish pill's tip: hover and click open it, the pointer's trip between pill and card keeps
// it open, leaving both closes it; the hover growth, and none with reduce motion.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "menubar/popover/TrayFishTip.hpp"
#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw {
namespace {

// One pointer event: 'P'/'p' enters/leaves the pill, 'C'/'c' the card, 'k' clicks the pill,
// then the seconds to wait after it.
struct TipStep {
    char event;
    double waitSeconds;
};

struct TipCase {
    const char* name;
    std::vector<TipStep> steps;
    bool shownAtEnd;
    // Lets gtest print a case by its name instead of its raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const TipCase& c) { return out << c.name; }
};

class TrayFishTipTable : public ::testing::TestWithParam<TipCase> {};

TEST_P(TrayFishTipTable, OpensAndClosesAsThePointerGoes) {
    ManualRunLoop loop;
    FakeReduceMotionSetting reduce;
    TrayFishTip tip(loop, reduce);
    // The event comes first and its wait after it, so shown() is read once the last wait is over.
    for (const TipStep& step : GetParam().steps) {
        switch (step.event) {
            case 'P': tip.pillHoverChanged(true); break;
            case 'p': tip.pillHoverChanged(false); break;
            case 'C': tip.cardHoverChanged(true); break;
            case 'c': tip.cardHoverChanged(false); break;
            case 'k': tip.pillClicked(); break;
            default: FAIL() << "unknown event " << step.event;
        }
        loop.advance(step.waitSeconds);
    }
    EXPECT_EQ(tip.shown().value(), GetParam().shownAtEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Pointer, TrayFishTipTable,
    ::testing::Values(
        TipCase{"RestingOnThePillOpensIt", {{'P', 0.15}}, true},
        TipCase{"NotBeforeTheDelay", {{'P', 0.13}}, false},
        TipCase{"PassingOverDoesNotOpen", {{'P', 0.1}, {'p', 1}}, false},
        TipCase{"LeavingThePillClosesAfterTheGrace", {{'P', 0.2}, {'p', 0.23}}, false},
        TipCase{"StillOpenWithinTheGrace", {{'P', 0.2}, {'p', 0.21}}, true},
        TipCase{"IntoTheCardKeepsItOpen", {{'P', 0.2}, {'p', 0.1}, {'C', 2}}, true},
        TipCase{"OutOfTheCardClosesAfterItsGrace", {{'P', 0.2}, {'p', 0.1}, {'C', 1}, {'c', 0.19}}, false},
        TipCase{"BackFromTheCardToThePill", {{'P', 0.2}, {'p', 0.1}, {'C', 1}, {'c', 0.1}, {'P', 2}}, true},
        TipCase{"LeavingTheCardOntoThePillKeepsIt", {{'P', 0.2}, {'C', 0.1}, {'c', 1}}, true},
        TipCase{"AClickOpensAtOnce", {{'k', 0}}, true},
        TipCase{"ASecondClickCloses", {{'P', 0.2}, {'k', 1}}, false},
        TipCase{"AClickedTipClosesWhenThePointerLeaves", {{'P', 0}, {'k', 0}, {'p', 0.23}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrayFishTip, ThePillGrowsWhileHoveredAndShrinksBack) {
    ManualRunLoop loop;
    FakeReduceMotionSetting reduce;
    TrayFishTip tip(loop, reduce);
    EXPECT_EQ(tip.pillScaleAt(loop.uptimeSeconds()), 1);
    const auto before = tip.revision().value();
    tip.pillHoverChanged(true);
    // pillScaleAt works from the time it is given, so a later moment can be asked for without
    // moving the loop.
    const double mid = tip.pillScaleAt(loop.uptimeSeconds() + 0.05);
    EXPECT_GT(mid, 1);
    loop.advance(0.1);
    // More than 4 above the start means at least five redraws within 0.1 s.
    EXPECT_GT(tip.revision().value(), before + 4) << "redrawn each frame while it grows";
    loop.advance(2);
    // The scale must end on kHoverScale exactly, and the frame timer must stop with it, or a
    // resting pill would go on being redrawn.
    EXPECT_EQ(tip.pillScaleAt(loop.uptimeSeconds()), TrayFishTip::kHoverScale);
    EXPECT_EQ(loop.pendingTimers(), 0u) << "no frames once at rest";
    tip.pillHoverChanged(false);
    loop.advance(2);
    EXPECT_EQ(tip.pillScaleAt(loop.uptimeSeconds()), 1);
}

TEST(TrayFishTip, ReduceMotionKeepsThePillStillButTheTipStillOpens) {
    ManualRunLoop loop;
    FakeReduceMotionSetting reduce;
    reduce.set(true);
    TrayFishTip tip(loop, reduce);
    tip.pillHoverChanged(true);
    // The same moment at which, with motion allowed, the pill has already grown past 1.
    EXPECT_EQ(tip.pillScaleAt(loop.uptimeSeconds() + 0.05), 1);
    loop.advance(0.15);
    EXPECT_TRUE(tip.shown().value());
}

TEST(TrayFishTip, ResetForgetsPendingTasksAndCloses) {
    ManualRunLoop loop;
    FakeReduceMotionSetting reduce;
    TrayFishTip tip(loop, reduce);
    tip.pillClicked();
    tip.pillHoverChanged(true);
    // The click has opened the tip and the hover has started the pill growing. reset() undoes both
    // at once, and isHoveringPill turns false although no leave event was sent.
    tip.reset();
    EXPECT_FALSE(tip.shown().value());
    EXPECT_FALSE(tip.isHoveringPill());
    EXPECT_EQ(tip.pillScaleAt(loop.uptimeSeconds()), 1);
    loop.advance(1);
    EXPECT_FALSE(tip.shown().value()) << "the pending open did not run";
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST(TrayFishTip, TheCardListsTheComputersWaysAndTheLimit) {
    const TrayFishTipCard card = trayFishTipCard();
    EXPECT_EQ(card.title, "怎么攒小鱼干");
    ASSERT_EQ(card.rows.size(), 3u);
    // The three rows add up to 4 x 1 + 2 x 2 + 1 x 2 = 10 a day, more than the 8 in the footer, so
    // the rows alone do not tell the daily limit.
    EXPECT_EQ(card.rows[0], (TrayFishTipRow{"figure.stand", "久坐后起来走走", "+1 · 每天最多 4 次"}));
    EXPECT_EQ(card.rows[1], (TrayFishTipRow{"figure.flexibility", "一起拉伸完成一组", "+2 · 每天最多 2 组"}));
    EXPECT_EQ(card.rows[2], (TrayFishTipRow{"drop.fill", "喝够今日喝水目标", "+2 · 每天 1 次"}));
    EXPECT_EQ(card.footer, "每天最多 8 颗。迎新、每周肉垫印和节日活动也能拿。");
}

}  // namespace
}  // namespace nappaw
