// Snacks with their cool-down and logged drinks with their lines, and the drink tables.
#include "CommandsFixture.hpp"
#include "base/Calendar.hpp"
#include "characters/CharacterDirector.hpp"
#include "wellness/DrinkSource.hpp"
#include "world/commands/Commands.hpp"
#include "world/locomotion/Settling.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using SnackTest = CommandsTest;

// The pet starts perched, so the snack has to move it as well as feed it: the activity becomes a
// floor pause and y lands exactly on floorY. The line, pose, squash and haptic cue are all there
// when feedSnack returns, before the loop runs.
TEST_F(SnackTest, ASnackOnTheTreeIsEatenOnTheFloorWithAFlashAndAHappyPose) {
    start();
    ASSERT_EQ(w().activity().value().kind, K::perchedTop);
    w().commandsFamily().feedSnack();
    EXPECT_EQ(line(), "吃完了，味道不错。");
    EXPECT_EQ(w().activity().value().kind, K::groundPaused);
    EXPECT_DOUBLE_EQ(w().petPos().value().y, w().floorY());
    EXPECT_TRUE(w().isFeedingSnack().value());
    EXPECT_TRUE(w().settleSquash().value());
    EXPECT_EQ(w().director().state().value(), CharacterState::happy);
    EXPECT_TRUE(felt(MacHapticCue::drinkLogged));
    EXPECT_EQ(away.snacksFed, 0);  // recorded in a task of its own
    loop.runPending();
    EXPECT_EQ(away.snacksFed, 1);
    // The two effects end separately: the squash is over by 0.12 s, and the feeding flag is
    // checked 1.42 s after the snack.
    loop.advance(0.12);
    EXPECT_FALSE(w().settleSquash().value());
    loop.advance(1.3);
    EXPECT_FALSE(w().isFeedingSnack().value());
}

// One second attempt at feeding, described by how far uptime and the wall clock moved since the
// first.
struct CooldownCase {
    // Uptime between the two snacks, the value the cool-down is measured by.
    double secondsLater;
    double wallClockJumpSeconds;  // the wall clock moved by this much meanwhile
    bool fedAgain;
};

class SnackCooldownTest : public CommandsTest, public ::testing::WithParamInterface<CooldownCase> {};

// The cool-down runs on uptime: a wall clock set back or forward neither opens nor closes it.
TEST_P(SnackCooldownTest, ASecondSnackWithinFiveSecondsOfUptimeIsRefused) {
    const CooldownCase& c = GetParam();
    start();
    w().commandsFamily().feedSnack();
    loop.runPending();
    ASSERT_EQ(away.snacksFed, 1);
    // Kept to show that a refused snack leaves the stamp alone. If a refusal moved it, repeated
    // attempts would keep pushing the end of the cool-down away.
    const auto firstAt = w().commandsFamily().lastSnackFedAt();
    loop.advance(c.secondsLater);
    // Changes the wall clock after uptime has advanced, so the two disagree. A jump of 3600 s adds
    // 3,600,000 ms; the product is a double, hence the cast.
    loop.setEpochMillis(loop.epochMillis() + static_cast<std::int64_t>(c.wallClockJumpSeconds * 1000));
    w().commandsFamily().feedSnack();
    // Runs queued recordings before counting. Without this, a wrongly accepted snack would still
    // show a count of 1.
    loop.runPending();
    if (c.fedAgain) {
        EXPECT_EQ(line(), "吃完了，味道不错。");
        EXPECT_EQ(away.snacksFed, 2);
        EXPECT_NE(w().commandsFamily().lastSnackFedAt(), firstAt);
    } else {
        EXPECT_EQ(line(), "刚咽下去，慢一点。");
        EXPECT_EQ(away.snacksFed, 1);
        EXPECT_EQ(w().commandsFamily().lastSnackFedAt(), firstAt);
    }
}

// The limit itself counts as over: 4.9 s is refused and 5.0 s is fed. After 1 s of uptime even a
// clock set a day ahead does not help, and after 6 s a clock set back an hour does not hinder.
INSTANTIATE_TEST_SUITE_P(Times, SnackCooldownTest,
                         ::testing::Values(CooldownCase{4.9, 0, false}, CooldownCase{5.0, 0, true},
                                           CooldownCase{1.0, 3600, false}, CooldownCase{1.0, 86400, false},
                                           CooldownCase{6.0, -3600, true}));

// The refusal leaves lastSnackFedAt empty, so asking too early does not spend the cool-down and
// the pet can eat as soon as it has come over.
TEST_F(SnackTest, APetElsewhereAsksToBeCalledFirst) {
    away.setLocation(MacPetLocation::watch);
    start();
    w().commandsFamily().feedSnack();
    EXPECT_EQ(line(), "先叫我过来，再给我吃。");
    EXPECT_FALSE(w().isFeedingSnack().value());
    EXPECT_EQ(w().commandsFamily().lastSnackFedAt(), std::nullopt);
}

// The pet is set down first so that the snack meets a floor pause already running, not the perch
// of the first test.
TEST_F(SnackTest, ASnackRevealsTheHiddenPlaygroundAndExtendsAFloorPause) {
    start();
    w().settlingFamily().setDownOnFloor(1.0);
    ASSERT_EQ(w().activity().value().kind, K::groundPaused);
    // Nothing else shows the playground again before the check, so feedSnack itself has to reveal
    // it.
    w().commandsFamily().hideFromDesktop();
    w().commandsFamily().feedSnack();
    EXPECT_FALSE(w().isPlaygroundHidden());
    // The pause now lasts 5 s from the snack.
    loop.advance(4.8);
    EXPECT_EQ(w().activity().value().kind, K::groundPaused);
}

// One logged drink with the total and the unit setting that go into its line.
struct DrinkLineCase {
    DrinkSource source;
    // The day's total that the faked record answers with, not the amount of this drink.
    std::int64_t totalML;
    std::optional<bool> prefersOunces;  // none: nothing stored
    const char* line;
};

class DrinkLineTest : public CommandsTest, public ::testing::WithParamInterface<DrinkLineCase> {};

TEST_P(DrinkLineTest, TheWaterLineTellsTodaysTotalInTheUsersUnit) {
    const DrinkLineCase& c = GetParam();
    // Writes the key for a stored true or false and leaves it absent for none. The first two water
    // rows show that absent and false both read as ml.
    if (c.prefersOunces) defaults.setBool("me.unitOz", *c.prefersOunces);
    away.tally.waterML = c.totalML;
    start();
    // The last argument says whether the amount is the source's default; here 250 ml is given
    // outright.
    const DrinkDayTally record = w().commandsFamily().drinkLogged(c.source, 250, false);
    // The fake does not add the 250 ml, so the returned record and the spoken line both have to
    // come from its tally.
    EXPECT_EQ(record.waterML, c.totalML);
    EXPECT_EQ(line(), c.line);
    EXPECT_EQ(away.lastDrinkSource, c.source);
    EXPECT_EQ(away.lastDrinkAmountML, 250);
}

// 1000 ml is about 33.8 oz and is told as 34. 10 ml is about 0.34 oz, which would round to 0, but
// a drink above zero shows at least 1. The coffee and milk lines carry no total, so the unit makes
// no difference there.
INSTANTIATE_TEST_SUITE_P(
    Lines, DrinkLineTest,
    ::testing::Values(DrinkLineCase{DrinkSource::water, 1000, std::nullopt, "今天 1000 ml 了。算你乖。"},
                      DrinkLineCase{DrinkSource::water, 1000, false, "今天 1000 ml 了。算你乖。"},
                      DrinkLineCase{DrinkSource::water, 1000, true, "今天 34 oz 了。算你乖。"},
                      DrinkLineCase{DrinkSource::water, 10, true, "今天 1 oz 了。算你乖。"},
                      DrinkLineCase{DrinkSource::coffee, 1000, std::nullopt, "又是咖啡。那我的碗你也要喝水。"},
                      DrinkLineCase{DrinkSource::milk, 0, true, "牛奶我不能喝。你替我喝完。"}));

TEST_F(SnackTest, ALoggedDrinkRestartsTheDrinkClockAndWakesTheDozingPet) {
    start();
    // A snooze far in the future, so that it can be gone at the end only because the drink cleared
    // it.
    idleMonitor->drinkSnoozedUntil = 5000.0;
    w().director().setPresence(PelkoPresence::dozing);
    // Moves uptime on from the start, so that a drink clock equal to the current uptime proves a
    // restart.
    loop.advance(2);
    w().commandsFamily().drinkLogged(DrinkSource::tea, 0, true);
    EXPECT_EQ(away.drinks, 1);
    EXPECT_TRUE(away.lastDrinkUsedDefault);
    EXPECT_EQ(idleMonitor->lastDrinkOrReminderAt, loop.uptimeSeconds());
    EXPECT_EQ(idleMonitor->drinkSnoozedUntil, std::nullopt);
    EXPECT_EQ(w().director().presence().value(), PelkoPresence::awake);
    // No drink clip in this world: the happy pose stands in.
    EXPECT_EQ(w().director().state().value(), CharacterState::happy);
    EXPECT_EQ(line(), "热茶我闻闻，不舔。给你记上了。");
}

TEST_F(SnackTest, WithClipsTheDrinkPlaysThePatClipAtUserPriorityInsteadOfTheHappyPose) {
    addGraphClips();
    addClip("act.pat", 45);
    start();
    ASSERT_TRUE(w().canPlayCatalogClips());
    w().commandsFamily().drinkLogged(DrinkSource::water, 250, false);
    EXPECT_TRUE(logged("打断起片(user) ambient act.pat[0…末]"));
    EXPECT_FALSE(w().settleSquash().value());
    // 250 ml was logged, yet the line says 0: the total comes from the faked tally, which is still
    // at zero.
    EXPECT_EQ(line(), "今天 0 ml 了。算你乖。");
}

// Location decides on speech alone; the drink itself still counts.
TEST_F(SnackTest, ADrinkWhileThePetIsAwayIsRecordedSilently) {
    away.setLocation(MacPetLocation::iphone);
    start();
    w().commandsFamily().drinkLogged(DrinkSource::water, 250, false);
    EXPECT_EQ(away.drinks, 1);
    EXPECT_EQ(line(), std::nullopt);
}

TEST_F(SnackTest, ABenchWorldRecordsNothingAndAnswersAnEmptyDay) {
    // A total other than zero, so that an answer read from the record could not pass for an empty
    // day.
    away.tally.waterML = 700;
    start(PlaygroundWorldMode::bench);
    idleMonitor->drinkSnoozedUntil = 99.0;
    const double drinkClock = idleMonitor->lastDrinkOrReminderAt;
    // Time passes so that a restarted drink clock would differ from the value saved above.
    loop.advance(5);
    const DrinkDayTally record = w().commandsFamily().drinkLogged(DrinkSource::water, 250, false);
    EXPECT_EQ(record, DrinkDayTally{});
    EXPECT_EQ(away.drinks, 0);
    EXPECT_EQ(idleMonitor->lastDrinkOrReminderAt, drinkClock);
    EXPECT_EQ(idleMonitor->drinkSnoozedUntil, 99.0);
}

TEST(DrinkTables, HydrationDefaultAmountsAndAmountTexts) {
    // What 250 ml of each source counts for as water. Coffee gives 200, a share of 0.8. Protein
    // fits 0.85, where 212.5 rounds up to 213, and tea fits 0.95, where 237.5 becomes 238.
    // Electrolyte counts for more than was drunk.
    const std::pair<DrinkSource, std::int64_t> hydration250[] = {
        {DrinkSource::water, 250}, {DrinkSource::coffee, 200}, {DrinkSource::protein, 213},
        {DrinkSource::tea, 238},   {DrinkSource::electrolyte, 275}, {DrinkSource::milk, 225}};
    for (const auto& [source, water] : hydration250) {
        EXPECT_EQ(drinkHydrationML(source, 250), water) << rawValue(source);
        // Rounding keeps a single millilitre at 1 for all six sources: 0.8 goes up and 1.1 goes
        // down. Zero and negative amounts give 0.
        EXPECT_EQ(drinkHydrationML(source, 1), 1) << rawValue(source);
        EXPECT_EQ(drinkHydrationML(source, 0), 0) << rawValue(source);
        EXPECT_EQ(drinkHydrationML(source, -10), 0) << rawValue(source);
    }
    EXPECT_EQ(drinkDefaultAmountML(DrinkSource::coffee), 300);
    EXPECT_EQ(drinkDefaultAmountML(DrinkSource::electrolyte), 500);
    // Ounces round to the nearest whole number: 250 ml is about 8.45 and gives 8, 45 ml is about
    // 1.52 and gives 2. 10 ml is lifted to 1, while zero and below show 0 in both units.
    const std::tuple<std::int64_t, const char*, const char*> texts[] = {
        {250, "8", "250"}, {10, "1", "10"}, {45, "2", "45"}, {0, "0", "0"}, {-5, "0", "0"}};
    for (const auto& [ml, oz, inMl] : texts) {
        EXPECT_EQ(waterAmountText(WaterUnit::oz, ml), oz) << ml;
        EXPECT_EQ(waterAmountText(WaterUnit::ml, ml), inMl) << ml;
    }
}

TEST(DrinkTables, TheStandardSuiteDecidesTheUnitWhenItHoldsAValue) {
    MemoryDefaults standard;
    MemoryDefaults group;
    EXPECT_FALSE(waterUnitIsOzPreferred(&standard, &group));
    group.setBool("me.unitOz", true);
    EXPECT_TRUE(waterUnitIsOzPreferred(&standard, &group));
    // A stored false is a value too, so it overrides the group's true; the group counts when the
    // standard suite holds nothing.
    standard.setBool("me.unitOz", false);
    EXPECT_FALSE(waterUnitIsOzPreferred(&standard, &group));
    // Null suites are accepted and give the ml default.
    EXPECT_FALSE(waterUnitIsOzPreferred(nullptr, nullptr));
}

TEST(DrinkTables, ThePetHereKeepsTheDaysWaterAndStartsAfreshNextDay) {
    HerePresence here;
    // A fixed zone keeps the day boundary the same on whatever machine runs the test.
    const Calendar calendar = Calendar::fixed("UTC0");
    const PresenceDate morning = PresenceDate::fromMillis(1'765'000'000'000);  // 2025-12-06 05:46 UTC
    for (int i = 0; i < 3; ++i) here.recordDrink(DrinkSource::water, 250, false, morning, calendar);
    // Amount 0 with the default flag set takes coffee's default of 300 ml, which counts as 300 ×
    // 0.8 = 240 ml of water. One hour later is still the same UTC day.
    const DrinkDayTally day = here.recordDrink(DrinkSource::coffee, 0, true, morning.plusSeconds(3600), calendar);
    EXPECT_EQ(day.drinks, 4);
    EXPECT_EQ(day.waterML, 750 + 240);
    // 86,400 s after the first drink is the next UTC day, so the count and the water both start
    // from zero before this drink is added.
    const DrinkDayTally next = here.recordDrink(DrinkSource::water, 250, false, morning.plusSeconds(86400), calendar);
    EXPECT_EQ(next.drinks, 1);
    EXPECT_EQ(next.waterML, 250);
}

}  // namespace
}  // namespace nappaw::test
