/*
 * Gives a test full control over the clock, idle time, screens and settings that a MacIdleMonitor
 * sees. A test sets the fakes, starts or ticks the monitor, moves virtual time on and then reads
 * the recorded calls. The accept flags decide what the reminder callbacks answer, so they have to
 * be set before a reminder falls due. The callbacks point back at the rig, so it must stay where
 * it was built.
 */
#pragma once
// An idle monitor over fake probes, in-memory suites and a manual run loop in UTC, with
// every callback recorded.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Calendar.hpp"
#include "base/Defaults.hpp"
#include "platform/fake/FakeScreenProbes.hpp"
#include "platform/fake/FakeSystemIdle.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "wellness/ReminderSettings.hpp"

namespace nappaw::testing_idle {

inline Calendar utc() { return Calendar::fixed("UTC0"); }

// Wall-clock epoch ms of 2026-12-17 at hh:mm UTC (day offset for later days).
inline std::int64_t at(int hour, int minute, int dayOffset = 0) {
    LocalDateTime local;
    local.year = 2026;
    local.month = 12;
    // No carry into the next month happens here: an offset of 15 hands day 32 to epochMillisOf.
    local.day = 17 + dayOffset;
    local.hour = hour;
    local.minute = minute;
    return utc().epochMillisOf(local);
}

// The visible frame equals the full frame, as if no bar or dock took any space.
inline DesktopScreen screenOf(std::uint32_t displayID, Rect frame) {
    DesktopScreen screen;
    screen.displayID = displayID;
    screen.name = "DP-" + std::to_string(displayID);
    screen.frame = frame;
    screen.visibleFrame = frame;
    return screen;
}

struct IdleRig {
    // reminderMinuteSeconds: how long a minute of the reminder settings lasts.
    explicit IdleRig(std::int64_t startMillis = at(14, 10), double reminderMinuteSeconds = 60)
        : loop(1000.0, startMillis),
          suites(standard, std::make_unique<MemoryDefaults>()),
          monitor(MacIdleMonitor::Services{loop, idle, &probes, &suites, utc(), reminderMinuteSeconds}) {
        monitor.onSedentaryReached = [this](int minutes) {
            sedentaryCalls.push_back(minutes);
            // Reports the failure while the monitor is still inside its own callback, before it
            // has the answer.
            if (failSedentaryInCallback) monitor.reminderDeliveryFailed(MacIdleMonitor::Reminder::sedentary);
            return acceptSedentary;
        };
        monitor.onDrinkReminderDue = [this](int progress, int goal) {
            drinkCalls.push_back({progress, goal});
            return acceptDrink;
        };
        monitor.onIdleBreakStand = [this](std::int64_t atMillis) { stands.push_back(atMillis); };
        monitor.onUserLeftMac = [this] { ++leftCalls; };
        monitor.onReturnFromPause = [this] { ++returnCalls; };
        monitor.onPausedUntilChanged = [this](std::optional<std::int64_t> until) { pauseChanges.push_back(until); };
        monitor.withdrawSedentaryNotification = [this] { ++withdrawals; };
    }

    // Starts from default settings on each call, so a second call discards what the first one
    // changed.
    void settings(const std::function<void(ReminderSettings&)>& change) {
        ReminderSettings s;
        change(s);
        s.save(suites.appGroupDefaults(), suites);
    }
    // Runs the ticks of the next `seconds` of virtual time.
    void run(double seconds) { loop.advance(seconds); }

    struct Drink {
        int progress;
        int goal;
        friend bool operator==(const Drink&, const Drink&) = default;
    };

    // Members are built in this order and destroyed in reverse. The monitor is given the loop, the
    // fakes and the suites, so it has to come after them all.
    ManualRunLoop loop;
    FakeSystemIdle idle;
    FakeScreenProbes probes;
    MemoryDefaults standard;
    AppGroupSuite suites;
    MacIdleMonitor monitor;

    bool acceptSedentary = true;
    bool acceptDrink = true;
    bool failSedentaryInCallback = false;
    std::vector<int> sedentaryCalls;
    std::vector<Drink> drinkCalls;
    std::vector<std::int64_t> stands;
    std::vector<std::optional<std::int64_t>> pauseChanges;
    int leftCalls = 0;
    int returnCalls = 0;
    int withdrawals = 0;
};

}  // namespace nappaw::testing_idle
