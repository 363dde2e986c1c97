/*
 * Checks how one play is chosen from a page snapshot, the tuning, the time and a stream of random
 * draws. The reactive kinds are tried first and the first plan found wins; otherwise the ambient
 * kinds that are ready are built and one weighted draw picks among them. A chosen plan writes its
 * time and variant back into the scheduler, which is what later cooldown checks read, while a run
 * without a plan must leave that state untouched. Counting the draws pins down their order, since
 * an additional or missing draw would shift the values that later fields receive. The last tests
 * call the plan builder directly, without cooldowns or weights.
 */
#include "webplay/WebPlayScheduler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "webplay/WebPlayConfig.hpp"
#include "webplay/plan/PlanTestSupport.hpp"

namespace nappaw {
namespace {

using namespace webplay_plan_test;

// Three text lines `widthBodies` pet sizes wide (enough content that no blank wait fits):
// 0.9 allows only a push among the ambient plays, 1.1 a push and a swat.
WebPageSnapshotFields textPage(double widthBodies) {
    auto f = blankPage();
    for (double top : {200.0, 300.0, 400.0}) {
        f.elements.push_back(el(300, top, 300 + widthBodies * kPs, top + 20, WebElementKind::textLine));
    }
    return f;
}

// A click on empty page space right beside the pet: a startle fits.
WebPageSnapshotFields clickedPage() {
    auto f = textPage(0.9);
    f.lastClickPoint = WebGeoPoint{150, 790};
    f.secondsSinceLastClick = 0.2;
    return f;
}

// A held selection: a pounce fits.
WebPageSnapshotFields selectedPage() {
    auto f = textPage(0.9);
    f.selectionRect = el(600, 600, 700, 620, WebElementKind::textLine);
    f.selectionStableSeconds = 1;
    return f;
}

// Asking at time 0 matters: a scheduler that took "never played" for a play at time 0 would still
// see the default cooldowns running and refuse.
TEST(WebPlayScheduler, FreshSchedulerHasEveryKindReady) {
    const WebPlayScheduler scheduler;
    for (WebPlayKind kind : kAllWebPlayKinds) {
        EXPECT_TRUE(scheduler.isReady(kind, WebPlayConfig{}, WebPlayDevBoost::off, 0)) << rawValue(kind);
    }
}

struct ReadyCase {
    // Becomes the suffix of the test's name, so GoogleTest needs it to be unique and made of
    // letters, digits and underscores.
    const char* name;
    WebPlayKind played;
    WebPlayKind asked;
    double after;  // seconds after the play
    bool ready;
};

class WebPlaySchedulerReady : public ::testing::TestWithParam<ReadyCase> {};

TEST_P(WebPlaySchedulerReady, CooldownsWithDefaultTuning) {
    const auto& c = GetParam();
    WebPlayScheduler scheduler;
    // The play is the scheduler's only history, so a refusal can come only from the global
    // cooldown, the kind's own cooldown or the repeat gap.
    scheduler.markPlayed(c.played, 1000);
    EXPECT_EQ(scheduler.isReady(c.asked, WebPlayConfig{}, WebPlayDevBoost::off, 1000 + c.after), c.ready);
}

// Pairs sit just below and exactly on a limit, and the limit itself already counts as ready. The
// longest wait decides: a repeated push waits for its own 55 s because that exceeds the 54 s gap,
// while a repeated swat waits 54 s because its own cooldown is only 45 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebPlaySchedulerReady,
    ::testing::Values(
        // Reactive kinds skip the global cooldown; ambient ones wait for it.
        ReadyCase{"pounceAfterPush", WebPlayKind::push, WebPlayKind::pounce, 10, true},
        ReadyCase{"swatAfterPush", WebPlayKind::push, WebPlayKind::swat, 10, false},
        ReadyCase{"swatAfterPushGlobalOver", WebPlayKind::push, WebPlayKind::swat, 45, true},
        // An ambient kind waits 0.45 x 120 = 54 s after itself even with a shorter cooldown.
        ReadyCase{"swatAfterSwatEarly", WebPlayKind::swat, WebPlayKind::swat, 53.9, false},
        ReadyCase{"swatAfterSwat", WebPlayKind::swat, WebPlayKind::swat, 54, true},
        ReadyCase{"pushAfterPushEarly", WebPlayKind::push, WebPlayKind::push, 54.9, false},
        ReadyCase{"pushAfterPush", WebPlayKind::push, WebPlayKind::push, 55, true},
        // A reactive kind waits only for its own cooldown.
        ReadyCase{"surfAfterSurfEarly", WebPlayKind::surf, WebPlayKind::surf, 17.9, false},
        ReadyCase{"surfAfterSurf", WebPlayKind::surf, WebPlayKind::surf, 18, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WebPlayScheduler, DevBoostShortensCooldownsByItsFactorOfAtLeastOne) {
    WebPlayScheduler scheduler;
    scheduler.markPlayed(WebPlayKind::push, 1000);
    WebPlayConfig config;
    // The nap has not been played, so neither its own cooldown nor the repeat gap applies and only
    // the global 45 s is measured.
    EXPECT_FALSE(scheduler.isReady(WebPlayKind::imagenap, config, WebPlayDevBoost::on, 1017.9));
    EXPECT_TRUE(scheduler.isReady(WebPlayKind::imagenap, config, WebPlayDevBoost::on, 1018));  // 45 / 2.5
    EXPECT_FALSE(scheduler.isReady(WebPlayKind::imagenap, config, WebPlayDevBoost::off, 1018));
    // Dividing by 0.5 would stretch the wait to 90 s. Raised to 1, the factor leaves it at 45 s,
    // so 1044.9 is refused and 1045 is ready.
    config.devWeightBoost = 0.5;  // acts as 1
    EXPECT_FALSE(scheduler.isReady(WebPlayKind::imagenap, config, WebPlayDevBoost::on, 1044.9));
    EXPECT_TRUE(scheduler.isReady(WebPlayKind::imagenap, config, WebPlayDevBoost::on, 1045));
}

TEST(WebPlayConfigOverrides, UnusableOverridesFallBackToTheBuiltInValues) {
    WebPlayConfig config;
    EXPECT_EQ(config.weight(WebPlayKind::push), 1.35);
    EXPECT_EQ(config.cooldown(WebPlayKind::push), 55);
    // A weight has to be above zero: 0, NaN and -1 are ignored in favour of the built-in value,
    // and only the 3 for tabs takes effect.
    config.weightOverrides[WebPlayKind::push] = 0;
    config.weightOverrides[WebPlayKind::swat] = kNaN;
    config.weightOverrides[WebPlayKind::watch] = -1;
    config.weightOverrides[WebPlayKind::tabs] = 3;
    EXPECT_EQ(config.weight(WebPlayKind::push), 1.35);
    EXPECT_EQ(config.weight(WebPlayKind::swat), 1.3);
    EXPECT_EQ(config.weight(WebPlayKind::watch), 1.2);
    EXPECT_EQ(config.weight(WebPlayKind::tabs), 3);
    // Unlike a weight, a cooldown may be 0. Negative and infinite values fall back, so push keeps
    // 55 s and swat 45 s, while startle really gets 0.
    config.cooldownOverrides[WebPlayKind::push] = -5;
    config.cooldownOverrides[WebPlayKind::swat] = INFINITY;
    config.cooldownOverrides[WebPlayKind::startle] = 0;
    EXPECT_EQ(config.cooldown(WebPlayKind::push), 55);
    EXPECT_EQ(config.cooldown(WebPlayKind::swat), 45);
    EXPECT_EQ(config.cooldown(WebPlayKind::startle), 0);
}

TEST(WebPlayScheduler, CooldownOverrideOfZeroFreesReactiveKindsButNotTheRepeatGap) {
    WebPlayConfig config;
    config.cooldownOverrides[WebPlayKind::startle] = 0;
    config.cooldownOverrides[WebPlayKind::swat] = 0;
    WebPlayScheduler scheduler;
    scheduler.markPlayed(WebPlayKind::startle, 1000);
    // No time has passed since the play, and an elapsed time of 0 already satisfies a cooldown of
    // 0.
    EXPECT_TRUE(scheduler.isReady(WebPlayKind::startle, config, WebPlayDevBoost::off, 1000));
    scheduler.markPlayed(WebPlayKind::swat, 1000);
    // At 53.9 s the global 45 s are over and the swat's own cooldown is 0, so only the repeat gap
    // of 54 s can still refuse.
    EXPECT_FALSE(scheduler.isReady(WebPlayKind::swat, config, WebPlayDevBoost::off, 1053.9));
    EXPECT_TRUE(scheduler.isReady(WebPlayKind::swat, config, WebPlayDevBoost::off, 1054));
}

TEST(WebPlayScheduler, DrawsStareGlanceAndBuilderDrawsPerKindThenOneWeightedDraw) {
    // Every draw has its own value, so each field shows which draw filled it.
    std::deque<double> units;
    // Draw n returns n / 100. The run uses 33 draws, so 40 values are enough.
    for (int i = 0; i < 40; ++i) units.push_back((i + 1) / 100.0);
    CountingRandom random(units);
    WebPlayScheduler scheduler;
    const auto plan = scheduler.nextPlan(snap(textPage(0.9)), WebPlayConfig{}, WebPlayDevBoost::off, 500, random);
    ASSERT_TRUE(plan);
    // Reactive kinds: 3 x (stare, glance), no plan. Ambient: 12 x (stare, glance), and the
    // push builder's variant and restore delay right after its own pair; then the draw.
    EXPECT_EQ(random.draws, 6u + 24u + 2u + 1u);
    EXPECT_EQ(plan->kind, WebPlayKind::push);
    // This is 2^53 / (2^53 - 1). It stretches the largest double below 1 to exactly 1, so a draw
    // that stays below 1 can still reach the upper end of a range.
    constexpr double kScale = 9007199254740992.0 / 9007199254740991.0;
    // Three reactive kinds use up draws 1 to 6, so finding draw 7 here also shows that push is the
    // first ambient kind asked. The result is about 0.456 s in a range of 0.4 to 1.2.
    EXPECT_NEAR(plan->stareSeconds, 0.4 + 0.8 * 0.07 * kScale, 1e-12);  // draw 7
    EXPECT_TRUE(plan->glanceAtUserAfter);                                // draw 8: 0.08 < 0.45
    EXPECT_EQ(plan->variant, WebPlayVariant::pushGlanceFirst);           // draw 9: 0.09 x 2 → 0
    EXPECT_NEAR(plan->wordRestoreDelaySeconds, 2 + 2 * 0.10 * kScale, 1e-12);  // draw 10
    EXPECT_EQ(scheduler.lastAnyPlayAt, 500);
    EXPECT_EQ(scheduler.lastPlayAtByKind.at(WebPlayKind::push), 500);
}

// Draws zeros up to the last draw, which is `last`.
class LastDrawRandom final : public RandomSource {
public:
    LastDrawRandom(std::size_t total, double last) : total_(total), last_(last) {}
    // The count goes up before the comparison: with a total of 5, calls 1 to 4 return 0 and the
    // fifth returns the chosen value. This works only if the run makes exactly as many draws as
    // the total says.
    double nextUnit() override { return ++count_ >= total_ ? last_ : 0.0; }

private:
    std::size_t total_;
    double last_;
    std::size_t count_ = 0;
};

TEST(WebPlayScheduler, WeightedDrawTakesTheFirstCandidateThatBringsTheDrawToZero) {
    const auto page = snap(textPage(1.1));
    // A probe run on the same page finds out how many draws a full run makes, so that the loop can
    // aim its value at the weighted draw, which comes last.
    CountingRandom counter;
    WebPlayScheduler probe;
    ASSERT_TRUE(probe.nextPlan(page, WebPlayConfig{}, WebPlayDevBoost::off, 500, counter));
    const double sum = 1.35 + 1.3;  // push, swat
    // Push is subtracted first. 1.35 - 1.35 reaches zero, so push wins; 1.36 leaves 0.01, which
    // the swat's 1.3 takes below zero. 2.649 lies just under the sum of 2.65 and still lands on
    // swat.
    for (const auto& [r, kind] : {std::pair{1.35, WebPlayKind::push}, std::pair{1.36, WebPlayKind::swat},
                                  std::pair{0.0, WebPlayKind::push}, std::pair{2.649, WebPlayKind::swat}}) {
        LastDrawRandom random(counter.draws, r / sum);
        WebPlayScheduler scheduler;
        // Tabs has no plan on this page, so its entry must survive unchanged. With the winner's
        // entry that makes two; a third would mean that the losing candidate's pick had leaked in.
        scheduler.variantPicker.lastVariantByKind[WebPlayKind::tabs] = WebPlayVariant::tabsHopAndLook;
        const auto plan = scheduler.nextPlan(page, WebPlayConfig{}, WebPlayDevBoost::off, 500, random);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->kind, kind) << r;
        // Every candidate picks on its own copy of the scheduler's picker; only the chosen
        // one's pick is kept, beside what was remembered before.
        const auto& remembered = scheduler.variantPicker.lastVariantByKind;
        EXPECT_EQ(remembered.size(), 2u) << r;
        EXPECT_EQ(remembered.count(kind), 1u) << r;
        EXPECT_EQ(remembered.at(WebPlayKind::tabs), WebPlayVariant::tabsHopAndLook) << r;
    }
}

TEST(WebPlayScheduler, AutonomousWeightOfZeroStillPlays) {
    WebPlayConfig config;
    config.autonomousWeight = 0;
    CountingRandom random({0.999});
    WebPlayScheduler scheduler;
    const auto plan = scheduler.nextPlan(snap(textPage(1.1)), config, WebPlayDevBoost::off, 500, random);
    ASSERT_TRUE(plan);
    // Swat comes after push, so the draw still has to get past push's share: a zero weight must
    // not collapse the choice onto the first candidate.
    EXPECT_EQ(plan->kind, WebPlayKind::swat);
}

TEST(WebPlayScheduler, ReactivePlayWinsWithoutAWeightedDrawEvenDuringTheGlobalCooldown) {
    WebPlayScheduler scheduler;
    scheduler.markPlayed(WebPlayKind::push, 490);
    CountingRandom random;
    const auto plan = scheduler.nextPlan(snap(clickedPage()), WebPlayConfig{}, WebPlayDevBoost::off, 500, random);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->kind, WebPlayKind::startle);
    // Startle is asked first and the search stops at its plan. A further reactive kind would add
    // its own stare and glance draws, and a weighted draw would add one more.
    EXPECT_EQ(random.draws, 3u);  // stare, glance, variant
    EXPECT_EQ(scheduler.lastAnyPlayAt, 500);
    EXPECT_EQ(scheduler.lastPlayAtByKind.at(WebPlayKind::startle), 500);
    EXPECT_EQ(scheduler.variantPicker.lastVariantByKind.count(WebPlayKind::startle), 1u);
}

TEST(WebPlayScheduler, PounceWinsWhileStartleCoolsDown) {
    // Both a click and a selection are present, so startle would win by its place in the order.
    // Its play 10 s earlier is what lets pounce have its turn.
    auto f = selectedPage();
    f.lastClickPoint = WebGeoPoint{150, 790};
    f.secondsSinceLastClick = 0.2;
    WebPlayScheduler scheduler;
    scheduler.markPlayed(WebPlayKind::startle, 490);
    CountingRandom random;
    const auto plan = scheduler.nextPlan(snap(f), WebPlayConfig{}, WebPlayDevBoost::off, 500, random);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->kind, WebPlayKind::pounce);
}

TEST(WebPlayScheduler, BlockedOrSecurePageYieldsNothingAndLeavesTheSchedulerAlone) {
    for (int which = 0; which < 2; ++which) {
        auto f = clickedPage();
        (which == 0 ? f.isSecureInputFocused : f.isBlockedByPrivacyOrFocus) = true;
        WebPlayScheduler scheduler;
        // The old play gives the comparison some state to protect. At time 500 it is 900 s past,
        // so no cooldown can be the reason for the refusal.
        scheduler.markPlayed(WebPlayKind::swat, -400);
        const WebPlayScheduler before = scheduler;
        CountingRandom random;
        EXPECT_FALSE(scheduler.nextPlan(snap(f), WebPlayConfig{}, WebPlayDevBoost::off, 500, random)) << which;
        EXPECT_EQ(scheduler, before) << which;
        // The page is refused before the first draw, so a blocked page does not advance the random
        // stream.
        EXPECT_EQ(random.draws, 0u) << which;
    }
}

TEST(WebPlayScheduler, PageWithNothingToPlayLeavesTheSchedulerAsItWas) {
    WebPlayScheduler scheduler;
    CountingRandom random;
    auto f = textPage(0.5);  // too short for any text play, too full for a blank wait
    // Here the kinds are ready and the page is searched, but the builders find nothing. Neither a
    // time nor a variant may be stored for such a run.
    EXPECT_FALSE(scheduler.nextPlan(snap(f), WebPlayConfig{}, WebPlayDevBoost::off, 500, random));
    EXPECT_EQ(scheduler, WebPlayScheduler{});
}

TEST(WebPlayScheduler, ChoosePlanIsNextPlanWithoutTheBoost) {
    // 20 s after a play: with the boost (global 18 s) a swat or push is ready; without it not.
    const auto page = snap(textPage(1.1));
    WebPlayScheduler scheduler;
    // Tabs is marked rather than swat or push, so that only the global cooldown stands in their
    // way.
    scheduler.markPlayed(WebPlayKind::tabs, 480);
    WebPlayScheduler boosted = scheduler;
    CountingRandom random;
    EXPECT_FALSE(scheduler.choosePlan(page, WebPlayConfig{}, 500, random));
    EXPECT_TRUE(boosted.nextPlan(page, WebPlayConfig{}, WebPlayDevBoost::on, 500, random));
    // This is 45 s after the tabs play. It also shows that the refused call at 500 stored no time,
    // since 525 would then be only 25 s later.
    EXPECT_TRUE(scheduler.choosePlan(page, WebPlayConfig{}, 525, random));
}

TEST(BuildWebPlayPlan, ViewportNarrowerThanOnePointTwoBodiesRefusesEveryKindWithoutDrawing) {
    auto f = clickedPage();
    f.viewportRight = 124;  // 124.8 needed
    for (WebPlayKind kind : kAllWebPlayKinds) {
        WebPlayVariantPicker picker;
        CountingRandom random;
        EXPECT_FALSE(buildWebPlayPlan(kind, snap(f), WebPlayConfig{}, picker, random)) << rawValue(kind);
        EXPECT_EQ(random.draws, 0u);
    }
    // Exactly 1.2 bodies is enough. The click and the pet's foot move too, because the old click
    // at (150, 790) would lie outside the smaller viewport.
    f.viewportRight = 124.8;
    f.viewportBottom = 124.8;
    f.lastClickPoint = WebGeoPoint{60, 60};
    f.petFoot = {60, 100};
    WebPlayVariantPicker picker;
    CountingRandom random;
    EXPECT_TRUE(buildWebPlayPlan(WebPlayKind::startle, snap(f), WebPlayConfig{}, picker, random));
}

TEST(BuildWebPlayPlan, StareAndGlanceAreDrawnAlsoWhenTheBuilderFindsNothing) {
    WebPlayVariantPicker picker;
    CountingRandom random;
    EXPECT_FALSE(buildWebPlayPlan(WebPlayKind::watch, snap(blankPage()), WebPlayConfig{}, picker, random));
    // The pair is drawn before the builder looks at the page, so a kind without a plan still uses
    // two draws and the picker remembers nothing.
    EXPECT_EQ(random.draws, 2u);
    EXPECT_TRUE(picker.lastVariantByKind.empty());
}

TEST(BuildWebPlayPlan, StareIsDrawnBetweenMisorderedBoundsWithBothEndsReachable) {
    WebPlayConfig config;
    config.stareMinSeconds = 2;
    config.stareMaxSeconds = 1;
    auto f = blankPage();
    f.elements.push_back(el(300, 300, 500, 320, WebElementKind::textLine));
    for (const auto& [u, stare] : {std::pair{0.0, 1.0}, std::pair{1.0, 2.0}, std::pair{0.5, 1.5}}) {
        WebPlayVariantPicker picker;
        // In order: the stare, the glance, the variant and the restore delay. The 0.9 is not below
        // the glance chance of 0.45, so no glance follows. With the bounds 2 and 1 put in order,
        // 0.5 gives 1 + 0.5 x 1 = 1.5 s.
        CountingRandom random({u, 0.9, 0.0, 0.0});
        const auto push = buildWebPlayPlan(WebPlayKind::push, snap(f), config, picker, random);
        ASSERT_TRUE(push);
        EXPECT_NEAR(push->stareSeconds, stare, 1e-9) << u;
        EXPECT_FALSE(push->glanceAtUserAfter);
    }
}

}  // namespace
}  // namespace nappaw
