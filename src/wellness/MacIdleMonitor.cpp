#include "wellness/MacIdleMonitor.hpp"

#include <algorithm>
#include <cmath>

#include "base/Log.hpp"
#include "platform/SystemIdle.hpp"
#include "wellness/ReminderSettings.hpp"

namespace nappaw {

MacIdleMonitor::MacIdleMonitor(Services services)
    : lastDrinkOrReminderAt(services.loop.uptimeSeconds()), services_(std::move(services)) {}

MacIdleMonitor::~MacIdleMonitor() = default;

int MacIdleMonitor::sedentaryMinutes() const {
    const double minutes = std::floor(sedentarySeconds_.value() / reminderMinuteSeconds());
    if (!(minutes >= 0)) return 0;
    return minutes >= 2147483647.0 ? 2147483647 : static_cast<int>(minutes);
}

void MacIdleMonitor::start() {
    if (timer_.active()) return;
    loadPausedUntil();
    if (services_.probes) {
        sessionEvents_ =
            services_.probes->observeSessionEvents([this](ScreenSessionEvent event) { onSessionEvent(event); });
    }
    lastTickAt_ = services_.loop.uptimeSeconds();
    tick();
    // The handle is a member: it stops the timer when the monitor goes.
    timer_ = services_.loop.scheduleRepeating(kTickSeconds, [this] { tick(); }, kTickToleranceSeconds);
}

void MacIdleMonitor::stop() {
    timer_.cancel();
    sessionEvents_.reset();
}

void MacIdleMonitor::onSessionEvent(ScreenSessionEvent event) {
    // Waking and unlocking restart the step clock, so the following tick adds almost nothing.
    switch (event) {
        case ScreenSessionEvent::displaysSlept:
            isScreenAsleep_.set(true);
            break;
        case ScreenSessionEvent::displaysWoke:
            isScreenAsleep_.set(false);
            lastTickAt_ = services_.loop.uptimeSeconds();
            break;
        case ScreenSessionEvent::sessionResignedActive:
        case ScreenSessionEvent::screenLocked:
            isScreenLocked_.set(true);
            break;
        case ScreenSessionEvent::sessionBecameActive:
        case ScreenSessionEvent::screenUnlocked:
            isScreenLocked_.set(false);
            lastTickAt_ = services_.loop.uptimeSeconds();
            break;
    }
    tick();
}

void MacIdleMonitor::tick() {
    const double now = services_.loop.uptimeSeconds();
    const std::int64_t nowMillis = services_.loop.epochMillis();

    // One question to the X server answers the idle time and the screen saver. The saver
    // sends no signal we follow, so its edges count as the displays sleeping and waking.
    const bool idleReadable = services_.idle.available();
    const SystemIdle::Reading reading = idleReadable ? services_.idle.read() : SystemIdle::Reading{};
    if (reading.screenSaverActive != saverWasOn_) {
        saverWasOn_ = reading.screenSaverActive;
        isScreenAsleep_.set(saverWasOn_);
        if (!saverWasOn_) lastTickAt_ = now;
    }

    // 1. The step: never negative, never more than 10 s.
    const double elapsed = lastTickAt_ ? now - *lastTickAt_ : 0.0;
    lastTickAt_ = now;
    const double dt = std::isnan(elapsed) ? 0.0 : std::clamp(elapsed, 0.0, kMaxStepSeconds);

    // 2. A pause that ran out ends by itself, with a new streak.
    if (pausedUntil_.value() && *pausedUntil_.value() <= nowMillis) {
        pausedUntil_.set(std::nullopt);
        removeStoredPause();
        resetSedentaryStreak();
    }

    // 3-4. The pet's screen taken by a full-screen window or mirrored. Nobody sees a dark or
    // locked screen, so its windows are not read then (a dozen round trips to the X server
    // every tick); the answer holds until the first tick that finds the screen available.
    if (isScreenAvailable()) {
        std::optional<DesktopScreen> screen = targetScreenProvider ? targetScreenProvider() : std::nullopt;
        if (!screen && services_.probes) {
            auto screens = services_.probes->screens();
            if (!screens.empty()) screen = std::move(screens.front());
        }
        const bool covered = isFrontAppFullscreen(screen) || isScreenSharingActive(screen);
        isFullscreenOrSharing_.set(covered);
    }

    // 5. A dark or locked screen: nothing accrues, the user counts as gone.
    if (!isScreenAvailable()) {
        if (!screenUnavailableSince_) screenUnavailableSince_ = now;
        checkScreenOffBreakStand(now, std::nullopt);
        continuousActiveSeconds_.set(0.0);
        sedentarySeconds_.set(0.0);
        didFireSedentaryInCurrentStreak_ = false;
        wasPausedOverMinute_ = false;
        if (!didFireLeftMac_) {
            didFireLeftMac_ = true;
            if (onUserLeftMac) onUserLeftMac();
        }
        return;
    }

    // 6. The screen is available.
    if (screenUnavailableSince_) {
        const double since = *screenUnavailableSince_;
        checkScreenOffBreakStand(now, since);
        screenUnavailableSince_.reset();
    }
    const std::optional<double> idle = idleReadable ? validIdleSeconds(reading.idleSeconds) : std::nullopt;
    usingCoarseFallback_.set(!idle);
    idleSeconds_.set(idle.value_or(0.0));
    // Published values skip equal assignments; the idle time is what this tick read either way.
    const double idleNow = idleSeconds_.value();

    checkIdleBreakStand(now);

    if (idleNow >= kAwayIdleSeconds) {
        wasPausedOverMinute_ = true;
    } else if (wasPausedOverMinute_ && idleNow < kReturnedIdleSeconds) {
        wasPausedOverMinute_ = false;
        if (onReturnFromPause) onReturnFromPause();
    }

    if (idleNow < kActiveIdleSeconds) {
        didFireLeftMac_ = false;
        continuousActiveSeconds_.set(continuousActiveSeconds_.value() + dt);
    } else {
        continuousActiveSeconds_.set(0.0);
    }

    if (idleNow >= kLeftIdleSeconds) {
        sedentarySeconds_.set(0.0);
        didFireSedentaryInCurrentStreak_ = false;
        if (!didFireLeftMac_) {
            didFireLeftMac_ = true;
            if (onUserLeftMac) onUserLeftMac();
        }
        return;
    }

    if (isPaused(nowMillis)) return;

    sedentarySeconds_.set(sedentarySeconds_.value() + dt);
    checkSedentary(now);
    checkDrinkReminder(now);
}

void MacIdleMonitor::resetSedentaryStreak() {
    sedentarySeconds_.set(0.0);
    didFireSedentaryInCurrentStreak_ = false;
    sedentaryReachedAt_.reset();
    didReportIdleBreakForCurrentSedentary_ = false;
    if (withdrawSedentaryNotification) withdrawSedentaryNotification();
}

std::optional<double> MacIdleMonitor::validIdleSeconds(std::optional<double> seconds) {
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0 || *seconds >= kIdleReadingLimitSeconds) {
        return std::nullopt;
    }
    return seconds;
}

std::optional<double> MacIdleMonitor::systemIdleSeconds(SystemIdle& idle) {
    if (!idle.available()) return std::nullopt;
    return validIdleSeconds(idle.idleSeconds());
}

std::int64_t MacIdleMonitor::wallMillisAt(double uptime) const {
    const double agoMillis = (services_.loop.uptimeSeconds() - uptime) * 1000.0;
    return services_.loop.epochMillis() - static_cast<std::int64_t>(std::llround(std::max(agoMillis, 0.0)));
}

// MARK: - Failed deliveries

bool MacIdleMonitor::handOver(Handover& handover, const std::function<bool()>& call) {
    handover.inCallback = true;
    handover.failedInCallback = false;
    const bool delivered = call ? call() : true;
    handover.inCallback = false;
    // A notification side that fails at once reports it before the callback returns.
    if (!delivered || handover.failedInCallback) return false;
    // A handover that was not reported failed ends a run of failures.
    if (!handover.lastFailed) handover.failureLogged = false;
    handover.lastFailed = false;
    return true;
}

void MacIdleMonitor::noteFailure(Reminder kind, Handover& handover) {
    handover.lastFailed = true;
    if (handover.failureLogged) return;
    handover.failureLogged = true;
    logLine(kind == Reminder::sedentary ? "idle monitor: the sedentary reminder did not go out; asking again"
                                        : "idle monitor: the drink reminder did not go out; asking again");
}

void MacIdleMonitor::reminderDeliveryFailed(Reminder kind) {
    switch (kind) {
        case Reminder::sedentary: {
            Handover& h = sedentaryHandover_;
            noteFailure(kind, h);
            if (h.inCallback) {
                h.failedInCallback = true;
                return;
            }
            // Only one sedentary reminder is counted per streak, so a set flag is this one's.
            didFireSedentaryInCurrentStreak_ = false;
            if (sedentaryReachedAt_ && *sedentaryReachedAt_ == h.recordedAt) {
                sedentaryReachedAt_.reset();
                didReportIdleBreakForCurrentSedentary_ = false;
            }
            return;
        }
        case Reminder::drink: {
            Handover& h = drinkHandover_;
            noteFailure(kind, h);
            if (h.inCallback) {
                h.failedInCallback = true;
                return;
            }
            // A drink logged since restarted the interval for real; that stays.
            if (lastDrinkOrReminderAt == h.recordedAt) lastDrinkOrReminderAt = h.previousLastDrinkAt;
            return;
        }
    }
}

}  // namespace nappaw
