// The today page's figures, focus rules, flash and the three focus cards, over a real idle
// monitor in virtual time.
#include <gtest/gtest.h>

#include <cmath>

#include "DenTodayFixture.hpp"
#include "den/today/DenTodayFigures.hpp"
#include "support/PlatformWords.hpp"

namespace nappaw::test {
namespace {

// --- Goals and units ---

struct StandGoalCase {
    // Both ends are minutes after midnight, so 480 is 08:00 and 1320 is 22:00.
    std::int64_t start;
    std::int64_t end;
    std::int64_t hours;
};
class TodayStandGoalTest : public ::testing::TestWithParam<StandGoalCase> {};
TEST_P(TodayStandGoalTest, HoursOfTheActiveWindow) {
    EXPECT_EQ(todayStandGoalHours({GetParam().start, GetParam().end}), GetParam().hours);
}
// The goal has a floor of one hour, and an end before the start runs past midnight: 1320 to 360 is
// 120 + 360 = 480 minutes, or 8 hours. The last row spans 1560 minutes, which less a day of 1440
// leaves 120, or 2 hours.
INSTANTIATE_TEST_SUITE_P(Windows, TodayStandGoalTest,
                         ::testing::Values(StandGoalCase{480, 1320, 14},   // the default 08:00 to 22:00
                                           StandGoalCase{600, 630, 1},     // 30 minutes
                                           StandGoalCase{600, 600, 1},     // equal start and end
                                           StandGoalCase{1320, 360, 8},    // 22:00 to 06:00
                                           StandGoalCase{600, 659, 1},     // 59 minutes
                                           StandGoalCase{600, 660, 1},     // one hour
                                           StandGoalCase{-60, 1500, 2}));  // stored outside a day

struct WaterGoalCase {
    // When this is empty the goal comes from the cup count instead, at 250 ml a cup.
    std::optional<std::int64_t> goalML;
    std::int64_t cups;
    std::int64_t expected;
};
class TodayWaterGoalTest : public ::testing::TestWithParam<WaterGoalCase> {};
TEST_P(TodayWaterGoalTest, EffectiveGoal) {
    ReminderSettings s;
    s.drinkGoalML = GetParam().goalML;
    s.drinkGoal = GetParam().cups;
    EXPECT_EQ(todayWaterGoalML(s), GetParam().expected);
}
// A stored goal of 450 is below the range and is passed over for the cups, 8 x 250 = 2000, while
// 6000 is cut to 5000. The cup route has a floor, since one cup gives 500 and not 250, but 24 cups
// give 6000, so the 5000 cap does not apply there.
INSTANTIATE_TEST_SUITE_P(Goals, TodayWaterGoalTest,
                         ::testing::Values(WaterGoalCase{std::nullopt, 8, 2000}, WaterGoalCase{450, 8, 2000},
                                           WaterGoalCase{6000, 8, 5000}, WaterGoalCase{std::nullopt, 24, 6000},
                                           WaterGoalCase{std::nullopt, 1, 500}, WaterGoalCase{1800, 8, 1800}));

struct AmountCase {
    WaterUnit unit;
    std::int64_t ml;
    const char* label;
};
class TodayAmountLabelTest : public ::testing::TestWithParam<AmountCase> {};
TEST_P(TodayAmountLabelTest, DigitsAndUnitWord) {
    EXPECT_EQ(todayAmountLabel(GetParam().unit, GetParam().ml), GetParam().label);
}
// An ounce is about 29.57 ml, so 2000 ml is 67.6 and reads 68, and 250 ml is 8.45 and reads 8. A
// positive amount shows at least 1 oz, even 1 ml, so that a small drink does not look like none.
// Negative amounts read as zero.
INSTANTIATE_TEST_SUITE_P(Units, TodayAmountLabelTest,
                         ::testing::Values(AmountCase{WaterUnit::oz, 2000, "68 oz"}, AmountCase{WaterUnit::oz, 10, "1 oz"},
                                           AmountCase{WaterUnit::oz, 0, "0 oz"}, AmountCase{WaterUnit::oz, 1, "1 oz"},
                                           AmountCase{WaterUnit::oz, 250, "8 oz"},
                                           AmountCase{WaterUnit::ml, 250, "250 ml"},
                                           AmountCase{WaterUnit::ml, -5, "0 ml"}));

TEST(TodayFigures, SittingMinutesTruncateAndHeroSizeIsCapped) {
    EXPECT_EQ(todaySittingMinutes(119.9), 1);
    EXPECT_EQ(todaySittingMinutes(-3), 0);
    // Converting NaN to an integer is undefined in C++, so the function has to catch it before the
    // cast.
    EXPECT_EQ(todaySittingMinutes(std::nan("")), 0);
    EXPECT_DOUBLE_EQ(todayHeroSize(46), 46);
    // Growth stops at 55.2, so a requested 80 does not reach the page.
    EXPECT_DOUBLE_EQ(todayHeroSize(80), 55.2);
}

TEST(TodayFigures, KindsRawValuesOrderAndIDs) {
    EXPECT_EQ(todayFocusFromRaw("water"), TodayFocus::water);
    // Raw values match by exact case; an unknown string gives no focus rather than a default kind.
    EXPECT_EQ(todayFocusFromRaw("Water"), std::nullopt);
    EXPECT_EQ(todayFocusOrder(TodayFocus::stand), 3);
    EXPECT_EQ(todayCardGeometryID(TodayFocus::stretch), "todayCard-stretch");
}

struct StripCase {
    TodayFocus focused;
    std::vector<TodayFocus> chips;
};
class TodayStripTest : public ::testing::TestWithParam<StripCase> {};
TEST_P(TodayStripTest, OtherKindsInPageOrder) { EXPECT_EQ(todayStripKinds(GetParam().focused), GetParam().chips); }
// The page order is stretch, water, stand. The focused kind drops out and the other two keep that
// order, whichever one was removed.
INSTANTIATE_TEST_SUITE_P(Focus, TodayStripTest,
                         ::testing::Values(StripCase{TodayFocus::water, {TodayFocus::stretch, TodayFocus::stand}},
                                           StripCase{TodayFocus::stand, {TodayFocus::stretch, TodayFocus::water}},
                                           StripCase{TodayFocus::stretch, {TodayFocus::water, TodayFocus::stand}}));

struct TintCase {
    TodayFocus kind;
    bool due;
    bool flash;
    PaperColor tint;
};
class TodayTintTest : public ::testing::TestWithParam<TintCase> {};
TEST_P(TodayTintTest, FocusCardColour) {
    EXPECT_EQ(todayFocusTint(GetParam().kind, GetParam().due, GetParam().flash), GetParam().tint);
}
// Flash outranks due: stand is lavender when due, but mint when it is due and flashing. The last
// row shows that the flash also colours a kind that is not due.
INSTANTIATE_TEST_SUITE_P(Tints, TodayTintTest,
                         ::testing::Values(TintCase{TodayFocus::stretch, false, false, PaperInk::pink},
                                           TintCase{TodayFocus::water, false, false, PaperInk::sky},
                                           TintCase{TodayFocus::stand, true, false, PaperInk::lavender},
                                           TintCase{TodayFocus::stand, false, false, PaperInk::honey},
                                           TintCase{TodayFocus::stand, true, true, PaperInk::mint},
                                           TintCase{TodayFocus::stretch, false, true, PaperInk::mint}));

// --- The page ---

TEST_F(DenTodayTest, EmptyDayWithDefaultsShowsZerosAgainstTheGoals) {
    // One set of figures feeds the three cards, so their texts describe the same moment.
    const DenTodayFigures f = page->figures();
    const TodayCardTexts stretch = todayCardTexts(TodayFocus::stretch, f);
    const TodayCardTexts water = todayCardTexts(TodayFocus::water, f);
    const TodayCardTexts stand = todayCardTexts(TodayFocus::stand, f);
    EXPECT_EQ(stretch.value, "0");
    EXPECT_EQ(stretch.unit, "组");
    EXPECT_EQ(stretch.subtitle, "看着 ta 做");  // no headphone motion on this desktop
    EXPECT_EQ(stretch.chipValue, "0 组");
    // The stretch card promises no head tracking either.
    const std::string line = todayStretchCard(f).line;
    EXPECT_EQ(nappaw::testing::otherPlatformWord(line), std::nullopt) << line;
    EXPECT_EQ(line, "这台电脑不支持耳机跟头，看着 77 一起伸展就好。");
    EXPECT_EQ(water.value, "0");
    EXPECT_EQ(water.unit, "/2000 ml");
    // The water unit carries its own slash, so value and unit join without a space, unlike the
    // stretch chip.
    EXPECT_EQ(water.chipValue, "0/2000 ml");
    EXPECT_EQ(stand.title, "站立");
    EXPECT_EQ(stand.value, "0");
    EXPECT_EQ(stand.unit, "/14 时");
    EXPECT_EQ(stand.chipValue, "0/14 时");
    EXPECT_EQ(stand.colour, PaperInk::honey);
}

TEST_F(DenTodayTest, OuncesFollowTheStoredChoice) {
    // The tally stays in millilitres and is converted for display: 250 ml reads 8 and the 2000 ml
    // goal reads 68.
    actions.tally.waterML = 250;
    setUnitOz(true);
    const TodayCardTexts water = todayCardTexts(TodayFocus::water, page->figures());
    EXPECT_EQ(water.value, "8");
    EXPECT_EQ(water.unit, "/68 oz");
}

TEST_F(DenTodayTest, GoalsComeFromTheAppGroupSettings) {
    // The page is not rebuilt after this save, so figures() has to pick up the new settings by
    // itself. The window 22:00 to 06:00 gives 8 hours, and 6000 ml is capped at 5000.
    saveSettings([](ReminderSettings& s) {
        s.activeHours = {1320, 360};
        s.drinkGoalML = 6000;
    });
    const DenTodayFigures f = page->figures();
    EXPECT_EQ(f.standGoalHours, 8);
    EXPECT_EQ(f.waterGoalML, 5000);
}

struct ThresholdCase {
    std::int64_t sedentaryMinutes;
    double satMinutes;
    bool due;
};
// The parameter comes through WithParamInterface because DenTodayTest already derives from
// ::testing::Test; TestWithParam would bring in a second Test base.
class TodayThresholdTest : public DenTodayTest, public ::testing::WithParamInterface<ThresholdCase> {};
TEST_P(TodayThresholdTest, SittingFaceFromTheRaisedThreshold) {
    // GetParam() is static, which is why this lambda can call it without a capture.
    saveSettings([](ReminderSettings& s) { s.sedentaryMinutes = GetParam().sedentaryMinutes; });
    sitFor(GetParam().satMinutes);
    EXPECT_EQ(page->figures().isSedentaryDue, GetParam().due);
}
// A setting of 10 minutes is raised to 15, so 14 minutes of sitting is not yet due and 15 is. A
// setting of 50 is used as it stands, and reaching it exactly counts as due.
INSTANTIATE_TEST_SUITE_P(Thresholds, TodayThresholdTest,
                         ::testing::Values(ThresholdCase{10, 14, false}, ThresholdCase{10, 15, true},
                                           ThresholdCase{50, 49, false}, ThresholdCase{50, 50, true}));

TEST_F(DenTodayTest, OpeningAfterLongSittingFocusesTheSittingCard) {
    // Sixty minutes is past the default threshold of 50, so sitting is already due when the page
    // opens.
    sitFor(60);
    page->appear();
    EXPECT_EQ(state->todayFocus.value(), TodayFocus::stand);
    // The focus chosen on opening is set without animation, although reduce motion is off here.
    EXPECT_FALSE(page->lastFocusChangeAnimated());
    const DenTodayFigures f = page->figures();
    const TodayCardTexts stand = todayCardTexts(TodayFocus::stand, f);
    EXPECT_EQ(stand.title, "已静坐");
    EXPECT_EQ(stand.value, "60");
    EXPECT_EQ(todayFocusTint(TodayFocus::stand, f.isSedentaryDue, f.flashTodayDone), PaperInk::lavender);

    // Leaving the page clears even a focus the user picked. Sitting is still due at the next
    // opening, so the rule selects stand again instead of bringing water back.
    page->setTodayFocus(TodayFocus::water);
    page->disappear();
    EXPECT_EQ(state->todayFocus.value(), std::nullopt);
    page->appear();  // the same rule again
    EXPECT_EQ(state->todayFocus.value(), TodayFocus::stand);
}

TEST_F(DenTodayTest, OpeningBeforeTheThresholdFocusesNothing) {
    sitFor(10);
    // A focus left over from earlier must not survive an opening at which sitting is not due.
    state->todayFocus.set(TodayFocus::water);
    page->appear();
    EXPECT_EQ(state->todayFocus.value(), std::nullopt);
}

TEST_F(DenTodayTest, CrossingTheThresholdWhileShownMovesTheFocusToStand) {
    page->appear();
    page->setTodayFocus(TodayFocus::water);
    // The half seconds add up: 49 minutes advance 2940.5 s, short of the 3000 s threshold, and the
    // next call brings the total to 3001 s. The crossing therefore falls inside the second call,
    // while the page is shown.
    sitFor(49);
    EXPECT_EQ(state->todayFocus.value(), TodayFocus::water);
    sitFor(1);
    EXPECT_EQ(state->todayFocus.value(), TodayFocus::stand);
    EXPECT_TRUE(page->lastFocusChangeAnimated());

    // Turning false changes nothing; the user's own choice stays.
    page->setTodayFocus(TodayFocus::stretch);
    // Resetting the streak takes sitting from due to not due, the direction that must leave the
    // focus alone.
    idle->resetSedentaryStreak();
    EXPECT_EQ(state->todayFocus.value(), TodayFocus::stretch);
}

TEST_F(DenTodayTest, CrossingTheThresholdOffScreenLeavesTheFocusAlone) {
    // appear() is not called first, so the 50-minute crossing happens with the page off screen.
    sitFor(51);
    EXPECT_EQ(state->todayFocus.value(), std::nullopt);
}

TEST_F(DenTodayTest, ReduceMotionChangesTheFocusWithoutTheSpring) {
    reduceMotion.set(true);
    page->setTodayFocus(TodayFocus::water);
    EXPECT_EQ(state->todayFocus.value(), TodayFocus::water);
    EXPECT_FALSE(page->lastFocusChangeAnimated());
    // The setting is consulted at each focus change, so turning it off takes effect on the same
    // page. Clearing the focus is animated just like choosing one.
    reduceMotion.set(false);
    page->setTodayFocus(std::nullopt);
    EXPECT_TRUE(page->lastFocusChangeAnimated());
}

TEST_F(DenTodayTest, SecondDrinkRestartsTheFlash) {
    page->logTodayDrink();
    EXPECT_TRUE(state->flashTodayDone.value());
    // A flash lasts 0.6 s. The first would end at 0.6 s, but the second drink at 0.3 s moves the
    // end to 0.9 s, so the flag still holds at 0.8 s and is down at 0.91 s. If the first timer
    // were left running, the check at 0.8 s would fail.
    loop.advance(0.3);
    page->logTodayDrink();
    loop.advance(0.5);  // 0.8 s after the first
    EXPECT_TRUE(state->flashTodayDone.value());
    EXPECT_EQ(todayCardTexts(TodayFocus::water, page->figures()).colour, PaperInk::mint);
    loop.advance(0.11);
    EXPECT_FALSE(state->flashTodayDone.value());
    // Once the flash ends, the water card returns to its resting colour.
    EXPECT_EQ(todayCardTexts(TodayFocus::water, page->figures()).colour, PaperInk::sky);
}

TEST_F(DenTodayTest, FlashEndsWithTheViewsTasks) {
    page->flashTodayDone();
    state->cancelTasks();
    // One second is longer than the 0.6 s flash, so a surviving task would have lowered the flag
    // by now.
    loop.advance(1);
    EXPECT_TRUE(state->flashTodayDone.value());  // no task left to end it, as when the den closed
    EXPECT_FALSE(state->flashTodayTask.active());
}

TEST_F(DenTodayTest, BottomLineNamesTheReminderAndTheDaysFish) {
    // Twenty minutes sat out of the default 50 leaves the 30 in the text. The fish count is 0
    // because the fixture's wallet starts empty.
    sitFor(20);
    EXPECT_EQ(todayBottomLine(page->figures()),
              "下次提醒：30 分钟后 · 今天已拿 0 / 8 颗小鱼干（站立、喝水、拉伸会自动攒）。");
}

TEST_F(DenTodayTest, ThePresenceChangeRedrawsOnALaterTurn) {
    const std::uint64_t before = page->revision().value();
    // The signal arrives before the change it announces, so the redraw waits for the run loop. The
    // two signals sent before the loop runs merge into one revision step.
    presenceWillChange.set(1);
    presenceWillChange.set(2);
    EXPECT_EQ(page->revision().value(), before);
    loop.runPending();
    EXPECT_EQ(page->revision().value(), before + 1);
}

// --- The water card ---

struct ConfirmCase {
    DrinkSource source;
    bool oz;
    const char* title;
};
class TodayConfirmTest : public DenTodayTest, public ::testing::WithParamInterface<ConfirmCase> {};
TEST_P(TodayConfirmTest, TitleNamesTheCreditedAmount) {
    setUnitOz(GetParam().oz);
    // Choosing a kind also loads that kind's own starting amount, which the title is worked out
    // from.
    page->chooseDrink(GetParam().source);
    EXPECT_EQ(page->waterCard().confirmTitle, GetParam().title);
}
// Water names the amount itself, in the unit shown. The other kinds name the hydration they count
// for: coffee starts at 300 ml and is credited with 240.
INSTANTIATE_TEST_SUITE_P(Kinds, TodayConfirmTest,
                         ::testing::Values(ConfirmCase{DrinkSource::water, false, "记入 250 ml"},
                                           ConfirmCase{DrinkSource::water, true, "记入 8 oz"},
                                           ConfirmCase{DrinkSource::coffee, false, "记入 · 折合 240 ml"},
                                           ConfirmCase{DrinkSource::protein, false, "记入 · 折合 298 ml"},
                                           ConfirmCase{DrinkSource::tea, false, "记入 · 折合 238 ml"},
                                           ConfirmCase{DrinkSource::electrolyte, false, "记入 · 折合 550 ml"}));

struct StepCase {
    bool oz;
    std::int64_t from;
    int steps;
    std::int64_t to;
};
class TodayStepTest : public DenTodayTest, public ::testing::WithParamInterface<StepCase> {};
TEST_P(TodayStepTest, StepsInTheUnitShown) {
    setUnitOz(GetParam().oz);
    // The amount is held in millilitres even when the steps are taken in ounces.
    state->todayDrinkAmount.set(GetParam().from);
    page->stepDrinkAmount(GetParam().steps);
    EXPECT_EQ(state->todayDrinkAmount.value(), GetParam().to);
}
// Millilitres move by 50 between 50 and 1000. Ounces move by 2 between 2 and 34 after rounding to
// a whole ounce: 250 ml reads as 8 oz, so one step up is 10 oz, or 296 ml, and one down is 6 oz,
// or 177 ml. The ounce ceiling of 34 is 1005 ml, a little above the millilitre ceiling.
INSTANTIATE_TEST_SUITE_P(Steps, TodayStepTest,
                         ::testing::Values(StepCase{false, 1000, 1, 1000}, StepCase{false, 50, -1, 50},
                                           StepCase{false, 250, -1, 200}, StepCase{false, 250, 1, 300},
                                           StepCase{true, 250, 1, 296}, StepCase{true, 250, -1, 177},
                                           StepCase{true, 1005, 1, 1005}, StepCase{true, 59, -1, 59}));

TEST_F(DenTodayTest, SwitchingTheUnitKeepsTheMillilitres) {
    setUnitOz(true);
    // One step up goes from 8 oz to 10 oz, stored as 296 ml. Back in millilitres that figure is
    // shown as it is, not snapped to a multiple of 50.
    page->stepDrinkAmount(1);
    setUnitOz(false);
    EXPECT_EQ(page->waterCard().amountText, "296 ml");
}

TEST_F(DenTodayTest, ChoosingTheChosenKindAgainResetsTheAmount) {
    page->chooseDrink(DrinkSource::coffee);
    EXPECT_EQ(state->todayDrinkAmount.value(), 300);
    // Two steps of 50 ml take 300 to 400. Choosing coffee again then counts as a fresh choice and
    // restores 300.
    page->stepDrinkAmount(2);
    EXPECT_EQ(state->todayDrinkAmount.value(), 400);
    page->chooseDrink(DrinkSource::coffee);
    EXPECT_EQ(state->todayDrinkAmount.value(), 300);
}

TEST_F(DenTodayTest, LoggingHandsTheDrinkToTheWorldSaysItsLineAndKeepsTheChoice) {
    page->chooseDrink(DrinkSource::coffee);
    page->logTodayDrink();
    // This is an ASSERT because reading drinks[0] from an empty vector would be undefined.
    ASSERT_EQ(actions.drinks.size(), 1u);
    // The action receives the 300 ml poured, not the credited 240. The recording fake applies
    // drinkHydrationML to its tally, and the card reads the 240 back from there.
    EXPECT_EQ(actions.drinks[0], (RecordingTodayActions::Drink{DrinkSource::coffee, 300}));
    EXPECT_EQ(state->previewLine.value(), drinkPetLine(DrinkSource::coffee));
    EXPECT_TRUE(state->flashTodayDone.value());
    EXPECT_EQ(page->waterCard().waterText, "240");
    // The kind and amount stay as chosen, so the same drink can be logged again without picking it
    // anew.
    EXPECT_EQ(state->todayDrinkSource.value(), DrinkSource::coffee);
    EXPECT_EQ(state->todayDrinkAmount.value(), 300);
}

// --- The stand card ---

TEST_F(DenTodayTest, SittingFaceShowsTheMinutesAndTheDay) {
    // The 3 in the message comes from this tally and the 14 from the default active window,
    // whereas the 62 comes from the monitor.
    actions.tally.stand = 3;
    sitFor(62);
    const TodayStandCard card = page->standCard();
    EXPECT_EQ(card.face, TodayStandFace::sitting);
    EXPECT_EQ(card.title, "连续静坐提醒");
    EXPECT_EQ(card.number, "62");
    EXPECT_EQ(card.unit, "分");
    EXPECT_EQ(card.message, "已连续静坐 62 分钟（今日已站 3/14 小时），起身走两步吧。");
    EXPECT_EQ(card.primary, (TodayStandButton{"站起来了，别吵", TodayStandAction::confirmStoodUp}));
    EXPECT_EQ(card.secondary, (TodayStandButton{"暂停 1 小时", TodayStandAction::toggleReminderPause}));
}

TEST_F(DenTodayTest, StoodUpEndsTheStreakWithoutRecordingAStand) {
    sitFor(62);
    page->appear();
    // Running the action taken from the card checks the button's wiring as well as what the action
    // does.
    page->perform(page->standCard().primary.action);
    EXPECT_EQ(idle->sedentarySeconds().value(), 0);
    // Comparing the whole vector proves that there was one rewrite, stamped with the current loop
    // time.
    EXPECT_EQ(actions.widgetRewrites, std::vector<std::int64_t>{loop.epochMillis()});
    EXPECT_EQ(state->previewLine.value(), "行，算你动了。");
    EXPECT_TRUE(state->flashTodayDone.value());
    // The streak is no longer due, yet the focus stays on stand, where the card changes to its
    // other face.
    EXPECT_EQ(state->todayFocus.value(), TodayFocus::stand);
    const TodayStandCard card = page->standCard();
    EXPECT_EQ(card.face, TodayStandFace::stand);
    // rfind with position 0 tests for a prefix; the reminder time after it is left open.
    EXPECT_EQ(card.message.rfind("本轮已坐 0 分 · 下次提醒：", 0), 0u) << card.message;
    loop.advance(0.61);
    EXPECT_FALSE(state->flashTodayDone.value());
}

TEST_F(DenTodayTest, SittingFaceSecondaryPausesForAnHourThenResumes) {
    sitFor(62);
    const std::int64_t now = loop.epochMillis();
    // The secondary button is optional, and the dereference relies on the sitting face having one.
    page->perform(page->standCard().secondary->action);
    EXPECT_EQ(idle->pausedUntil().value(), now + 3'600'000);
    // The monitor keeps the end in epoch milliseconds, but the stored value is in seconds, hence
    // the division by 1000.
    EXPECT_EQ(standard.number("mac.reminder.pausedUntil.v1"), static_cast<double>(now + 3'600'000) / 1000.0);
    const TodayStandCard paused = page->standCard();
    // Pausing does not end the streak, so the card keeps its sitting face and the second button
    // turns into resume.
    ASSERT_EQ(paused.face, TodayStandFace::sitting);
    EXPECT_EQ(paused.secondary, (TodayStandButton{"恢复提醒", TodayStandAction::toggleReminderPause}));
    page->perform(paused.secondary->action);
    EXPECT_EQ(idle->pausedUntil().value(), std::nullopt);
    // Resuming removes the key rather than storing a zero, so its absence means no pause.
    EXPECT_FALSE(standard.contains("mac.reminder.pausedUntil.v1"));
}

TEST_F(DenTodayTest, StandFaceOffersPausesAndThenResume) {
    const TodayStandCard open = page->standCard();
    EXPECT_EQ(open.face, TodayStandFace::stand);
    EXPECT_EQ(open.primary, (TodayStandButton{"暂停提醒 1 小时", TodayStandAction::pauseOneHour}));
    EXPECT_EQ(open.secondary, (TodayStandButton{"暂停到明天", TodayStandAction::pauseUntilTomorrow}));
    page->perform(open.primary.action);
    const TodayStandCard paused = page->standCard();
    EXPECT_EQ(paused.primary, (TodayStandButton{"恢复提醒", TodayStandAction::resumeReminders}));
    // While paused, resuming is the one choice offered, so the second button is empty.
    EXPECT_EQ(paused.secondary, std::nullopt);
    EXPECT_NE(paused.message.find("暂停到 "), std::string::npos) << paused.message;
}

TEST_F(DenTodayTest, ResumingFromTheStandFaceZeroesTheSitting) {
    sitFor(20);
    page->perform(TodayStandAction::pauseOneHour);
    // The primary button has become resume because of the pause on the line before. Resuming here
    // also starts the sitting count afresh, so the 20 minutes drop to 0.
    page->perform(page->standCard().primary.action);
    EXPECT_EQ(idle->pausedUntil().value(), std::nullopt);
    EXPECT_EQ(page->figures().sittingMinutes, 0);
}

TEST_F(DenTodayTest, APauseThatRanOutCountsAsNone) {
    idle->setPausedUntil(loop.epochMillis() + 60'000, loop.epochMillis());
    EXPECT_TRUE(page->figures().isReminderPaused);
    // The clock is now one second past the 60 s pause, while the monitor still holds the old end.
    // The page has to compare that end with the current time, because a value being present does
    // not prove a running pause.
    loop.setEpochMillis(loop.epochMillis() + 61'000);  // the monitor has not cleared it
    ASSERT_TRUE(idle->pausedUntil().value().has_value());
    EXPECT_FALSE(page->figures().isReminderPaused);
    EXPECT_EQ(page->standCard().primary.action, TodayStandAction::pauseOneHour);
    // The toggle decides afresh: it pauses rather than resuming.
    page->toggleReminderPause();
    EXPECT_EQ(idle->pausedUntil().value(), loop.epochMillis() + 3'600'000);
}

struct TomorrowCase {
    int hour;
    int minute;
    // Minutes after midnight, with the second value as the wake time; when empty, no sleep window
    // is saved.
    std::optional<ReminderSettings::DayWindow> sleep;
    int endDay;  // of March 2026, local
    int endHour;
};
class TodayPauseTomorrowTest : public DenTodayTest, public ::testing::WithParamInterface<TomorrowCase> {};
TEST_P(TodayPauseTomorrowTest, EndsAtTheNextDaysWake) {
    if (GetParam().sleep) {
        saveSettings([](ReminderSettings& s) { s.sleepHours = *GetParam().sleep; });
    }
    setLocalTime(GetParam().hour, GetParam().minute);
    page->perform(page->standCard().secondary->action);
    // The optional is dereferenced next, so a missing pause has to stop the test here.
    ASSERT_TRUE(idle->pausedUntil().value().has_value());
    const LocalDateTime end = calendar.local(*idle->pausedUntil().value());
    EXPECT_EQ(end.day, GetParam().endDay);
    EXPECT_EQ(end.hour, GetParam().endHour);
    EXPECT_EQ(end.minute, 0);
}
// The wake time is the end of the sleep window: 1380 to 420 is 23:00 to 07:00, so the pause ends
// at 7:00. Without a saved window, or with the empty 600 to 600, it ends at 8:00. Tomorrow means
// the next calendar day: at 00:30 on the 10th the pause runs to the 11th, not to the same morning.
INSTANTIATE_TEST_SUITE_P(AcrossMidnight, TodayPauseTomorrowTest,
                         ::testing::Values(TomorrowCase{23, 30, std::nullopt, 11, 8},
                                           TomorrowCase{23, 30, ReminderSettings::DayWindow{1380, 420}, 11, 7},
                                           TomorrowCase{0, 30, std::nullopt, 11, 8},
                                           TomorrowCase{12, 0, ReminderSettings::DayWindow{600, 600}, 11, 8}));

struct ClockChangeCase {
    int month;
    int day;  // the evening before the clocks change
};
class TodayPauseClockChangeTest : public DenTodayTest, public ::testing::WithParamInterface<ClockChangeCase> {};
TEST_P(TodayPauseClockChangeTest, PauseUntilTomorrowEndsAtEightOnTheClock) {
    // Central European time: clocks go forward on 29 March 2026 and back on 25 October.
    calendar = Calendar::fixed("CET-1CEST,M3.5.0,M10.5.0/3");
    // build() hands the calendar to the monitor, so it must run again after the zone changes and
    // before the clock is set.
    build();
    LocalDateTime evening;
    evening.year = 2026;
    evening.month = GetParam().month;
    evening.day = GetParam().day;
    evening.hour = 23;
    evening.minute = 30;
    loop.setEpochMillis(calendar.epochMillisOf(evening));
    page->perform(TodayStandAction::pauseUntilTomorrow);
    ASSERT_TRUE(idle->pausedUntil().value().has_value());
    const LocalDateTime end = calendar.local(*idle->pausedUntil().value());
    // The end is checked as a wall-clock time because the elapsed time differs. From 23:30 to 8:00
    // is 7.5 hours in the March row and 9.5 in the October row; adding the usual 8.5 would land on
    // 9:00 or 7:00.
    EXPECT_EQ(end.day, GetParam().day + 1);
    EXPECT_EQ(end.hour, 8);
    EXPECT_EQ(end.minute, 0);
    const std::string message = page->standCard().message;
    EXPECT_NE(message.find("暂停到明天 8:00"), std::string::npos) << message;
}
// Both evenings fall before the last day of their month, so adding 1 to the day is enough for the
// check.
INSTANTIATE_TEST_SUITE_P(ClockChanges, TodayPauseClockChangeTest,
                         ::testing::Values(ClockChangeCase{3, 28}, ClockChangeCase{10, 24}));

// --- The stretch card ---

TEST_F(DenTodayTest, StretchCardWaitsForThePet) {
    TodayStretchCard card = page->stretchCard();
    EXPECT_EQ(card.number, "0");
    EXPECT_EQ(card.unit, "组");
    EXPECT_EQ(card.buttonTitle, "开始一起拉伸");
    EXPECT_TRUE(card.buttonEnabled);
    page->startStretch();
    EXPECT_EQ(actions.stretchOpens, 1);

    // While the pet is on its way the button is disabled, and startStretch() refuses by itself as
    // well: the count stays at 1 after the second call.
    awaitingArrival.set(true);
    card = page->stretchCard();
    EXPECT_EQ(card.buttonTitle, "正在赶过来…");
    EXPECT_FALSE(card.buttonEnabled);
    EXPECT_DOUBLE_EQ(card.buttonOpacity, 0.72);
    page->startStretch();
    EXPECT_EQ(actions.stretchOpens, 1);

    awaitingArrival.set(false);
    EXPECT_EQ(page->stretchCard().buttonTitle, "开始一起拉伸");
    // Neither call to startStretch() put a line in the preview, unlike logging a drink or
    // confirming a stand.
    EXPECT_EQ(state->previewLine.value(), std::nullopt);
}

}  // namespace
}  // namespace nappaw::test
