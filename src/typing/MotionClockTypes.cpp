/*
 * Holds the rate tables of the clock modes, the silence check for a display link and the
 * percentile summary of frame intervals. The watchdog expects begin when a link starts,
 * recordCallback on each callback and check from a periodic tick; callbacks clear the rebuild
 * count that check raises. The caller carries out the returned action, as nothing here touches a
 * link or timer.
 */
#include "typing/MotionClockTypes.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace nappaw {

std::string_view caseName(MotionClockMode mode) {
    switch (mode) {
        case MotionClockMode::stopped: return "stopped";
        case MotionClockMode::lowPower6Hz: return "lowPower6Hz";
        case MotionClockMode::lowPower10Hz: return "lowPower10Hz";
        case MotionClockMode::full: return "full";
    }
    return "stopped";
}

double motionClockFramesPerSecond(MotionClockMode mode) {
    switch (mode) {
        case MotionClockMode::stopped: return 0;
        case MotionClockMode::lowPower6Hz: return 6;
        case MotionClockMode::lowPower10Hz: return 10;
        case MotionClockMode::full: return 120;
    }
    return 0;
}

// Stopped still yields a positive interval, so the result can be divided by or given to a timer.
// Full asks a link for 120 frames but runs a timer at 60.
double motionClockFallbackInterval(MotionClockMode mode) {
    switch (mode) {
        case MotionClockMode::stopped: return 1.0 / 60;
        case MotionClockMode::lowPower6Hz: return 1.0 / 6;
        case MotionClockMode::lowPower10Hz: return 0.1;
        case MotionClockMode::full: return 1.0 / 60;
    }
    return 1.0 / 60;
}

// Both thresholds lie a little under the mode's period (0.15 against 1/6 s, 0.09 against 0.1 s),
// so frame steps that add up just short of a period still reach them.
std::optional<double> motionClockAccumulationThreshold(MotionClockMode mode) {
    switch (mode) {
        case MotionClockMode::stopped: return std::nullopt;
        case MotionClockMode::lowPower6Hz: return 0.15;
        case MotionClockMode::lowPower10Hz: return 0.09;
        case MotionClockMode::full: return std::nullopt;
    }
    return std::nullopt;
}

std::string_view caseName(MacDisplayLinkWatchdog::Action action) {
    switch (action) {
        case MacDisplayLinkWatchdog::Action::none: return "none";
        case MacDisplayLinkWatchdog::Action::rebuildDisplayLink: return "rebuildDisplayLink";
        case MacDisplayLinkWatchdog::Action::fallbackToTimer: return "fallbackToTimer";
    }
    return "none";
}

void MacDisplayLinkWatchdog::begin(double uptime) {
    startedAtUptime = std::isfinite(uptime) ? uptime : 0;
    lastCallbackUptime.reset();
    lastLinkTimestamp.reset();
}

double MacDisplayLinkWatchdog::recordCallback(double linkTimestamp, double frameDuration, double uptime) {
    if (std::isfinite(uptime)) lastCallbackUptime = uptime;
    // A callback proves the link alive, so a later silence starts again with a rebuild.
    rebuildAttempts = 0;
    if (lastLinkTimestamp && std::isfinite(linkTimestamp) && linkTimestamp >= *lastLinkTimestamp) {
        // Stamps 10.00 and 10.30 give 0.05, not 0.30. The reference still moves to 10.30, so the
        // lost 0.25 s is dropped and not caught up later.
        const double step = std::min(linkTimestamp - *lastLinkTimestamp, kMaxStepSeconds);
        lastLinkTimestamp = linkTimestamp;
        return step;
    }
    // The first callback, or a stamp that cannot be measured from: never a step from an old
    // reference.
    const double step = (std::isfinite(frameDuration) && frameDuration > 0) ? frameDuration : 1.0 / 60;
    if (std::isfinite(linkTimestamp)) lastLinkTimestamp = linkTimestamp;
    return std::min(step, kMaxStepSeconds);
}

MacDisplayLinkWatchdog::Action MacDisplayLinkWatchdog::check(bool linkRunning, double uptime) {
    if (!linkRunning || !std::isfinite(uptime)) return Action::none;
    // Before the first callback silence counts from the start: begun at 100.0, a check at 100.4
    // does nothing and one at 100.6 asks for a rebuild.
    const double silence = uptime - lastCallbackUptime.value_or(startedAtUptime);
    if (!(silence > kSilenceSeconds)) return Action::none;
    // Repeats on every silent check until a callback or reset clears the count.
    if (rebuildAttempts > 0) return Action::fallbackToTimer;
    ++rebuildAttempts;
    return Action::rebuildDisplayLink;
}

void MotionFrameIntervalStats::record(double intervalSeconds) {
    if (std::isfinite(intervalSeconds) && intervalSeconds > 0) samplesMs.push_back(intervalSeconds * 1000);
}

std::optional<MotionFrameIntervalStats::Summary> MotionFrameIntervalStats::summary() const {
    if (samplesMs.empty()) return std::nullopt;
    // Sorting a copy keeps the samples in arrival order.
    std::vector<double> sorted = samplesMs;
    std::ranges::sort(sorted);
    const std::size_t last = sorted.size() - 1;
    const auto at = [&](double q) {
        // With four samples last is 3: p50 takes index round(1.5) = 2 and p95 index round(2.85) =
        // 3, the largest.
        const auto index = static_cast<std::size_t>(std::round(q * static_cast<double>(last)));
        return sorted[std::min(index, last)];
    };
    return Summary{
        .count = static_cast<int>(sorted.size()), .p50Ms = at(0.5), .p95Ms = at(0.95), .maxMs = sorted[last]};
}

}  // namespace nappaw
