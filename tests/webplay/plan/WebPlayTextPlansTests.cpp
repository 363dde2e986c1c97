#include "webplay/WebPlayTextPlans.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "webplay/WebPlayConfig.hpp"
#include "webplay/plan/PlanTestSupport.hpp"

namespace nappaw {
namespace {

using namespace webplay_plan_test;

constexpr WebPlayPlanDraws kTextDraws{0.8, true};

std::optional<WebPlayPlan> push(const WebPageSnapshotFields& f, std::deque<double> units = {},
                                WebPlayVariantPicker* picker = nullptr) {
    WebPlayVariantPicker own;
    CountingRandom random(std::move(units));
    return buildPushPlan(snap(f), WebPlayConfig{}, picker ? *picker : own, random, kTextDraws);
}

std::optional<WebPlayPlan> swat(const WebPageSnapshotFields& f, std::deque<double> units = {}) {
    WebPlayVariantPicker picker;
    CountingRandom random(std::move(units));
    return buildSwatPlan(snap(f), WebPlayConfig{}, picker, random, kTextDraws);
}

WebPageSnapshotFields pageWithLine(double left, double top, double right, double bottom) {
    auto f = blankPage();
    f.elements.push_back(el(left, top, right, bottom, WebElementKind::textLine));
    return f;
}

TEST(BuildPushPlan, LineMustBeAtLeastPointEightFiveBodiesWide) {
    EXPECT_FALSE(push(pageWithLine(300, 300, 300 + 0.8 * kPs, 320)));
    const auto plan = push(pageWithLine(300, 300, 300 + 0.9 * kPs, 320), {0.0, 0.5});
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->kind, WebPlayKind::push);
    EXPECT_EQ(plan->variant, WebPlayVariant::pushGlanceFirst);
    EXPECT_DOUBLE_EQ(plan->wordRestoreDelaySeconds, 3.0);  // halfway between 2 and 4
    EXPECT_EQ(plan->stareSeconds, 0.8);
    EXPECT_TRUE(plan->glanceAtUserAfter);
    EXPECT_FALSE(plan->facingLeft);
    EXPECT_EQ(plan->holdSeconds, 0);
}

struct PushWordCase {
    double lineHeight;
    double lineWidth;
    double wordWidth;
};

class BuildPushPlanWord : public ::testing::TestWithParam<PushWordCase> {};

TEST_P(BuildPushPlanWord, PushesTheLastWordOfTheLine) {
    const auto& c = GetParam();
    const auto plan = push(pageWithLine(300, 300, 300 + c.lineWidth, 300 + c.lineHeight));
    ASSERT_TRUE(plan);
    const double right = 300 + c.lineWidth;
    EXPECT_NEAR(plan->targetRect.left, right - c.wordWidth, 1e-9);
    EXPECT_EQ(plan->targetRect.right, right);
    EXPECT_EQ(plan->targetRect.top, 300);
    EXPECT_EQ(plan->targetRect.bottom, 300 + c.lineHeight);
    EXPECT_EQ(plan->targetRect.kind, WebElementKind::textLine);
    EXPECT_FALSE(plan->targetRect.brightnessHint);
    // The pet stands on the line just left of the word.
    EXPECT_NEAR(plan->perchFoot.x, right - c.wordWidth - 0.34 * kPs, 1e-9);
    EXPECT_EQ(plan->perchFoot.y, 300 + c.lineHeight);
}

INSTANTIATE_TEST_SUITE_P(Cases, BuildPushPlanWord,
                         ::testing::Values(PushWordCase{20, 400, 48}, PushWordCase{10, 400, 36.4},
                                           PushWordCase{40, 400, 74.88}));

TEST(BuildPushPlan, PerchStaysInsideTheViewportsLeftMargin) {
    const auto plan = push(pageWithLine(5, 300, 100, 320));
    ASSERT_TRUE(plan);
    EXPECT_NEAR(plan->perchFoot.x, 0.45 * kPs, 1e-9);
}

TEST(BuildPushPlan, LandingLineIsTheHighestFitLineMoreThanFourPointsBelow) {
    auto f = pageWithLine(300, 300, 500, 320);
    f.petFoot = {450, 320};
    f.elements.push_back(el(300, 324, 500, 344, WebElementKind::textLine));  // exactly 4 below
    EXPECT_FALSE(push(f)->secondaryRect);
    f.elements.push_back(el(320, 400, 520, 420, WebElementKind::textLine));
    f.elements.push_back(el(320, 324.5, 520, 344.5, WebElementKind::textLine));  // 4.5 below
    const auto plan = push(f);
    ASSERT_TRUE(plan->secondaryRect);
    EXPECT_EQ(plan->secondaryRect->top, 324.5);
    // Too far right of the word, it is no landing line.
    auto g = pageWithLine(300, 300, 500, 320);
    g.petFoot = {450, 320};
    g.elements.push_back(el(500 + 0.5 * kPs + 1, 340, 800, 360, WebElementKind::textLine));
    EXPECT_FALSE(push(g)->secondaryRect);
}

TEST(BuildPushPlan, NearestLineByItsRightEndTiesKeepTheEarlier) {
    auto f = blankPage();
    f.petFoot = {400, 500};
    f.elements.push_back(el(200, 380, 400, 400, WebElementKind::textLine));  // right end 100 above
    f.elements.push_back(el(200, 580, 400, 600, WebElementKind::textLine));  // 100 below
    auto plan = push(f);
    EXPECT_EQ(plan->targetRect.bottom, 400);
    std::swap(f.elements[0], f.elements[1]);
    plan = push(f);
    EXPECT_EQ(plan->targetRect.bottom, 600);
}

TEST(BuildPushPlan, VariantsAlternateAndARefusalLeavesThePickerAlone) {
    WebPlayVariantPicker picker;
    const auto page = pageWithLine(300, 300, 500, 320);
    const auto first = push(page, {0.7}, &picker);
    const auto second = push(page, {0.0}, &picker);
    const auto third = push(page, {0.99}, &picker);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->variant, WebPlayVariant::pushHesitateThenPush);
    EXPECT_EQ(second->variant, WebPlayVariant::pushGlanceFirst);
    EXPECT_EQ(third->variant, WebPlayVariant::pushHesitateThenPush);
    const auto before = picker;
    EXPECT_FALSE(push(blankPage(), {0.0}, &picker));
    EXPECT_EQ(picker, before);
}

TEST(BuildSwatPlan, WordSitsJustAheadOfThePetInsideTheLine) {
    auto f = pageWithLine(200, 300, 900, 320);
    f.petFoot = {2000, 320};  // far right: the word ends 0.1 bodies before the line's end
    auto plan = swat(f, {0.99, 0.0});
    ASSERT_TRUE(plan);
    EXPECT_NEAR(plan->targetRect.right, 900 - 0.1 * kPs, 1e-9);
    EXPECT_NEAR(plan->targetRect.width(), 52, 1e-9);
    f.petFoot = {0, 320};  // far left: it starts 0.65 bodies into the line
    plan = swat(f, {0.99, 0.0});
    EXPECT_NEAR(plan->targetRect.left, 200 + 0.65 * kPs, 1e-9);
    EXPECT_NEAR(plan->perchFoot.x, 200 + 0.65 * kPs - 0.32 * kPs, 1e-9);
    EXPECT_EQ(plan->perchFoot.y, 320);
    f.petFoot = {400, 320};  // otherwise 0.3 bodies ahead of the pet
    plan = swat(f, {0.99, 0.0});
    EXPECT_NEAR(plan->targetRect.left, 400 + 0.3 * kPs, 1e-9);
    // A 10 pt line: the segment is 0.38 bodies.
    plan = swat(pageWithLine(200, 300, 900, 310), {0.99, 0.0});
    EXPECT_NEAR(plan->targetRect.width(), 39.52, 1e-9);
}

TEST(BuildSwatPlan, SwatCountFollowsTheVariant) {
    const auto page = pageWithLine(200, 300, 900, 320);
    // Combo chance 0.4 while the user is active: 0.39 takes it, then 2 or 3 swats.
    auto plan = swat(page, {0.39, 0.2});
    EXPECT_EQ(plan->variant, WebPlayVariant::swatCombo);
    EXPECT_EQ(plan->swatCount, 2);
    plan = swat(page, {0.39, 0.7});
    EXPECT_EQ(plan->swatCount, 3);
    plan = swat(page, {0.4, 0.0});  // a draw equal to p is no combo
    EXPECT_EQ(plan->variant, WebPlayVariant::swatSingle);
    EXPECT_EQ(plan->swatCount, 1);
    plan = swat(page, {0.5, 0.9});
    EXPECT_EQ(plan->variant, WebPlayVariant::swatThenSniff);
    EXPECT_EQ(plan->swatCount, 2);
    EXPECT_EQ(plan->wordRestoreDelaySeconds, 3.0);
    EXPECT_FALSE(swat(pageWithLine(200, 300, 200 + 1.0 * kPs, 320)));  // needs 1.05 bodies
}

// Lines 200 wide, 20 high, every 60 pt from y 100; the pet on the line at `perchedTop`.
WebPageSnapshotFields surfPage(double perchedTop, double scroll) {
    auto f = blankPage();
    for (double top = 100; top < 900; top += 60) f.elements.push_back(el(300, top, 500, top + 20, WebElementKind::textLine));
    f.perchedOnTextLine = el(300, perchedTop, 500, perchedTop + 20, WebElementKind::textLine);
    f.recentScrollDeltaY = scroll;
    f.petFoot = {350, perchedTop + 20};
    return f;
}

std::optional<WebPlayPlan> surf(const WebPageSnapshotFields& f) {
    WebPlayVariantPicker picker;
    CountingRandom random;
    return buildSurfPlan(snap(f), WebPlayConfig{}, picker, random);
}

TEST(BuildSurfPlan, RidesTheLineWhereTheScrollTookIt) {
    EXPECT_FALSE(surf(surfPage(400, 3)));
    auto f = surfPage(400, 20);
    f.perchedOnTextLine.reset();
    EXPECT_FALSE(surf(f));

    // Mid-viewport: the line whose bottom is nearest the old bottom 420 moved by the scroll.
    auto plan = surf(surfPage(400, 20));  // 400: bottoms 360 and 420 are 40 and 20 away
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->secondaryRect->bottom, 420);
    plan = surf(surfPage(400, 30));  // 390: bottoms 360 and 420 tie, the higher line wins
    EXPECT_EQ(plan->secondaryRect->bottom, 360);
    plan = surf(surfPage(400, -12));  // 432: nearest bottom 420
    EXPECT_EQ(plan->secondaryRect->bottom, 420);
    plan = surf(surfPage(400, -50));  // 470: 480 is nearest
    EXPECT_EQ(plan->secondaryRect->bottom, 480);
    EXPECT_EQ(plan->targetRect.top, 400);
    EXPECT_EQ(plan->stareSeconds, 0);
    EXPECT_FALSE(plan->glanceAtUserAfter);
    EXPECT_EQ(plan->perchFoot.x, 350);
    EXPECT_EQ(plan->perchFoot.y, 480);
    EXPECT_FALSE(plan->facingLeft);  // 350 is left of the line's centre 400
}

TEST(BuildSurfPlan, HopsToAnotherLineWhenItsOwnLeavesTheViewport) {
    // Leaving at the top (new bottom at most 57.2): the first line below 98.8 and below its own.
    auto plan = surf(surfPage(100, 80));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->secondaryRect->bottom, 180);
    // Leaving at the bottom (at least 853.2): the last line above 832.4 and above its own.
    plan = surf(surfPage(820, -20));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->secondaryRect->bottom, 780);
    // The perch keeps 0.4 bodies from the line's ends.
    auto f = surfPage(400, 20);
    f.petFoot = {900, 420};
    plan = surf(f);
    EXPECT_NEAR(plan->perchFoot.x, 500 - 0.4 * kPs, 1e-9);
    EXPECT_TRUE(plan->facingLeft);
}

std::optional<WebPlayPlan> gapNap(const WebPageSnapshotFields& f, std::deque<double> units = {}) {
    WebPlayVariantPicker picker;
    CountingRandom random(std::move(units));
    return buildGapNapPlan(snap(f), WebPlayConfig{}, picker, random, kTextDraws);
}

TEST(BuildGapNapPlan, NeedsAMinuteOfScrollOnlyReading) {
    auto f = blankPage();
    f.elements.push_back(el(200, 300, 600, 360, WebElementKind::paragraphGap));
    f.scrollOnlyReadingSeconds = 59;
    EXPECT_FALSE(gapNap(f));
    f.scrollOnlyReadingSeconds = 60;
    const auto plan = gapNap(f, {0.0, 1.0});
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->targetRect, f.elements[0]);
    EXPECT_EQ(plan->perchFoot.x, 400);
    EXPECT_EQ(plan->perchFoot.y, 356);
    EXPECT_EQ(plan->holdSeconds, 95);  // the top of the range is reachable
    EXPECT_EQ(plan->stareSeconds, 0.8);
    EXPECT_FALSE(plan->glanceAtUserAfter);
}

TEST(BuildGapNapPlan, DerivesGapsBetweenLinesOnlyWhenThePageMarksNone) {
    auto f = blankPage();
    f.scrollOnlyReadingSeconds = 100;
    f.petFoot = {400, 300};
    f.elements.push_back(el(200, 200, 600, 220, WebElementKind::textLine));
    f.elements.push_back(el(250, 280, 700, 300, WebElementKind::textLine));  // 60 below: a gap
    auto plan = gapNap(f);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->targetRect, el(250, 220, 600, 280, WebElementKind::paragraphGap));
    // A marked gap wins even when farther.
    f.elements.push_back(el(200, 700, 600, 760, WebElementKind::paragraphGap));
    plan = gapNap(f);
    EXPECT_EQ(plan->targetRect.top, 700);
    // Lines 0.4 bodies apart, or overlapping by less than a body, make no gap.
    auto g = blankPage();
    g.scrollOnlyReadingSeconds = 100;
    g.elements.push_back(el(200, 200, 600, 220, WebElementKind::textLine));
    g.elements.push_back(el(200, 220 + 0.4 * kPs, 600, 260 + 0.4 * kPs, WebElementKind::textLine));
    g.elements.push_back(el(520, 400, 900, 420, WebElementKind::textLine));
    EXPECT_FALSE(gapNap(g));
}

}  // namespace
}  // namespace nappaw
