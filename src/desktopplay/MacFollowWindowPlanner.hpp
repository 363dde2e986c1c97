#pragma once
// Decides when the pet follows the user into another application's window: the user has
// stayed in the front window for the dwell, with input spread over that stay rather than
// in one burst, did not just flip back to a window left moments ago, and no earlier follow
// holds the next one off (cooldown, back-off after a failed follow). Pure: reads no clock;
// times are uptime seconds from the caller, once per ambient tick.
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace nappaw {

struct MacFollowWindowTick {
    std::int64_t frontWindowId = 0;               // 0 or less: no front window
    std::optional<std::int64_t> petWindowId;      // the window the pet perches on
    bool inputNow = false;                        // the user gave input moments ago
    bool eligible = false;                        // the hub would allow the play now
    double now = 0;                               // uptime seconds
    double frontWindowWidth = 0;                  // points
    double petSize = 0;                           // points
    double dwellSeconds = 60;                     // followWindowDwellSeconds
    double cooldownSeconds = 600;                 // followWindowCooldownSeconds
};

struct MacFollowWindowPlanner {
    static constexpr double kDefaultDwellSeconds = 60;
    static constexpr double kLeastDwellSeconds = 1;
    static constexpr double kDefaultCooldownSeconds = 600;
    // Coming back to a window left at most this long ago waits this long again.
    static constexpr double kBounceBackSeconds = 30;
    static constexpr double kDefaultBackoffSeconds = 30;
    // A window narrower than this many pet sizes is too narrow to lie on.
    static constexpr double kLeastWindowWidthPetSizes = 1.2;
    static constexpr double kInputSampleSpacingSeconds = 1;
    static constexpr double kInputBucketSeconds = 10;
    static constexpr double kDepartureMemorySeconds = 120;
    static constexpr std::size_t kDeparturesBeforePruning = 16;

    static constexpr double kNever = -std::numeric_limits<double>::infinity();

    std::optional<std::int64_t> currentWindowId;
    double enteredAt = kNever;
    // Input while the current window was in front: oldest first, at least 1 s apart, none
    // older than the dwell.
    std::vector<double> recentInputTimes;
    double bounceBackUntil = kNever;
    bool triggeredForCurrent = false;
    double lastTriggeredAt = kNever;
    double backoffUntil = kNever;
    std::map<std::int64_t, double> lastDepartedByWindow;

    void reset() { *this = MacFollowWindowPlanner{}; }

    // One tick; true: start following the front window now.
    bool update(const MacFollowWindowTick& tick);
    // Whether the recorded input falls in at least half of the window's 10 s buckets.
    bool hasSteadyInput(double windowStart, double windowLength) const;
    // A follow has begun: the same window is not followed again and the cooldown starts.
    void markTriggered(double now);
    // A follow failed to begin: none before now + seconds (non-finite: 30).
    void beginBackoff(double now, double seconds = kDefaultBackoffSeconds);
    // Forgets departures older than the memory once more than 16 windows are remembered.
    void pruneDepartures(double now);

    friend bool operator==(const MacFollowWindowPlanner&, const MacFollowWindowPlanner&) = default;
};

}  // namespace nappaw
