#pragma once
// How the user sits at the computer. Every 2 s, and at once when the displays sleep or
// wake or the session locks or unlocks, the monitor reads the idle time, whether the
// screen is dark or locked and whether the pet's screen is taken by another application's
// full-screen window or mirrored. From that it keeps the idle, seated and active counters,
// notices a return from a break and the user leaving, and while the user sits and
// reminders are not paused it decides the sedentary and drink reminders, which it raises
// through the callbacks its owner installs (it posts and words nothing itself).
//
// Clocks: the tick step, the drink interval and snooze and the 20-minute stand window run
// on the run loop's uptime, so a clock change cannot fire or starve a reminder. The pause
// end is a wall-clock date (epoch ms; it is stored, shared with other devices and shown),
// and the sleep hours are the wall clock's local minute of the day.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/Calendar.hpp"
#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "platform/ScreenList.hpp"
#include "platform/ScreenProbes.hpp"

namespace nappaw {

class AppGroupSuite;
class SystemIdle;
struct ReminderSettings;

class MacIdleMonitor {
public:
    static constexpr double kTickSeconds = 2.0;
    // A twentieth of the tick: the tick may share a wake-up with the world's ambient second
    // (each tick measures its own step, so it counts the same).
    static constexpr double kTickToleranceSeconds = kTickSeconds / 20;
    // No tick adds more than this to a counter, however long the gap since the last one.
    static constexpr double kMaxStepSeconds = 10.0;
    // Idle thresholds (seconds).
    static constexpr double kReturnedIdleSeconds = 3.0;
    static constexpr double kActiveIdleSeconds = 30.0;
    static constexpr double kAwayIdleSeconds = 60.0;
    static constexpr double kLeftIdleSeconds = 300.0;
    static constexpr double kDrinkActiveIdleSeconds = 120.0;
    static constexpr double kStandIdleSeconds = 120.0;
    // A reminder is answered by a stand that starts within this long after it, and a dark
    // screen's stand must be complete within kStandLatestSeconds.
    static constexpr double kStandWindowSeconds = 1200.0;
    static constexpr double kStandLatestSeconds = 1320.0;
    static constexpr double kDrinkSnoozeSeconds = 3600.0;
    static constexpr std::int64_t kPauseHourMillis = 3'600'000;
    static constexpr std::string_view kPausedUntilKey = "mac.reminder.pausedUntil.v1";
    // Readings at or beyond this are not an idle time (seconds).
    static constexpr double kIdleReadingLimitSeconds = 1'000'000'000.0;
    // Window probe constants (points).
    static constexpr double kEdgeTolerancePt = 2.0;
    static constexpr double kTopInsetTolerancePt = 3.0;
    static constexpr double kSmallestWindowPt = 120.0;
    static constexpr double kOverlapFraction = 0.5;
    static constexpr double kInvisibleAlpha = 0.01;

    enum class Reminder : std::uint8_t { sedentary, drink };
    enum class PauseSpan : std::uint8_t { oneHour, untilTomorrow };

    struct Services {
        RunLoop& loop;
        SystemIdle& idle;
        // Null: no full-screen, mirroring or session signals (all false, never locked).
        ScreenProbes* probes = nullptr;
        // Null: default reminder settings, and the pause is not kept across launches.
        const AppGroupSuite* suites = nullptr;
        Calendar calendar = Calendar::system();
        // How long one minute of the reminder settings (the sedentary threshold, the drink
        // interval) lasts, in seconds; the app's test build shortens it.
        double reminderMinuteSeconds = 60;
    };

    explicit MacIdleMonitor(Services services);
    // Idle time and the screen saver only.
    MacIdleMonitor(RunLoop& loop, SystemIdle& idle) : MacIdleMonitor(Services{loop, idle}) {}
    ~MacIdleMonitor();
    MacIdleMonitor(const MacIdleMonitor&) = delete;
    MacIdleMonitor& operator=(const MacIdleMonitor&) = delete;

    // --- Published state ---
    const Published<double>& idleSeconds() const { return idleSeconds_; }
    const Published<double>& sedentarySeconds() const { return sedentarySeconds_; }
    const Published<double>& continuousActiveSeconds() const { return continuousActiveSeconds_; }
    const Published<bool>& isScreenAsleep() const { return isScreenAsleep_; }
    const Published<bool>& isScreenLocked() const { return isScreenLocked_; }
    const Published<bool>& isFullscreenOrSharing() const { return isFullscreenOrSharing_; }
    // True while the idle time cannot be read; the user then counts as active (idle 0).
    const Published<bool>& usingCoarseFallback() const { return usingCoarseFallback_; }
    // Reminders are paused until this wall-clock time (epoch ms).
    const Published<std::optional<std::int64_t>>& pausedUntil() const { return pausedUntil_; }

    std::optional<std::int64_t> pausedUntilMillis() const { return pausedUntil_.value(); }

    bool isScreenAvailable() const { return !isScreenAsleep_.value() && !isScreenLocked_.value(); }
    // The same flags set directly, for an owner that learns of them another way. The next
    // tick reads full screen afresh from the probes.
    void setScreenLocked(bool locked) { isScreenLocked_.set(locked); }
    void setFullscreenOrSharing(bool on) { isFullscreenOrSharing_.set(on); }
    int sedentaryMinutes() const;

    // --- Callbacks installed by the owner (a missing one is skipped) ---
    // The screen that shows the pet; none (or no provider): the first screen.
    std::function<std::optional<DesktopScreen>()> targetScreenProvider;
    // The user came back after at least a minute away from the input devices.
    std::function<void()> onReturnFromPause;
    // The seated streak reached the threshold. True: the reminder was delivered; false:
    // nothing changes and the next tick asks again. Missing: counts as delivered.
    std::function<bool(int minutesSat)> onSedentaryReached;
    // A stand after a sedentary reminder, dated in wall-clock epoch ms.
    std::function<void(std::int64_t standAtMillis)> onIdleBreakStand;
    // The user left (idle 300 s or more, or the screen dark or locked); once per absence.
    std::function<void()> onUserLeftMac;
    // A drink reminder is due; same answer as onSedentaryReached.
    std::function<bool(int progressML, int goalML)> onDrinkReminderDue;
    struct DrinkProgress {
        int progressML = 0;
        int goalML = 0;
    };
    // Today's drunk volume and goal; missing: 0 of the settings' goal.
    std::function<DrinkProgress()> drinkProgressProvider;
    // The user paused or resumed reminders here (not called for a pause from elsewhere or
    // a pause that ran out).
    std::function<void(std::optional<std::int64_t> pausedUntilMillis)> onPausedUntilChanged;
    // Removes a shown sedentary notification; run whenever a new seated streak starts.
    std::function<void()> withdrawSedentaryNotification;

    // --- The drink reminder's clock (uptime seconds), written by the world and the
    // notification actions: a logged drink sets lastDrinkOrReminderAt to now and clears the
    // snooze; the drink notification's snooze sets drinkSnoozedUntil to now + 3600 s.
    double lastDrinkOrReminderAt = 0;  // the creation time until the first drink or reminder
    std::optional<double> drinkSnoozedUntil;

    // --- Watching ---
    // Restores the pause, subscribes to the session signals, reads once at once, then every
    // 2 s. A second start while started does nothing.
    void start();
    // Ends the timer and the subscriptions; counters, latches and the pause stay.
    void stop();
    bool isRunning() const { return timer_.active(); }
    // One step of the watch (run by the timer and by every session signal).
    void tick();
    // A new seated streak: counters and the stand window reset, the notification withdrawn.
    void resetSedentaryStreak();

    // --- The reminder pause ---
    void pauseReminders(PauseSpan span);
    void resumeReminders();
    // A pause end received from another device: no callback, no reset. An end not later
    // than now is no pause.
    void setPausedUntil(std::optional<std::int64_t> untilMillis, std::int64_t nowMillis);
    void loadPausedUntil();
    // The menu bar's line about the next sedentary reminder.
    std::string reminderStatusLine() const;

    // A reminder the monitor counted as delivered reached nobody (its notification failed
    // and the pet could not say it either): the reminder's bookkeeping is undone so a later
    // tick asks again. Logged once per run of failures of that kind.
    void reminderDeliveryFailed(Reminder kind);

    // --- The desktop probes ---
    // Seconds since the last keyboard or pointer input; none when it cannot be read, or
    // the reading is negative, not finite, or 1e9 s or more.
    static std::optional<double> systemIdleSeconds(SystemIdle& idle);
    bool isFrontAppFullscreen(const std::optional<DesktopScreen>& screen);
    // Mirroring of the target screen's display (screen-sharing agents are not looked for).
    bool isScreenSharingActive(const std::optional<DesktopScreen>& screen);
    Rect displayBounds(const DesktopScreen& screen);
    static bool windowCoversScreen(const Rect& window, const Rect& screenBounds, double topInset);

    // The sleep-hours test for a wall-clock time (the settings' window; an unset one is
    // 22:00 to 08:00).
    bool isInSleepHours(const ReminderSettings& settings, std::int64_t epochMillis) const;

private:
    // Undoing a failed delivery. A failure undoes the latest handover of its kind, and only
    // the part nothing else has replaced since (a drink logged, a new streak).
    struct Handover {
        bool inCallback = false;
        bool failedInCallback = false;
        bool lastFailed = false;
        bool failureLogged = false;
        double recordedAt = 0;
        double previousLastDrinkAt = 0;
    };
    // The checks the tick runs; now is uptime seconds.
    void checkSedentary(double now);
    void checkIdleBreakStand(double now);
    void checkScreenOffBreakStand(double now, std::optional<double> offSince);
    void checkDrinkReminder(double now);

    void onSessionEvent(ScreenSessionEvent event);
    static std::optional<double> validIdleSeconds(std::optional<double> seconds);
    ReminderSettings loadSettings() const;
    // One minute of the reminder settings, in seconds (60 unless the owner shortened it).
    double reminderMinuteSeconds() const;
    // A duration of the reminder settings (whole minutes as seconds) on this monitor's clock.
    double inReminderMinutes(std::int64_t settingSeconds) const;
    std::int64_t wallMillisAt(double uptime) const;
    void removeStoredPause();
    void storePause(std::int64_t untilMillis);
    bool isPaused(std::int64_t nowMillis) const;
    // Runs a reminder callback; true when it was delivered and not reported failed meanwhile.
    bool handOver(Handover& handover, const std::function<bool()>& call);
    void noteFailure(Reminder kind, Handover& handover);

    Services services_;
    Published<double> idleSeconds_{0.0};
    Published<double> sedentarySeconds_{0.0};
    Published<double> continuousActiveSeconds_{0.0};
    Published<bool> isScreenAsleep_{false};
    Published<bool> isScreenLocked_{false};
    Published<bool> isFullscreenOrSharing_{false};
    Published<bool> usingCoarseFallback_{false};
    Published<std::optional<std::int64_t>> pausedUntil_{std::nullopt};

    TimerHandle timer_;
    Subscription sessionEvents_;
    std::optional<double> lastTickAt_;
    bool saverWasOn_ = false;
    bool wasPausedOverMinute_ = false;
    bool didFireSedentaryInCurrentStreak_ = false;
    bool didFireLeftMac_ = false;
    std::optional<double> sedentaryReachedAt_;
    bool didReportIdleBreakForCurrentSedentary_ = false;
    std::optional<double> screenUnavailableSince_;

    Handover sedentaryHandover_;
    Handover drinkHandover_;
};

}  // namespace nappaw
