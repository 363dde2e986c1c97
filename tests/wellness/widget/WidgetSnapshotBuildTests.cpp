/*
 * Checks what a snapshot shows for a given moment, built from the day record, the widgets' own
 * record and the reminder settings. Most tests store one or more records, build at a chosen time
 * of day and compare the counts, goals, poster, chase and next reminder. The age of the records
 * decides much of the result: a record from yesterday gives no counts, and of the widget record
 * and the settings the newer one sets goals and windows. Tables cover the edges of the time
 * windows, mostly with one look a second before the end and one right at it.
 */
#include <limits>

#include "wellness/widget/WidgetFixture.hpp"

namespace nappaw::widgettest {
namespace {

// At 10:00 the default sleeping window is not running, so the resting loaf poster shows rather
// than the curled one.
TEST_F(WidgetTest, NothingStoredShowsAnEmptyDayWithDefaultGoals) {
    const WidgetSnapshot s = build(at(10, 0));
    EXPECT_EQ(s.standDone, 0);
    EXPECT_EQ(s.drinkCups, 0);
    EXPECT_EQ(s.waterML, 0);
    EXPECT_EQ(s.stretchSets, 0);
    EXPECT_EQ(s.standGoal, 14);
    EXPECT_EQ(s.drinkGoalCups, 8);
    EXPECT_FALSE(s.hasDataToday);
    EXPECT_EQ(s.posterFrame, WidgetPosterFrame::loaf);
    EXPECT_EQ(s.petName, "77");
    EXPECT_EQ(s.skinID, "builtin.77art");
    EXPECT_EQ(s.place, WidgetPetPlace::mac);
    EXPECT_TRUE(s.isPetHere);
    EXPECT_FALSE(s.isSleepingWindow);
}

// Start and end are minutes of the day, so 1320 is 22:00; an end before the start lies on the next
// day.
struct HoursCase {
    std::int64_t start;
    std::int64_t end;
    std::int64_t hours;
};

class WakingHours : public ::testing::TestWithParam<HoursCase> {};

TEST_P(WakingHours, GiveTheStandGoal) {
    EXPECT_EQ(widgetWholeHours({GetParam().start, GetParam().end}), GetParam().hours);
}

// Part hours are dropped, but the result is at least 1: 22:00 to 6:00 gives 8, 0 to 1439 gives 23,
// and 20 minutes or an empty window give 1. The last two results agree with wrapping both ends
// into a day of 1440 minutes: kMin to kMax leaves 735 minutes, hence 12, and the reverse leaves
// 705, hence 11.
INSTANTIATE_TEST_SUITE_P(Cases, WakingHours,
                         ::testing::Values(HoursCase{480, 1320, 14}, HoursCase{1320, 360, 8}, HoursCase{600, 620, 1},
                                           HoursCase{600, 630, 1}, HoursCase{600, 600, 1}, HoursCase{0, 1439, 23},
                                           // Outside values never overflow.
                                           HoursCase{kMin, kMax, 12}, HoursCase{kMax, kMin, 11}));

TEST_F(WidgetTest, WakingWindowOfTheWidgetRecordSetsTheGoalWithoutSettings) {
    WidgetSupplementalState s;
    // 22:00 to 6:00 crosses midnight and makes 8 hours.
    s.activeStartMinute = 1320;
    s.activeEndMinute = 360;
    s.updatedAt = at(9, 0);
    putSupplemental(s);
    EXPECT_EQ(build(at(10, 0)).standGoal, 8);
}

TEST_F(WidgetTest, YesterdaysRecordsCountAsANewDayButKeepTheNextReminder) {
    WidgetSupplementalState s;
    // At 0:01 a running window would hide the next reminder and show the curled poster, and the
    // checks below would then say nothing about the new day.
    s.sleepStartMinute = s.sleepEndMinute = 0;  // no sleeping window
    s.chaseLevel = 2;
    s.activeReminderKind = "drink";
    // Only two minutes old when looked at, so its 15 minutes are not over: the change of day is
    // what drops it.
    s.chaseSetAt = at(23, 59, 0, -1);
    s.drinkCups = 5;
    s.updatedAt = at(23, 59, 0, -1);
    putSupplemental(s);
    TodayState t;
    t.standDone = 6;
    t.waterML = 1500;
    t.stretchSets = 2;
    // Half a minute past at 0:01, which is still inside the minute a reminder may be late.
    t.nextReminderAt = at(0, 0, 30);
    t.updatedAt = at(23, 59, 0, -1);
    putToday(t);

    const WidgetSnapshot snap = build(at(0, 1));
    EXPECT_EQ(snap.standDone, 0);
    EXPECT_EQ(snap.drinkCups, 0);
    EXPECT_EQ(snap.waterML, 0);
    EXPECT_EQ(snap.stretchSets, 0);
    EXPECT_EQ(snap.chaseLevel, 0);
    EXPECT_FALSE(snap.activeReminderKind);
    EXPECT_EQ(snap.posterFrame, WidgetPosterFrame::loaf);
    EXPECT_FALSE(snap.hasDataToday);
    EXPECT_EQ(snap.nextReminderAt, at(0, 0, 30));
}

// The start minute belongs to the window and the end minute does not: with 1320 to 480 the pet
// sleeps at 22:00 and 7:59 but not at 8:00. Equal start and end make no window, not a whole day.
struct SleepCase {
    std::int64_t start;
    std::int64_t end;
    int hour;
    int minute;
    bool sleeping;
};

// WidgetTest is already a googletest fixture, so only the parameter interface is added;
// TestWithParam would bring in the Test base a second time.
class SleepingWindow : public WidgetTest, public ::testing::WithParamInterface<SleepCase> {};

TEST_P(SleepingWindow, DecidesTheCurledPoster) {
    const SleepCase& c = GetParam();
    WidgetSupplementalState s;
    s.sleepStartMinute = c.start;
    s.sleepEndMinute = c.end;
    s.updatedAt = at(6, 0);
    putSupplemental(s);
    const WidgetSnapshot snap = build(at(c.hour, c.minute));
    EXPECT_EQ(snap.isSleepingWindow, c.sleeping);
    // No chase or poster is stored, so the window alone chooses between the two frames.
    EXPECT_EQ(snap.posterFrame, c.sleeping ? WidgetPosterFrame::curlSleep : WidgetPosterFrame::loaf);
}

INSTANTIATE_TEST_SUITE_P(Cases, SleepingWindow,
                         ::testing::Values(SleepCase{1320, 480, 22, 0, true}, SleepCase{1320, 480, 7, 59, true},
                                           SleepCase{1320, 480, 8, 0, false}, SleepCase{1320, 480, 21, 59, false},
                                           SleepCase{780, 840, 13, 30, true}, SleepCase{780, 840, 14, 0, false},
                                           SleepCase{600, 600, 10, 0, false}));

TEST_F(WidgetTest, SleepingWindowHidesTheChaseAndTheNextReminder) {
    WidgetSupplementalState s;
    s.chaseLevel = 4;
    s.activeReminderKind = "sedentary";
    // Five minutes old at the look, and the reminder below is 20 minutes ahead: both would show if
    // the default sleeping window did not cover 22:10.
    s.chaseSetAt = at(22, 5);
    s.updatedAt = at(22, 5);
    putSupplemental(s);
    TodayState t;
    t.nextReminderAt = at(22, 30);
    t.updatedAt = at(22, 0);
    putToday(t);
    const WidgetSnapshot snap = build(at(22, 10));
    EXPECT_TRUE(snap.isSleepingWindow);
    EXPECT_EQ(snap.chaseLevel, 0);
    EXPECT_FALSE(snap.nextReminderAt);
    EXPECT_EQ(snap.posterFrame, WidgetPosterFrame::curlSleep);
}

// Without a stored cup count the cups are the day's millilitres divided by the cup size: 1000 /
// 250 is 4 with the default size, and 1000 / 50 is 20 once 30 has been raised to the smallest
// size.
TEST_F(WidgetTest, CupsComeFromMillilitresWhenTheWidgetNeverCountedThem) {
    WidgetSupplementalState s;
    s.updatedAt = at(9, 0);
    TodayState t;
    t.waterML = 1000;
    t.updatedAt = at(9, 0);
    putToday(t);
    putSupplemental(s);
    EXPECT_EQ(build(at(10, 0)).drinkCups, 4);
    s.cupSizeML = 30;  // counts as 50 ml
    putSupplemental(s);
    EXPECT_EQ(build(at(10, 0)).drinkCups, 20);
    // Both records carry 9:00, and at equal times the widgets' own count is taken over the one
    // worked out from millilitres.
    s.drinkCups = 7;  // counted by the widget state, and no older than the day record
    putSupplemental(s);
    EXPECT_EQ(build(at(10, 0)).drinkCups, 7);
}

TEST_F(WidgetTest, NegativeStoredCountsReadAsZero) {
    TodayState t;
    t.standDone = -4;
    t.waterML = kMin;
    t.stretchSets = -1;
    t.updatedAt = at(9, 0);
    putToday(t);
    const WidgetSnapshot snap = build(at(10, 0));
    EXPECT_EQ(snap.standDone, 0);
    EXPECT_EQ(snap.waterML, 0);
    EXPECT_EQ(snap.drinkCups, 0);
    EXPECT_EQ(snap.stretchSets, 0);
    // The record is from today, but with its counts read as zero it does not pass for data.
    EXPECT_FALSE(snap.hasDataToday);
}

// A poster or chase set at one time, looked at another.
struct TimingCase {
    // The kind decides how long the poster or chase lasts; the look time is compared with the end
    // that follows from kind and set time.
    const char* kind;
    int setH, setM, setS;
    int lookH, lookM, lookS;
    bool showing;
};

class PosterTiming : public WidgetTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(PosterTiming, ShowsTheStoredPosterUntilItsEnd) {
    const TimingCase& c = GetParam();
    WidgetSupplementalState s;
    // A frame that differs from the loaf shown as fallback, so the check can tell a running poster
    // from an ended one.
    s.posterFrame = WidgetPosterFrame::slowblink;
    s.posterFrameKind = c.kind;
    s.posterFrameSetAt = at(c.setH, c.setM, c.setS);
    s.updatedAt = at(9, 0);
    putSupplemental(s);
    const WidgetSnapshot snap = build(at(c.lookH, c.lookM, c.lookS));
    EXPECT_EQ(snap.posterFrame, c.showing ? WidgetPosterFrame::slowblink : WidgetPosterFrame::loaf);
}

// Drink and stretch posters last 15 minutes from their set time. A stand poster ends at minute 55
// of its hour, whether set at 10:10 or 10:50; set at 10:57, when that minute has gone by, it gets
// 15 minutes and ends at 11:12. The end itself no longer shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, PosterTiming,
    ::testing::Values(TimingCase{"stand", 10, 10, 0, 10, 54, 59, true}, TimingCase{"stand", 10, 10, 0, 10, 55, 0, false},
                      TimingCase{"stand", 10, 50, 0, 10, 54, 59, true}, TimingCase{"stand", 10, 50, 0, 10, 55, 0, false},
                      TimingCase{"stand", 10, 57, 0, 11, 11, 59, true}, TimingCase{"stand", 10, 57, 0, 11, 12, 0, false},
                      TimingCase{"drink", 10, 50, 0, 11, 4, 59, true}, TimingCase{"drink", 10, 50, 0, 11, 5, 0, false},
                      TimingCase{"stretch", 10, 10, 0, 10, 24, 59, true}, TimingCase{"stretch", 10, 10, 0, 10, 25, 0, false},
                      // Set in the future (a clock that went back): 30 s are tolerated.
                      TimingCase{"drink", 10, 0, 30, 10, 0, 0, true}, TimingCase{"drink", 10, 0, 31, 10, 0, 0, false}));

class ChaseTiming : public WidgetTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(ChaseTiming, RunsUntilItsEnd) {
    const TimingCase& c = GetParam();
    WidgetSupplementalState s;
    s.chaseLevel = 2;
    s.activeReminderKind = c.kind;
    s.chaseSetAt = at(c.setH, c.setM, c.setS);
    s.updatedAt = at(9, 0);
    putSupplemental(s);
    const WidgetSnapshot snap = build(at(c.lookH, c.lookM, c.lookS));
    // Level, kind and poster go together: once the chase has ended, none of the three is left in
    // the snapshot, though the record still holds the level and kind.
    EXPECT_EQ(snap.chaseLevel, c.showing ? 2 : 0);
    EXPECT_EQ(snap.activeReminderKind, c.showing ? std::optional<std::string>(c.kind) : std::nullopt);
    EXPECT_EQ(snap.posterFrame, c.showing ? WidgetPosterFrame::yawn : WidgetPosterFrame::loaf);
}

// A stand chase begun earlier in the hour ends at minute 55, so one from 10:05 still runs at
// 10:54. Minute 55 itself counts as late: begun at 10:55, the chase still runs at 11:09. The drink
// and sedentary cases keep to 15 minutes, and a set time 31 s ahead of the clock shows nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChaseTiming,
    ::testing::Values(TimingCase{"stand", 10, 50, 0, 10, 54, 59, true}, TimingCase{"stand", 10, 50, 0, 10, 55, 0, false},
                      TimingCase{"stand", 10, 5, 0, 10, 54, 0, true},
                      // A stand chase begun in the hour's last five minutes runs its 15 minutes
                      // instead of ending at once.
                      TimingCase{"stand", 10, 57, 0, 10, 57, 0, true}, TimingCase{"stand", 10, 57, 0, 11, 11, 59, true},
                      TimingCase{"stand", 10, 57, 0, 11, 12, 0, false}, TimingCase{"stand", 10, 55, 0, 11, 9, 0, true},
                      TimingCase{"drink", 10, 57, 0, 11, 11, 59, true}, TimingCase{"drink", 10, 57, 0, 11, 12, 0, false},
                      TimingCase{"sedentary", 10, 0, 0, 10, 14, 59, true},
                      TimingCase{"sedentary", 10, 0, 31, 10, 0, 0, false}));

TEST_F(WidgetTest, ChaseLevelPicksThePosterAndAnAbsentPetShowsNone) {
    // Levels go in steps of two, and from 5 upwards the frame stays the same, so even kMax needs
    // no upper limit.
    const std::vector<std::pair<std::int64_t, WidgetPosterFrame>> levels{
        {1, WidgetPosterFrame::yawn},     {2, WidgetPosterFrame::yawn},       {3, WidgetPosterFrame::airplane},
        {4, WidgetPosterFrame::airplane}, {5, WidgetPosterFrame::backturned}, {kMax, WidgetPosterFrame::backturned}};
    for (const auto& [level, frame] : levels) {
        WidgetSupplementalState s;
        s.chaseLevel = level;
        s.activeReminderKind = "sedentary";
        s.chaseSetAt = at(10, 0);
        s.updatedAt = at(10, 0);
        putSupplemental(s);
        EXPECT_EQ(build(at(10, 5)).posterFrame, frame) << level;
    }
    // With the pet on the phone no poster is shown, yet the chase level and kind are still
    // reported. No presence record is stored, so the time away comes from the widgets' own place
    // time.
    WidgetSupplementalState away;
    away.chaseLevel = 3;
    away.activeReminderKind = "drink";
    away.chaseSetAt = at(10, 0);
    away.petPlace = WidgetPetPlace::iphone;
    away.petPlaceUpdatedAt = at(9, 0);
    away.updatedAt = at(10, 0);
    putSupplemental(away);
    const WidgetSnapshot snap = build(at(10, 5));
    EXPECT_FALSE(snap.posterFrame);
    EXPECT_EQ(snap.chaseLevel, 3);
    EXPECT_EQ(snap.activeReminderKind, "drink");
    EXPECT_FALSE(snap.isPetHere);
    EXPECT_EQ(snap.awaySince, at(9, 0));
}

TEST_F(WidgetTest, NextReminderShowsUpToAMinuteLate) {
    TodayState t;
    t.updatedAt = at(9, 0);
    // 59 s late at 10:00 and still shown; the second value is 61 s late and is dropped.
    t.nextReminderAt = at(9, 59, 1);
    putToday(t);
    EXPECT_EQ(build(at(10, 0)).nextReminderAt, at(9, 59, 1));
    t.nextReminderAt = at(9, 58, 59);
    putToday(t);
    EXPECT_FALSE(build(at(10, 0)).nextReminderAt);
}

TEST_F(WidgetTest, DayRecordMoodShowsForFifteenMinutesWhenNewest) {
    TodayState t;
    // A mood of the day record can choose the poster too: remind3 gives the same frame as chase
    // level 3, though no chase is stored.
    t.mood = "remind3";
    t.updatedAt = at(10, 0);
    putToday(t);
    EXPECT_EQ(build(at(10, 14, 59)).posterFrame, WidgetPosterFrame::airplane);
    EXPECT_EQ(build(at(10, 15)).posterFrame, WidgetPosterFrame::loaf);
    WidgetSupplementalState s;
    s.updatedAt = at(10, 0);  // not older than the day record: its mood does not count
    putSupplemental(s);
    EXPECT_EQ(build(at(10, 5)).posterFrame, WidgetPosterFrame::loaf);
}

TEST_F(WidgetTest, NameIsTrimmedAndNeverEmpty) {
    WidgetSupplementalState s;
    s.petName = "  团子\n";
    putSupplemental(s);
    EXPECT_EQ(build(at(10, 0)).petName, "团子");
    // A name made only of white space is empty after trimming and gives way to the default name.
    s.petName = " \n\t";
    putSupplemental(s);
    EXPECT_EQ(build(at(10, 0)).petName, "77");
}

TEST_F(WidgetTest, NewerSettingsSpeakForGoalsAndWindows) {
    WidgetSupplementalState s;
    s.drinkGoalCups = 5;
    s.updatedAt = at(9, 0);
    putSupplemental(s);
    ReminderSettings r;
    // Goals below 1 are raised to 1. The other values are in minutes of the day: active from 10:00
    // to 18:00 gives a stand goal of 8, and sleep from 12:00 to 13:00 covers the look at 12:30.
    r.drinkGoal = 0;
    r.activeHours = {600, 1080};
    r.sleepHours = {720, 780};
    r.modifiedAt = at(9, 30);
    // Only the standard copy: the app group has none.
    standard.setRecord(ReminderSettings::kDefaultsKey, r.toJson());
    const WidgetSnapshot snap = build(at(12, 30));
    EXPECT_EQ(snap.drinkGoalCups, 1);
    EXPECT_EQ(snap.standGoal, 8);
    EXPECT_TRUE(snap.isSleepingWindow);

    // Older settings yield to the widget record's own values.
    r.modifiedAt = at(8, 0);
    standard.setRecord(ReminderSettings::kDefaultsKey, r.toJson());
    const WidgetSnapshot older = build(at(12, 30));
    EXPECT_EQ(older.drinkGoalCups, 5);
    EXPECT_FALSE(older.isSleepingWindow);
}

TEST_F(WidgetTest, SettingsAreReadFromTheGivenStoreFirst) {
    ReminderSettings inGroup;
    inGroup.drinkGoal = 3;
    ReminderSettings inStandard;
    inStandard.drinkGoal = 9;
    standard.setRecord(ReminderSettings::kDefaultsKey, inStandard.toJson());
    // The first store has no settings yet, so the second one is asked.
    EXPECT_EQ(WidgetSnapshot::loadReminderSettings(store, standard)->drinkGoal, 9);
    store.setRecord(ReminderSettings::kDefaultsKey, inGroup.toJson());
    EXPECT_EQ(WidgetSnapshot::loadReminderSettings(store, standard)->drinkGoal, 3);
    // Present but unreadable: the defaults, not the other copy.
    store.setRecord(ReminderSettings::kDefaultsKey, nlohmann::json{{"drinkGoal", "many"}});
    // A text where a number belongs spoils the record, and the copy in the standard store with its
    // goal of 9 is not used in its place.
    EXPECT_EQ(WidgetSnapshot::loadReminderSettings(store, standard), ReminderSettings{});
    MemoryDefaults empty;
    // With no record in either store the result is empty, which a caller can tell apart from
    // default settings.
    EXPECT_FALSE(WidgetSnapshot::loadReminderSettings(empty, empty));
}

TEST(WidgetMinute, SameMinuteComparesWholeMinutes) {
    EXPECT_TRUE(WidgetSnapshot::isSameMinute(std::nullopt, std::nullopt));
    EXPECT_FALSE(WidgetSnapshot::isSameMinute(60'000, std::nullopt));
    // Both ends of minute 1, almost 60 s apart, count as the same, while the next pair is 1 ms
    // apart but crosses into minute 2.
    EXPECT_TRUE(WidgetSnapshot::isSameMinute(60'000, 119'999));
    EXPECT_FALSE(WidgetSnapshot::isSameMinute(119'999, 120'000));
}

}  // namespace
}  // namespace nappaw::widgettest
