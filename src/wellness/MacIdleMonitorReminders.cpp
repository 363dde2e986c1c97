// When the sedentary and drink reminders are due, when a stand answers a sedentary
// reminder, the reminder pause and the status line.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/Defaults.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "wellness/MacTodayTally.hpp"
#include "wellness/ReminderSettings.hpp"
#include "wellness/Saturating.hpp"

namespace nappaw {

namespace {

// Milliseconds, like the wall-clock times these are added to.
constexpr std::int64_t kPauseMinuteMillis = 60'000;
constexpr std::int64_t kPauseDayMillis = 86'400'000;
// The wake time of a pause until tomorrow when the sleep window is unset.
constexpr std::int64_t kPauseDefaultWakeMinute = 480;

// Clamps before the cast, so a goal too large for an int becomes the largest int instead of
// wrapping to a wrong or negative number.
int saturatedToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

}  // namespace

// Read afresh on every use, so a change saved elsewhere counts from the next tick.
ReminderSettings MacIdleMonitor::loadSettings() const {
    // Without suites there is nowhere to read from, so the reminders run on default settings.
    if (!services_.suites) return ReminderSettings{};
    return ReminderSettings::load(services_.suites->appGroupDefaults(), *services_.suites,
                                  services_.loop.epochMillis());
}

bool MacIdleMonitor::isInSleepHours(const ReminderSettings& settings, std::int64_t epochMillis) const {
    return settings.reminderSleepHours().contains(minuteOfDay(epochMillis, services_.calendar));
}

// Compares the end with the given time instead of only testing that one is set, so a pause that
// has run out stops counting by itself. The end itself is no longer paused.
bool MacIdleMonitor::isPaused(std::int64_t nowMillis) const {
    return pausedUntil_.value() && *pausedUntil_.value() > nowMillis;
}

double MacIdleMonitor::reminderMinuteSeconds() const {
    const double seconds = services_.reminderMinuteSeconds;
    // Only values above 0 and up to 60 are accepted. Zero, negative, larger and NaN values fall
    // back to a real minute.
    return seconds > 0 && seconds <= 60 ? seconds : 60;
}

double MacIdleMonitor::inReminderMinutes(std::int64_t settingSeconds) const {
    // A 45-minute setting arrives as 2700 s. With a normal minute it stays 2700 s; with a minute
    // shortened to 2 s it becomes 90 s.
    return static_cast<double>(settingSeconds) * reminderMinuteSeconds() / 60.0;
}

// MARK: - Checks

void MacIdleMonitor::checkSedentary(double now) {
    // One reminder per streak: once this latch is set, nothing more is asked until the latch is
    // cleared.
    if (didFireSedentaryInCurrentStreak_) return;
    const std::int64_t nowMillis = services_.loop.epochMillis();
    if (isPaused(nowMillis)) return;
    const ReminderSettings settings = loadSettings();
    if (!settings.sedentaryEnabled) return;
    // Strict mode lifts only the sleep hours. A pause and the switched-off setting, tested above,
    // still hold the reminder back.
    if (!settings.strictMode && isInSleepHours(settings, nowMillis)) return;
    if (sedentarySeconds_.value() < inReminderMinutes(settings.sedentaryThresholdSeconds())) return;
    const int minutes = sedentaryMinutes();
    std::function<bool()> ask;
    // Without a callback, ask stays empty, and the reminder counts as delivered.
    if (onSedentaryReached) ask = [this, minutes] { return onSedentaryReached(minutes); };
    // The state below changes only after a delivery. On false the latch stays open and the seated
    // time stands, so the next tick asks again.
    if (!handOver(sedentaryHandover_, ask)) return;
    didFireSedentaryInCurrentStreak_ = true;
    // Opens the window in which a stand answers this reminder. The handover gets the same time,
    // which ties a later failure report to this very reminder.
    sedentaryReachedAt_ = now;
    sedentaryHandover_.recordedAt = now;
    didReportIdleBreakForCurrentSedentary_ = false;
}

// Looks for the stand while the screen is on: 120 s without input, reached no later than 1200 s
// after the reminder. For a reminder at uptime 1000, a tick at 2150 with 125 s idle reports the
// stand; a tick at 2201 closes the window.
void MacIdleMonitor::checkIdleBreakStand(double now) {
    if (!sedentaryReachedAt_ || didReportIdleBreakForCurrentSedentary_) return;
    if (now - *sedentaryReachedAt_ > kStandWindowSeconds) {
        sedentaryReachedAt_.reset();
        return;
    }
    // An unreadable idle time is published as 0 and says nothing about a stand. The window's
    // expiry is tested first, so it still closes in this state.
    if (usingCoarseFallback_.value()) return;
    if (idleSeconds_.value() < kStandIdleSeconds) return;
    // The latch and the window are settled before the callback runs, so a call back into the
    // monitor from there cannot report the same stand twice.
    didReportIdleBreakForCurrentSedentary_ = true;
    sedentaryReachedAt_.reset();
    if (onIdleBreakStand) onIdleBreakStand(services_.loop.epochMillis());
}

void MacIdleMonitor::checkScreenOffBreakStand(double now, std::optional<double> offSince) {
    if (!sedentaryReachedAt_ || didReportIdleBreakForCurrentSedentary_) return;
    // The start of the dark time: the caller's value if given, else the recorded one, else now,
    // which makes the elapsed time 0 and reports nothing yet.
    const double start = offSince ? *offSince : screenUnavailableSince_.value_or(now);
    // The start of the dark time is measured against the window, not the current tick. With a
    // reminder at 1000, a screen that goes dark at 2200 still counts, and its stand is complete at
    // 2320.
    if (start - *sedentaryReachedAt_ > kStandWindowSeconds) {
        sedentaryReachedAt_.reset();
        return;
    }
    if (now - start < kStandIdleSeconds) return;
    if (start + kStandIdleSeconds - *sedentaryReachedAt_ <= kStandLatestSeconds) {
        didReportIdleBreakForCurrentSedentary_ = true;
        sedentaryReachedAt_.reset();
        // Dated when the 120 s were complete, not when a tick noticed it: dark since 2200 and
        // first seen at 2500, the stand is still dated 2320, converted to wall-clock time.
        const double standAt = std::min(start + kStandIdleSeconds, now);
        if (onIdleBreakStand) onIdleBreakStand(wallMillisAt(standAt));
    } else {
        sedentaryReachedAt_.reset();
    }
}

void MacIdleMonitor::checkDrinkReminder(double now) {
    // Only someone at the computer is reminded. The negated test also turns away a NaN idle time.
    if (!(idleSeconds_.value() < kDrinkActiveIdleSeconds)) return;
    const std::int64_t nowMillis = services_.loop.epochMillis();
    const ReminderSettings settings = loadSettings();
    const bool inSleepHours = !settings.strictMode && isInSleepHours(settings, nowMillis);
    DrinkProgress progress;
    if (drinkProgressProvider) {
        progress = drinkProgressProvider();
    } else {
        progress.goalML = saturatedToInt(settings.drinkGoalMLForReminders());
    }
    if (isPaused(nowMillis) || inSleepHours || !settings.drinkEnabled) return;
    // The goal counts as at least 500 ml here. With a goal of 300 and 450 drunk a reminder can
    // still come; at 500 it cannot.
    if (progress.progressML >= std::max(progress.goalML, 500)) return;
    if (drinkSnoozedUntil && *drinkSnoozedUntil > now) return;
    if (now - lastDrinkOrReminderAt < inReminderMinutes(settings.drinkIntervalSeconds())) return;
    // Read before the callback runs, so that a failed delivery can put the clock back to this
    // value.
    const double previous = lastDrinkOrReminderAt;
    std::function<bool()> ask;
    if (onDrinkReminderDue) ask = [this, progress] { return onDrinkReminderDue(progress.progressML, progress.goalML); };
    if (!handOver(drinkHandover_, ask)) return;
    // A delivered reminder restarts the interval just as a logged drink does, and uses up the
    // snooze that had run out.
    lastDrinkOrReminderAt = now;
    drinkSnoozedUntil.reset();
    drinkHandover_.recordedAt = now;
    drinkHandover_.previousLastDrinkAt = previous;
}

// MARK: - The pause

void MacIdleMonitor::removeStoredPause() {
    if (services_.suites) services_.suites->standardDefaults().remove(kPausedUntilKey);
}

void MacIdleMonitor::storePause(std::int64_t untilMillis) {
    if (services_.suites) {
        // Stored in seconds with the milliseconds as a fraction; loadPausedUntil multiplies by
        // 1000 to get them back.
        services_.suites->standardDefaults().setNumber(kPausedUntilKey, static_cast<double>(untilMillis) / 1000.0);
    }
}

void MacIdleMonitor::pauseReminders(PauseSpan span) {
    const std::int64_t nowMillis = services_.loop.epochMillis();
    const ReminderSettings settings = loadSettings();
    std::int64_t end = 0;
    switch (span) {
        case PauseSpan::oneHour:
            end = saturatingAdd(nowMillis, kPauseHourMillis);
            break;
        case PauseSpan::untilTomorrow: {
            // The next calendar day's start (midday keeps the step clear of a DST gap).
            LocalDateTime next = services_.calendar.local(nowMillis);
            // On the last day of a month this gives a day past its end, such as 32, so the step
            // needs epochMillisOf to carry it into the next month.
            next.day += 1;
            next.hour = 12;
            next.minute = 0;
            next.second = 0;
            std::int64_t tomorrow = services_.calendar.startOfDay(services_.calendar.epochMillisOf(next));
            // Should the computed day not lie ahead, 24 hours from now take its place, so the
            // pause cannot end at once.
            if (tomorrow <= nowMillis) tomorrow = saturatingAdd(nowMillis, kPauseDayMillis);
            const auto& sleep = settings.sleepHours;
            // Equal start and end mean an unset sleep window. Otherwise its end is held within one
            // day; 450 gives 07:30.
            const std::int64_t wake = sleep.startMinute == sleep.endMinute
                                          ? kPauseDefaultWakeMinute
                                          : std::clamp<std::int64_t>(sleep.endMinute, 0, 1439);
            end = saturatingAdd(tomorrow, wake * kPauseMinuteMillis);
            // The wake time on the clock of that day: on a night the clocks change, minutes
            // counted from midnight would end the pause an hour early or late.
            LocalDateTime wakeAt = services_.calendar.local(tomorrow);
            // Used only if the day really starts at 00:00. Where the clocks skip midnight, or
            // after the 24-hour fallback, the end counted in minutes above stands.
            if (wakeAt.hour == 0 && wakeAt.minute == 0) {
                wakeAt.hour = static_cast<int>(wake / 60);
                wakeAt.minute = static_cast<int>(wake % 60);
                wakeAt.second = 0;
                const std::int64_t onTheClock = services_.calendar.epochMillisOf(wakeAt);
                if (onTheClock > nowMillis) end = onTheClock;
            }
            break;
        }
    }
    // Published and stored before the callback, so the owner finds the new pause already in force.
    pausedUntil_.set(end);
    storePause(end);
    if (onPausedUntilChanged) onPausedUntilChanged(end);
}

void MacIdleMonitor::resumeReminders() {
    pausedUntil_.set(std::nullopt);
    removeStoredPause();
    // Starts the streak anew, so time already counted cannot raise a reminder the moment the pause
    // is lifted.
    resetSedentaryStreak();
    if (onPausedUntilChanged) onPausedUntilChanged(std::nullopt);
}

void MacIdleMonitor::setPausedUntil(std::optional<std::int64_t> untilMillis, std::int64_t nowMillis) {
    // Expired ends become "no pause" before the comparison, so receiving one while no pause is set
    // changes and writes nothing.
    if (untilMillis && *untilMillis <= nowMillis) untilMillis.reset();
    if (untilMillis == pausedUntil_.value()) return;
    pausedUntil_.set(untilMillis);
    if (untilMillis) {
        storePause(*untilMillis);
    } else {
        removeStoredPause();
    }
}

void MacIdleMonitor::loadPausedUntil() {
    const std::int64_t nowMillis = services_.loop.epochMillis();
    const double stored =
        services_.suites ? services_.suites->standardDefaults().number(kPausedUntilKey).value_or(0.0) : 0.0;
    // A missing entry reads as 0 and ends here, as do negative and NaN values.
    if (!(stored > 0)) {
        pausedUntil_.set(std::nullopt);
        return;
    }
    const std::int64_t until = saturatingRound(stored * 1000.0);
    if (until > nowMillis) {
        pausedUntil_.set(until);
    } else {
        // The pause ran out before this load; its entry is removed so later launches need not
        // judge it again.
        pausedUntil_.set(std::nullopt);
        removeStoredPause();
    }
}

// The first matching state words the line, and a pause comes first. The sleep-hours and
// strict-mode test is the one checkSedentary uses.
std::string MacIdleMonitor::reminderStatusLine() const {
    const std::int64_t nowMillis = services_.loop.epochMillis();
    if (isPaused(nowMillis)) return nextReminderText(std::nullopt, pausedUntil_.value(), nowMillis, services_.calendar);
    const ReminderSettings settings = loadSettings();
    if (!settings.sedentaryEnabled) return "提醒关着";
    if (!settings.strictMode && isInSleepHours(settings, nowMillis)) return "睡眠时段";
    if (didFireSedentaryInCurrentStreak_) return "本轮已提醒";
    const double threshold = static_cast<double>(settings.sedentaryThresholdSeconds());
    const double seated = sedentarySeconds_.value();
    // A NaN or negative counter counts as nothing sat yet, and a counter past the threshold leaves
    // 0, so the time shown is never in the past. With a threshold of 2700 s and 1800 s sat, 900 s
    // remain and the line names a time 15 minutes ahead.
    const double remaining = (std::isnan(seated) || seated < 0) ? threshold : std::max(threshold - seated, 0.0);
    const std::int64_t next = saturatingAdd(nowMillis, saturatingRound(remaining * 1000.0));
    return nextReminderText(next, std::nullopt, nowMillis, services_.calendar);
}

}  // namespace nappaw
