#pragma once
// The motion loop's clock values: the mode the loop runs in, the watchdog that notices a
// display link (our frame source) falling silent, and a recorder of frame intervals with
// percentile summaries. Plain values, no I/O; the world's link driver owns and applies them.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace nappaw {

enum class MotionClockMode : std::uint8_t { stopped, lowPower6Hz, lowPower10Hz, full };

std::string_view caseName(MotionClockMode mode);

// What the link driver makes of a mode: the frame rate a link is asked for (the preferred
// rate; 0 for stopped), the fallback timer's interval without a link, and the step the
// low-power modes gather before they deliver one tick (none: every frame ticks).
double motionClockFramesPerSecond(MotionClockMode mode);
double motionClockFallbackInterval(MotionClockMode mode);
std::optional<double> motionClockAccumulationThreshold(MotionClockMode mode);

struct MacDisplayLinkWatchdog {
    enum class Action : std::uint8_t { none, rebuildDisplayLink, fallbackToTimer };

    // Silence after which a link counts as dead.
    static constexpr double kSilenceSeconds = 0.5;
    // Longest frame step a callback ever yields.
    static constexpr double kMaxStepSeconds = 0.05;

    double startedAtUptime = 0;
    std::optional<double> lastCallbackUptime;
    std::optional<double> lastLinkTimestamp;
    int rebuildAttempts = 0;

    // A link (re)starts at this uptime (0 when not finite); the callback history goes, the
    // rebuild count stays, so a rebuilt link that never calls back ends on the timer.
    void begin(double uptime);
    // Back to the initial value.
    void reset() { *this = {}; }
    // One link callback: returns the frame step, 0 … 0.05 s. The first callback after
    // `begin`, or one whose timestamp is not finite or went backwards, yields the link's
    // frame duration (1/60 s when that is unusable) and becomes the new reference.
    double recordCallback(double linkTimestamp, double frameDuration, double uptime);
    // Run from the world's one-second tick: a running link silent for more than 0.5 s is
    // rebuilt once; still silent after that, the fallback timer takes over.
    Action check(bool linkRunning, double uptime);

    friend bool operator==(const MacDisplayLinkWatchdog&, const MacDisplayLinkWatchdog&) = default;
};

std::string_view caseName(MacDisplayLinkWatchdog::Action action);

struct MotionFrameIntervalStats {
    struct Summary {
        int count = 0;
        double p50Ms = 0;
        double p95Ms = 0;
        double maxMs = 0;
        friend bool operator==(const Summary&, const Summary&) = default;
    };

    // Frame intervals in milliseconds, in arrival order.
    std::vector<double> samplesMs;

    // Appends the interval (seconds) when it is a positive finite number.
    void record(double intervalSeconds);
    void reset() { samplesMs.clear(); }
    // None without samples. p50 and p95 are the sorted samples at round(q × (count − 1)).
    std::optional<Summary> summary() const;

    friend bool operator==(const MotionFrameIntervalStats&, const MotionFrameIntervalStats&) = default;
};

}  // namespace nappaw
