#pragma once
// Idle time of the user and the state of the screen, polled every 2 s on the main run loop.
// This first cut reads only the seconds since the last input and whether the screen saver
// runs (the screen counts as asleep then); locking and full-screen detection, the seated
// and active counters and the reminders come with the wellness reminders. The callbacks
// exist so the world can install its reactions now.
#include <cstdint>
#include <functional>
#include <optional>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"

namespace nappaw {

class SystemIdle;

class MacIdleMonitor {
public:
    static constexpr double kPollSeconds = 2.0;
    static constexpr double kPollToleranceSeconds = 0.2;

    MacIdleMonitor(RunLoop& loop, SystemIdle& idle);
    MacIdleMonitor(const MacIdleMonitor&) = delete;
    MacIdleMonitor& operator=(const MacIdleMonitor&) = delete;

    const Published<double>& idleSeconds() const { return idleSeconds_; }
    const Published<double>& sedentarySeconds() const { return sedentarySeconds_; }
    const Published<double>& continuousActiveSeconds() const { return continuousActiveSeconds_; }
    const Published<bool>& isScreenAsleep() const { return isScreenAsleep_; }
    const Published<bool>& isScreenLocked() const { return isScreenLocked_; }
    const Published<bool>& isFullscreenOrSharing() const { return isFullscreenOrSharing_; }
    // True while the idle time cannot be read (the backend is unavailable).
    const Published<bool>& usingCoarseFallback() const { return usingCoarseFallback_; }

    // Neither asleep nor locked.
    bool isScreenAvailable() const { return !isScreenAsleep_.value() && !isScreenLocked_.value(); }

    // Installed by the world; the reminders that call them come with the wellness issue.
    // Reactions returning bool answer true when the moment was dealt with (false: the
    // monitor asks again at its next tick). Dates are wall-clock epoch milliseconds.
    std::function<void()> onReturnFromPause;
    std::function<bool(int minutesSat)> onSedentaryReached;
    std::function<void(std::int64_t standAtMillis)> onIdleBreakStand;
    std::function<void()> onUserLeftMac;
    std::function<bool(int progressML, int goalML)> onDrinkReminderDue;
    struct DrinkProgress {
        int progressML = 0;
        int goalML = 0;
    };
    std::function<DrinkProgress()> drinkProgressProvider;
    std::function<void(std::optional<std::int64_t> pausedUntilMillis)> onPausedUntilChanged;
    // The reminder pause (kept in memory until the wellness issue persists it); another
    // device's quiet time arrives here too.
    void setPausedUntil(std::optional<std::int64_t> untilMillis, std::int64_t nowMillis);
    std::optional<std::int64_t> pausedUntilMillis() const { return pausedUntil_; }
    // What the lock and full-screen watchers report (none runs on this desktop yet).
    void setScreenLocked(bool locked) { isScreenLocked_.set(locked); }
    void setFullscreenOrSharing(bool on) { isFullscreenOrSharing_.set(on); }
    // The drink reminder's clock (uptime seconds): a logged drink restarts it and ends a
    // snooze. The reminder that reads them comes with the wellness issue.
    std::optional<double> lastDrinkOrReminderAt;
    std::optional<double> drinkSnoozedUntil;

    // Reads once at once, then every 2 s; a second start only re-reads.
    void start();
    void stop();
    bool isRunning() const { return timer_.active(); }
    // One reading of the idle time and the screen.
    void tick();

private:
    RunLoop& loop_;
    SystemIdle& idle_;
    Published<double> idleSeconds_{0.0};
    Published<double> sedentarySeconds_{0.0};
    Published<double> continuousActiveSeconds_{0.0};
    Published<bool> isScreenAsleep_{false};
    Published<bool> isScreenLocked_{false};
    Published<bool> isFullscreenOrSharing_{false};
    Published<bool> usingCoarseFallback_{false};
    std::optional<std::int64_t> pausedUntil_;
    TimerHandle timer_;
};

}  // namespace nappaw
