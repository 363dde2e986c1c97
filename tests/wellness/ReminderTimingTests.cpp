// When the sedentary and drink reminders come, stands after a sedentary reminder, the
// pause and the status line; reminders whose delivery failed are asked again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IdleRig.hpp"
#include "base/Log.hpp"

namespace nappaw {
namespace {

using testing_idle::at;
using testing_idle::IdleRig;
using Reminder = MacIdleMonitor::Reminder;

// Runs ticks until the first sedentary reminder and returns its uptime.
double runToSedentaryReminder(IdleRig& rig) {
    // Steps one tick at a time, so the returned uptime is that of the tick that raised the
    // reminder. The rig must be set up so that a reminder does come, with the person seated,
    // sedentary reminders on and no sleep hours in the way; otherwise the loop does not end.
    const std::size_t before = rig.sedentaryCalls.size();
    while (rig.sedentaryCalls.size() == before) rig.run(2);
    return rig.loop.uptimeSeconds();
}

TEST(ReminderTiming, FiftySeatedDaytimeMinutesRaiseTheSedentaryReminderOnce) {
    // The rig starts at 14:10, well outside sleep hours, and no setting is changed, so the 50
    // minutes here are the default threshold.
    IdleRig rig;
    rig.idle.idle = 0.4;
    rig.monitor.start();
    // 50 minutes are 3000 s and a tick comes every 2 s, so 2998 s is the last tick before the
    // reminder is due.
    rig.run(2998);
    EXPECT_TRUE(rig.sedentaryCalls.empty());
    rig.run(2);
    EXPECT_EQ(rig.sedentaryCalls, std::vector<int>{50});
    EXPECT_EQ(rig.monitor.reminderStatusLine(), "本轮已提醒");
    // Another 30 minutes in the same streak must not raise a second reminder.
    rig.run(1800);
    EXPECT_EQ(rig.sedentaryCalls.size(), 1u);
}

// A shortened minute (the app's test build) brings both reminders within seconds, at the
// settings' thresholds on that clock, and each still once per streak or interval.
TEST(ReminderTiming, AShortenedMinuteScalesTheThresholdAndTheInterval) {
    // With a minute of 0.2 s, 15 minutes last 3 s and 30 minutes last 6 s. The thresholds stay
    // above their lower limits in minutes, so the clamps do not disturb the test.
    IdleRig rig(at(14, 10), 0.2);
    rig.settings([](ReminderSettings& s) {
        s.sedentaryMinutes = 15;
        s.macDrinkReminderIntervalMinutes = 30;
    });
    rig.idle.idle = 0.4;
    rig.monitor.start();
    rig.run(2);
    EXPECT_TRUE(rig.sedentaryCalls.empty());
    rig.run(2);  // 4 s seated: past 15 minutes of 0.2 s
    // The callback gets the minutes really passed, not the threshold: the first tick after 3 s is
    // at 4 s, and 4 / 0.2 = 20.
    EXPECT_EQ(rig.sedentaryCalls, std::vector<int>{20});
    EXPECT_TRUE(rig.drinkCalls.empty());
    rig.run(2);  // 6 s: the 30-minute drink interval
    EXPECT_EQ(rig.drinkCalls.size(), 1u);
    // The first drink reminder at 6 s restarts the interval, so the second is due at 12 s; this
    // run stops at 10 s.
    rig.run(4);
    EXPECT_EQ(rig.drinkCalls.size(), 1u);
    rig.run(2);
    EXPECT_EQ(rig.drinkCalls.size(), 2u);
    EXPECT_EQ(rig.sedentaryCalls.size(), 1u);
}

struct SedentaryThresholdCase {
    std::int64_t settingMinutes;
    // Seconds of sitting at which the first reminder is expected. It has to be a multiple of the 2
    // s tick, because the test looks one tick before it and then exactly at it.
    double dueAtSeconds;
    int minutesPassed;
};

class SedentaryThreshold : public ::testing::TestWithParam<SedentaryThresholdCase> {};

TEST_P(SedentaryThreshold, TheReminderComesAtTheThresholdOfAtLeastFifteenMinutes) {
    IdleRig rig;
    rig.settings([](ReminderSettings& s) { s.sedentaryMinutes = GetParam().settingMinutes; });
    rig.monitor.start();
    rig.run(GetParam().dueAtSeconds - 2);
    EXPECT_TRUE(rig.sedentaryCalls.empty());
    rig.run(2);
    EXPECT_EQ(rig.sedentaryCalls, std::vector<int>{GetParam().minutesPassed});
}

// Settings under 15 minutes, negative ones included, are raised to 15, which gives 15 * 60 = 900
// s. A setting of 45 is used as it is and gives 2700 s.
INSTANTIATE_TEST_SUITE_P(Table, SedentaryThreshold,
                         ::testing::Values(SedentaryThresholdCase{10, 900, 15}, SedentaryThresholdCase{45, 2700, 45},
                                           SedentaryThresholdCase{-5, 900, 15}));

// A callback that returns a refusal leaves the reminder due, so the monitor asks again on the next
// tick and works out the minutes afresh.
TEST(ReminderTiming, ADeclinedReminderIsAskedAgainWithTheNewMinutes) {
    IdleRig rig;
    rig.settings([](ReminderSettings& s) { s.sedentaryMinutes = 45; });
    rig.acceptSedentary = false;
    rig.monitor.start();
    rig.run(2760);
    // Both ends count: (2760 - 2700) / 2 + 1 = 31 asks. The last one comes at 2760 s, which is why
    // it reports 46 minutes.
    ASSERT_EQ(rig.sedentaryCalls.size(), 31u);  // 2700 s ... 2760 s
    EXPECT_EQ(rig.sedentaryCalls.front(), 45);
    EXPECT_EQ(rig.sedentaryCalls.back(), 46);
    rig.acceptSedentary = true;
    rig.run(600);
    // The first accepted ask settles the streak, so ten more minutes add one call and no more.
    EXPECT_EQ(rig.sedentaryCalls.size(), 32u);
}

// The window's ends are minutes after midnight, so 1380 is 23:00 and 420 is 7:00. The hour and
// minute are the local time being asked about.
struct SleepCase {
    std::int64_t start;
    std::int64_t end;
    int hour;
    int minute;
    bool inside;
};

class SleepHours : public ::testing::TestWithParam<SleepCase> {};

TEST_P(SleepHours, TheWindowWrapsMidnightAndAnUnsetOneIsTenToEight) {
    IdleRig rig;
    ReminderSettings s;
    s.sleepHours = {GetParam().start, GetParam().end};
    EXPECT_EQ(rig.monitor.isInSleepHours(s, at(GetParam().hour, GetParam().minute)), GetParam().inside);
}

// The start belongs to the window and the end does not: 23:00 is inside 1380 to 420, while 7:00 is
// outside. A start later than the end wraps past midnight; 60 to 300 stays within one night, so
// 0:59 is outside. Two zeros mean unset and stand for 22:00 to 8:00, not for an empty window.
INSTANTIATE_TEST_SUITE_P(Table, SleepHours,
                         ::testing::Values(SleepCase{1380, 420, 6, 59, true}, SleepCase{1380, 420, 7, 0, false},
                                           SleepCase{1380, 420, 23, 0, true}, SleepCase{60, 300, 0, 59, false},
                                           SleepCase{60, 300, 1, 0, true}, SleepCase{0, 0, 22, 0, true},
                                           SleepCase{0, 0, 8, 0, false}, SleepCase{0, 0, 7, 59, true}));

// The sleep hours are left unset, so 3:00 falls inside the default window. Both runs reach the 900
// s threshold, and strict mode alone decides whether the callback is called and which text the
// status line shows.
TEST(ReminderTiming, InsideSleepHoursOnlyStrictModeReminds) {
    for (const bool strict : {false, true}) {
        IdleRig rig(at(3, 0));
        rig.settings([strict](ReminderSettings& s) {
            s.sedentaryMinutes = 15;
            s.strictMode = strict;
        });
        rig.monitor.start();
        rig.run(900);
        EXPECT_EQ(rig.sedentaryCalls.size(), strict ? 1u : 0u) << "strict " << strict;
        EXPECT_EQ(rig.monitor.reminderStatusLine(), strict ? "本轮已提醒" : "睡眠时段");
    }
}

TEST(ReminderTiming, AnIdleBreakCountsUpToTwentyMinutesAfterTheReminder) {
    // The two values sit on either side of the limit: a break noticed 1200 s after the reminder
    // still counts, one noticed a tick later does not.
    for (const double breakAt : {1200.0, 1202.0}) {
        IdleRig rig;
        rig.settings([](ReminderSettings& s) { s.sedentaryMinutes = 15; });
        rig.monitor.start();
        const double reminded = runToSedentaryReminder(rig);
        // Stops one tick before the moment under test, so that the idle time set next is first
        // seen exactly breakAt seconds after the reminder.
        rig.run(breakAt - 2 - (rig.loop.uptimeSeconds() - reminded));
        // 120 s without input is enough to count as a break.
        rig.idle.idle = 120;
        rig.run(2);
        if (breakAt == 1200.0) {
            // The stand carries the wall-clock time of the tick that noticed the break, not the
            // time at which the idle period began.
            EXPECT_EQ(rig.stands, std::vector<std::int64_t>{rig.loop.epochMillis()});
            rig.run(60);  // counted once
            EXPECT_EQ(rig.stands.size(), 1u);
        } else {
            EXPECT_TRUE(rig.stands.empty());
        }
    }
}

// For a dark screen, the moment it went dark is what must lie within the 1200 s window. The two
// minutes needed to make it a stand may run past the end of the window.
TEST(ReminderTiming, ADarkScreenCountsItsFirstTwoMinutesAsTheStand) {
    IdleRig rig;
    rig.settings([](ReminderSettings& s) { s.sedentaryMinutes = 15; });
    rig.monitor.start();
    const double reminded = runToSedentaryReminder(rig);
    const std::int64_t remindedMillis = rig.loop.epochMillis();
    // The lock comes at 1150 s, inside the window, and its two minutes are up at 1270 s, outside
    // it. The stand still counts.
    rig.run(1150);
    rig.probes.emit(ScreenSessionEvent::screenLocked);
    rig.run(200);
    rig.probes.emit(ScreenSessionEvent::screenUnlocked);
    EXPECT_EQ(rig.loop.uptimeSeconds() - reminded, 1350);
    // The time recorded is the lock plus 120 s, so 1150 + 120 = 1270 s after the reminder, and not
    // the unlock at 1350 s.
    EXPECT_EQ(rig.stands, std::vector<std::int64_t>{remindedMillis + 1'270'000});
}

TEST(ReminderTiming, ADarkScreenStartedLateIsNoStand) {
    IdleRig rig;
    rig.settings([](ReminderSettings& s) { s.sedentaryMinutes = 15; });
    rig.monitor.start();
    runToSedentaryReminder(rig);
    // 1210 s is past the 1200 s window, so even five dark minutes, far more than the two needed,
    // give no stand.
    rig.run(1210);
    rig.probes.emit(ScreenSessionEvent::displaysSlept);
    rig.run(300);
    EXPECT_TRUE(rig.stands.empty());
}

TEST(ReminderTiming, UnderTheCoarseFallbackOnlyADarkScreenIsAStand) {
    IdleRig rig;
    // No idle reading at all puts the monitor on its coarse fallback, where it cannot tell a short
    // break from sitting still.
    rig.idle.idle = std::nullopt;
    rig.settings([](ReminderSettings& s) { s.sedentaryMinutes = 15; });
    rig.monitor.start();
    runToSedentaryReminder(rig);
    const std::int64_t remindedMillis = rig.loop.epochMillis();
    rig.run(600);
    EXPECT_TRUE(rig.stands.empty());
    // A running screen saver counts as a dark screen. No event announces it here, so the monitor
    // finds it on its next tick.
    rig.idle.screenSaver = true;
    rig.run(130);
    // The screen saver is first seen at 602 s, one tick after it was set at 600 s, and 602 + 120 =
    // 722 s. The run goes on to 730 s so that this moment is passed.
    EXPECT_EQ(rig.stands, std::vector<std::int64_t>{remindedMillis + 722'000});
}

TEST(ReminderTiming, TheStandWindowRunsOnUptimeNotTheWallClock) {
    IdleRig rig;
    rig.settings([](ReminderSettings& s) { s.sedentaryMinutes = 15; });
    rig.monitor.start();
    runToSedentaryReminder(rig);
    // Two hours on the wall clock would put the break far outside a 20-minute window if the window
    // were measured by it. By uptime the break comes 102 s after the reminder and counts.
    rig.loop.setEpochMillis(rig.loop.epochMillis() + 2 * 3'600'000);
    rig.run(100);
    rig.idle.idle = 130;
    rig.run(2);
    EXPECT_EQ(rig.stands.size(), 1u);
}

struct IntervalCase {
    std::int64_t settingMinutes;
    double dueAtSeconds;
};

class DrinkInterval : public ::testing::TestWithParam<IntervalCase> {};

// The first half checks when the first reminder comes, the second that the next one needs a full
// interval again, counted from the reminder and not from the start.
TEST_P(DrinkInterval, TheIntervalIsClampedToHalfAnHourToFourHours) {
    IdleRig rig;
    rig.settings([](ReminderSettings& s) {
        s.sedentaryEnabled = false;
        // The 300-minute case runs twice 14400 s, which is 8 hours from 14:10 and ends at 22:10,
        // ten minutes into the default sleep hours. Without strict mode its second reminder would
        // be held back.
        s.strictMode = true;  // the longest run reaches into the night
        s.macDrinkReminderIntervalMinutes = GetParam().settingMinutes;
    });
    rig.monitor.start();
    rig.run(GetParam().dueAtSeconds - 2);
    EXPECT_TRUE(rig.drinkCalls.empty());
    rig.run(2);
    EXPECT_EQ(rig.drinkCalls.size(), 1u);
    rig.run(GetParam().dueAtSeconds - 2);  // the interval restarts at the reminder
    EXPECT_EQ(rig.drinkCalls.size(), 1u);
    rig.run(2);
    EXPECT_EQ(rig.drinkCalls.size(), 2u);
}

// 10 minutes are raised to 30 (1800 s), 300 are lowered to 240 (14400 s), and 45 lie within the
// limits and stay (2700 s).
INSTANTIATE_TEST_SUITE_P(Table, DrinkInterval,
                         ::testing::Values(IntervalCase{10, 1800}, IntervalCase{300, 14400}, IntervalCase{45, 2700}));

// A goal in millilitres, when set, is looked at before the number of cups. The expected value is
// what the callback receives when no progress provider is installed.
struct GoalCase {
    std::optional<std::int64_t> goalML;
    std::int64_t cups;
    int expectedGoal;
};

class DrinkGoalWithoutProvider : public ::testing::TestWithParam<GoalCase> {};

TEST_P(DrinkGoalWithoutProvider, TheSettingsGiveTheGoal) {
    IdleRig rig;
    rig.settings([](ReminderSettings& s) {
        s.sedentaryEnabled = false;
        s.macDrinkReminderIntervalMinutes = 30;
        s.drinkGoalML = GetParam().goalML;
        s.drinkGoal = GetParam().cups;
    });
    rig.monitor.start();
    rig.run(1800);
    // Without a provider nothing is known about what was drunk, so the progress passed on is 0.
    EXPECT_EQ(rig.drinkCalls, (std::vector<IdleRig::Drink>{{0, GetParam().expectedGoal}}));
}

// A goal of 8000 ml is cut to 5000, while 300 ml with 8 cups gives 2000 and not 300. One cup comes
// out as the lowest goal, 500. The huge cup count is near the top of the 64-bit range, so even
// doubling it would overflow; the result must stop at the largest 32-bit int instead of wrapping.
INSTANTIATE_TEST_SUITE_P(Table, DrinkGoalWithoutProvider,
                         ::testing::Values(GoalCase{300, 8, 2000}, GoalCase{8000, 8, 5000},
                                           GoalCase{std::nullopt, 1, 500},
                                           GoalCase{std::nullopt, 9'000'000'000'000'000'000, 2147483647}));

// The goal of 300 is raised to 500 just for the question whether enough was drunk: 499 still
// brings a reminder, 500 does not. The callback is handed the provider's own 300, so the two
// values must be kept apart.
TEST(ReminderTiming, AGoalUnderFiveHundredCountsAsFiveHundred) {
    for (const int drunk : {499, 500}) {
        IdleRig rig;
        rig.settings([](ReminderSettings& s) {
            s.sedentaryEnabled = false;
            s.macDrinkReminderIntervalMinutes = 30;
        });
        rig.monitor.drinkProgressProvider = [drunk] { return MacIdleMonitor::DrinkProgress{drunk, 300}; };
        rig.monitor.start();
        rig.run(1800);
        if (drunk == 499) {
            EXPECT_EQ(rig.drinkCalls, (std::vector<IdleRig::Drink>{{499, 300}}));
        } else {
            EXPECT_TRUE(rig.drinkCalls.empty());
        }
    }
}

// Four conditions run one after another on one rig, so each step depends on the uptime the earlier
// ones left behind.
TEST(ReminderTiming, NoDrinkReminderWhileIdleOrSnoozedOrAfterADrink) {
    IdleRig rig;
    rig.settings([](ReminderSettings& s) {
        s.sedentaryEnabled = false;
        s.macDrinkReminderIntervalMinutes = 30;
    });
    rig.monitor.start();
    rig.run(1700);
    // The interval ends at 1800 s, in the middle of this idle stretch from 1700 s to 1900 s, and
    // the reminder is held back.
    rig.idle.idle = 150;
    rig.run(200);
    EXPECT_TRUE(rig.drinkCalls.empty());
    rig.idle.idle = 0;
    // The snooze is an uptime, not a wall-clock time. It outlasts the overdue interval, and the
    // reminder comes on the tick at which it ends, 3600 s later.
    rig.monitor.drinkSnoozedUntil = rig.loop.uptimeSeconds() + MacIdleMonitor::kDrinkSnoozeSeconds;
    rig.run(3598);
    EXPECT_TRUE(rig.drinkCalls.empty());
    rig.run(2);
    EXPECT_EQ(rig.drinkCalls.size(), 1u);
    // The snooze is cleared once it has run out, so it cannot hold back later reminders.
    EXPECT_FALSE(rig.monitor.drinkSnoozedUntil);
    rig.run(1000);
    // The last reminder was at 5500 s, so the next would be due at 7300 s. A drink at 6500 s moves
    // it to 8300 s; the run of 1798 s passes 7300 s without a call and stops just short of the new
    // time.
    rig.monitor.lastDrinkOrReminderAt = rig.loop.uptimeSeconds();  // a drink logged
    rig.run(1798);
    EXPECT_EQ(rig.drinkCalls.size(), 1u);
    rig.run(2);
    EXPECT_EQ(rig.drinkCalls.size(), 2u);
}

TEST(ReminderTiming, AWallClockJumpBringsNoDrinkReminder) {
    IdleRig rig;
    rig.settings([](ReminderSettings& s) {
        s.sedentaryEnabled = false;
        s.macDrinkReminderIntervalMinutes = 30;
    });
    rig.monitor.start();
    rig.run(600);
    // By the wall clock more than three hours go by, but uptime reaches 1200 s of the 1800 s
    // needed. The new time is in the afternoon, so sleep hours do not explain the silence.
    rig.loop.setEpochMillis(rig.loop.epochMillis() + 3 * 3'600'000);
    rig.run(600);
    EXPECT_TRUE(rig.drinkCalls.empty());
}

// The monitor is never started here: pausing, storing and the status line work without a tick.
TEST(ReminderTiming, PausingStoresTheEndAndTheStatusShowsIt) {
    IdleRig rig;
    // The window is 22:00 to 7:30. Its end serves as the wake time for a pause until tomorrow.
    rig.settings([](ReminderSettings& s) { s.sleepHours = {1320, 450}; });
    rig.monitor.pauseReminders(MacIdleMonitor::PauseSpan::oneHour);
    EXPECT_EQ(rig.monitor.pausedUntil().value(), at(15, 10));
    // The stored value is in seconds, while the monitor counts in milliseconds, hence the division
    // by 1000.
    EXPECT_EQ(rig.standard.number(MacIdleMonitor::kPausedUntilKey), at(15, 10) / 1000.0);
    EXPECT_EQ(rig.monitor.reminderStatusLine(), "暂停到 15:10");
    // A second pause replaces the first one and is reported again, even though no resume came
    // between them.
    rig.monitor.pauseReminders(MacIdleMonitor::PauseSpan::untilTomorrow);
    EXPECT_EQ(rig.monitor.pausedUntil().value(), at(7, 30, 1));
    EXPECT_EQ(rig.monitor.reminderStatusLine(), "暂停到明天 7:30");
    EXPECT_EQ(rig.pauseChanges, (std::vector<std::optional<std::int64_t>>{at(15, 10), at(7, 30, 1)}));
    EXPECT_EQ(rig.withdrawals, 0);  // pausing keeps the streak
}

TEST(ReminderTiming, APauseTakenAfterMidnightLastsToTheNextDaysWakeTime) {
    IdleRig rig(at(0, 30));
    rig.monitor.pauseReminders(MacIdleMonitor::PauseSpan::untilTomorrow);
    EXPECT_EQ(rig.monitor.pausedUntil().value(), at(8, 0, 1));
}

TEST(ReminderTiming, ResumingAndExpiryEndThePauseWithANewStreak) {
    IdleRig rig;
    rig.monitor.start();
    rig.run(100);
    rig.monitor.pauseReminders(MacIdleMonitor::PauseSpan::oneHour);
    // The pause ends exactly on the last tick of this run, and it is that tick which clears it,
    // removes the stored key and starts the new streak.
    rig.run(3600);
    EXPECT_FALSE(rig.monitor.pausedUntil().value());
    EXPECT_FALSE(rig.standard.contains(MacIdleMonitor::kPausedUntilKey));
    EXPECT_EQ(rig.withdrawals, 1);
    EXPECT_EQ(rig.pauseChanges.size(), 1u);  // expiry calls nothing
    // The 100 s seated before the pause and the hour within it are both gone from the count.
    EXPECT_LT(rig.monitor.sedentarySeconds().value(), 10);

    rig.monitor.pauseReminders(MacIdleMonitor::PauseSpan::oneHour);
    rig.monitor.resumeReminders();
    EXPECT_FALSE(rig.monitor.pausedUntil().value());
    EXPECT_FALSE(rig.standard.contains(MacIdleMonitor::kPausedUntilKey));
    EXPECT_EQ(rig.withdrawals, 2);
    // Resuming by hand does report the change, with an empty end, unlike expiry. Both withdraw the
    // reminder, so the count has gone from 1 to 2.
    EXPECT_EQ(rig.pauseChanges.back(), std::nullopt);
}

// Setting the end directly updates the state and the stored key but leaves the change callback
// silent, so a pause taken over from another place is not sent back there.
TEST(ReminderTiming, APauseFromElsewhereCallsNothingBack) {
    IdleRig rig;
    const std::int64_t now = rig.loop.epochMillis();
    rig.monitor.setPausedUntil(now + 60'000, now);
    EXPECT_EQ(rig.monitor.pausedUntil().value(), now + 60'000);
    EXPECT_EQ(rig.standard.number(MacIdleMonitor::kPausedUntilKey), (now + 60'000) / 1000.0);
    // An end that is already past clears the pause and its key instead of storing a dead value.
    rig.monitor.setPausedUntil(now - 1, now);
    EXPECT_FALSE(rig.monitor.pausedUntil().value());
    EXPECT_FALSE(rig.standard.contains(MacIdleMonitor::kPausedUntilKey));
    EXPECT_TRUE(rig.pauseChanges.empty());
    EXPECT_EQ(rig.withdrawals, 0);
}

struct StoredPauseCase {
    // 0 is a special case: the test then stores a plain 0 and not the present time.
    double storedSeconds;  // relative to now
    bool paused;
    bool keyKept;
};

class StoredPause : public ::testing::TestWithParam<StoredPauseCase> {};

TEST_P(StoredPause, StartRestoresALaterEndAndDropsAPastOne) {
    IdleRig rig;
    const double now = static_cast<double>(rig.loop.epochMillis()) / 1000.0;
    const double stored = GetParam().storedSeconds == 0 ? 0 : now + GetParam().storedSeconds;
    rig.standard.setNumber(MacIdleMonitor::kPausedUntilKey, stored);
    rig.monitor.start();
    EXPECT_EQ(rig.monitor.pausedUntil().value().has_value(), GetParam().paused);
    EXPECT_EQ(rig.standard.contains(MacIdleMonitor::kPausedUntilKey), GetParam().keyKept);
}

// An end two hours ahead is restored, and one a minute ago is dropped together with its key. A
// stored 0 counts as no pause and its key is left alone, so a missing pause and a remaining key
// can go together.
INSTANTIATE_TEST_SUITE_P(Table, StoredPause,
                         ::testing::Values(StoredPauseCase{7200, true, true}, StoredPauseCase{-60, false, false},
                                           StoredPauseCase{0, false, true}));

struct StatusCase {
    double seated;
    std::string text;
};

class StatusLine : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusLine, TheMinutesToTheNextReminderRoundUp) {
    IdleRig rig;
    rig.settings([](ReminderSettings& s) { s.sedentaryMinutes = 15; });
    // Declining keeps the reminder due. If it were accepted, the 900 s case would show the text
    // for a reminder already given and not the one for a reminder due now.
    rig.acceptSedentary = false;
    rig.monitor.start();
    rig.run(GetParam().seated);
    EXPECT_EQ(rig.monitor.reminderStatusLine(), GetParam().text);
}

// Of 900 s, 30 s seated leave 14.5 minutes, shown as 15, and 870 s leave half a minute, shown as
// 1. Rounding up keeps the line from showing 0 minutes while time is left; at 900 s a separate
// text takes over.
INSTANTIATE_TEST_SUITE_P(Table, StatusLine,
                         ::testing::Values(StatusCase{30, "15 分钟后"}, StatusCase{870, "1 分钟后"},
                                           StatusCase{900, "马上"}, StatusCase{0, "15 分钟后"}));

TEST(ReminderTiming, StatusLineForRemindersOff) {
    IdleRig rig;
    rig.settings([](ReminderSettings& s) { s.sedentaryEnabled = false; });
    EXPECT_EQ(rig.monitor.reminderStatusLine(), "提醒关着");
}

// --- A reminder the notification side failed to deliver ---

class LogCapture {
public:
    LogCapture() {
        // The sink holds a pointer to this object, so the object must stay where it is while the
        // sink is set. The text arrives as a view and is copied into a string to be kept.
        setLogSink([this](std::string_view, std::string_view line) { lines.emplace_back(line); });
    }
    // Without this the log would go on calling into a destroyed object in later tests.
    ~LogCapture() { setLogSink({}); }
    std::vector<std::string> lines;
};

TEST(ReminderDeliveryFailure, AFailedSedentaryReminderIsAskedAgainAndHasNoStandWindow) {
    IdleRig rig;
    rig.settings([](ReminderSettings& s) { s.sedentaryMinutes = 15; });
    rig.monitor.start();
    runToSedentaryReminder(rig);
    // The failure takes back the mark that this streak has had its reminder, so the status line
    // changes at once and the next tick asks again.
    rig.monitor.reminderDeliveryFailed(Reminder::sedentary);
    EXPECT_NE(rig.monitor.reminderStatusLine(), "本轮已提醒");
    rig.run(2);
    EXPECT_EQ(rig.sedentaryCalls.size(), 2u);
    rig.run(60);
    EXPECT_EQ(rig.sedentaryCalls.size(), 2u);  // delivered this time: once per streak again
}

TEST(ReminderDeliveryFailure, AFailedReminderOpensNoStandWindow) {
    IdleRig rig;
    rig.settings([](ReminderSettings& s) { s.sedentaryMinutes = 15; });
    rig.acceptSedentary = true;
    rig.monitor.start();
    runToSedentaryReminder(rig);
    rig.monitor.reminderDeliveryFailed(Reminder::sedentary);
    // An accepted repeat would open a stand window of its own, and a stand could then no longer be
    // traced to the failed reminder.
    rig.acceptSedentary = false;  // the later asks are declined
    // 150 s is over the 120 s a break needs, and it falls seconds after the reminder, so a window
    // left open would record a stand.
    rig.idle.idle = 150;
    rig.run(4);
    EXPECT_TRUE(rig.stands.empty());
}

// Here the failure arrives while the sedentary callback is still running, before the monitor has
// its answer. The acceptance that follows must not overwrite the failure and mark the streak as
// reminded.
TEST(ReminderDeliveryFailure, AFailureReportedDuringTheHandoverIsNotCounted) {
    IdleRig rig;
    rig.settings([](ReminderSettings& s) { s.sedentaryMinutes = 15; });
    rig.failSedentaryInCallback = true;
    rig.monitor.start();
    rig.run(900);
    rig.run(4);
    // One ask each at 900, 902 and 904 s. Once the failures stop, the ask at 906 s is the fourth
    // and last.
    EXPECT_EQ(rig.sedentaryCalls.size(), 3u);
    rig.failSedentaryInCallback = false;
    rig.run(60);
    EXPECT_EQ(rig.sedentaryCalls.size(), 4u);
}

TEST(ReminderDeliveryFailure, AFailedDrinkReminderIsAskedAgainUnlessADrinkWasLogged) {
    IdleRig rig;
    rig.settings([](ReminderSettings& s) {
        s.sedentaryEnabled = false;
        s.macDrinkReminderIntervalMinutes = 30;
    });
    rig.monitor.start();
    rig.run(1800);
    ASSERT_EQ(rig.drinkCalls.size(), 1u);
    // The failure gives back the interval that the reminder had used up, so the next ask comes one
    // tick later and not after 30 minutes.
    rig.monitor.reminderDeliveryFailed(Reminder::drink);
    rig.run(2);
    EXPECT_EQ(rig.drinkCalls.size(), 2u);
    rig.run(10);
    // The drink is newer than the reminder that failed. The late failure must leave this time
    // alone, or someone who has just drunk would be reminded again.
    rig.monitor.lastDrinkOrReminderAt = rig.loop.uptimeSeconds();  // a drink logged meanwhile
    rig.monitor.reminderDeliveryFailed(Reminder::drink);
    rig.run(600);
    EXPECT_EQ(rig.drinkCalls.size(), 2u);
}

TEST(ReminderDeliveryFailure, ARunOfFailuresIsLoggedOnce) {
    // Declared before the rig, so it is destroyed after it and outlives anything the monitor logs.
    LogCapture log;
    IdleRig rig;
    rig.settings([](ReminderSettings& s) { s.sedentaryMinutes = 15; });
    rig.monitor.start();
    runToSedentaryReminder(rig);
    for (int i = 0; i < 3; ++i) {
        rig.monitor.reminderDeliveryFailed(Reminder::sedentary);
        rig.run(2);
    }
    // The first reminder plus one repeat after each of the three failures makes four calls, yet
    // the log holds a single line.
    EXPECT_EQ(rig.sedentaryCalls.size(), 4u);
    EXPECT_EQ(log.lines.size(), 1u);
    // The fourth handover went through; a new streak's failure is a new run.
    rig.monitor.resetSedentaryStreak();
    // The streak was reset, so this sits through a full 15 minutes again before the next failure.
    runToSedentaryReminder(rig);
    rig.monitor.reminderDeliveryFailed(Reminder::sedentary);
    EXPECT_EQ(log.lines.size(), 2u);
}

}  // namespace
}  // namespace nappaw
