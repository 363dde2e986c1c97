/*
 * Decides, tick by tick, when the pet should follow the user to the front window. update tracks
 * which window is in front, collects input times, and answers true only once dwell, cooldown,
 * backoff and steady input all agree. It records no trigger itself: the caller confirms with
 * markTriggered, otherwise later ticks can answer true again.
 */
#include "desktopplay/MacFollowWindowPlanner.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw {

bool MacFollowWindowPlanner::update(const MacFollowWindowTick& tick) {
    const double now = tick.now;
    if (!std::isfinite(now)) return false;

    if (tick.frontWindowId <= 0) {
        // Losing the front window counts as a departure too, so a quick return to it still earns
        // the bounce-back wait.
        if (currentWindowId) lastDepartedByWindow[*currentWindowId] = now;
        currentWindowId.reset();
        recentInputTimes.clear();
        bounceBackUntil = kNever;
        triggeredForCurrent = false;
        return false;
    }

    // An empty current id differs from any real one, so the first window is entered here as well.
    if (currentWindowId != tick.frontWindowId) {
        if (currentWindowId) lastDepartedByWindow[*currentWindowId] = now;
        bounceBackUntil = kNever;
        if (const auto it = lastDepartedByWindow.find(tick.frontWindowId); it != lastDepartedByWindow.end()) {
            // The user flipped back to a window left moments ago: wait a while longer.
            if (now - it->second <= kBounceBackSeconds) bounceBackUntil = now + kBounceBackSeconds;
            lastDepartedByWindow.erase(it);
        }
        currentWindowId = tick.frontWindowId;
        enteredAt = now;
        recentInputTimes.clear();
        triggeredForCurrent = false;
        pruneDepartures(now);
        return false;
    }

    const double dwell =
        std::max(std::isfinite(tick.dwellSeconds) ? tick.dwellSeconds : kDefaultDwellSeconds, kLeastDwellSeconds);
    // Input is gathered before the eligibility tests, so ticks that are not eligible still build
    // up the history.
    if (tick.inputNow && now > enteredAt &&
        (recentInputTimes.empty() || !(now - recentInputTimes.back() < kInputSampleSpacingSeconds))) {
        recentInputTimes.push_back(now);
    }
    const double windowStart = now - dwell;
    std::erase_if(recentInputTimes, [windowStart](double t) { return t < windowStart; });

    const bool petElsewhere = !tick.petWindowId || *tick.petWindowId != tick.frontWindowId;
    if (!tick.eligible || triggeredForCurrent || !petElsewhere || !std::isfinite(tick.petSize) ||
        !(tick.petSize > 0)) {
        return false;
    }
    if (!std::isfinite(tick.frontWindowWidth)) return false;
    const double cooldown =
        std::isfinite(tick.cooldownSeconds) ? std::max(tick.cooldownSeconds, 0.0) : kDefaultCooldownSeconds;
    if (tick.frontWindowWidth < kLeastWindowWidthPetSizes * tick.petSize) return false;
    // The cooldown carries over from window to window, because entering one resets
    // triggeredForCurrent but not lastTriggeredAt.
    const bool held = now - enteredAt < dwell || now < bounceBackUntil || now < backoffUntil ||
                      now - lastTriggeredAt < cooldown;
    return !held && hasSteadyInput(windowStart, dwell);
}

// At least half the buckets, rounded up, must hold input, so in a long window one short burst is
// not enough. A window 3.5 bucket lengths long is cut into 4 buckets of 0.875 lengths, and 2 of
// them must be filled.
bool MacFollowWindowPlanner::hasSteadyInput(double windowStart, double windowLength) const {
    // A length that is not a positive finite number has no buckets to fill.
    if (!std::isfinite(windowStart) || !std::isfinite(windowLength) || !(windowLength > 0)) return false;
    // Counted in doubles: a huge dwell from the tuning file must not overflow an integer
    // or size a table; only the buckets that hold input are remembered.
    const double buckets = std::max(1.0, std::ceil(windowLength / kInputBucketSeconds));
    const double needed = std::max(1.0, std::ceil(buckets / 2));
    const double width = windowLength / buckets;
    std::vector<double> filled;
    for (const double t : recentInputTimes) {
        if (t < windowStart) continue;
        // Input at the very end of the window works out one bucket too far; the clamp puts it in
        // the last.
        const double bucket = std::clamp(std::floor((t - windowStart) / width), 0.0, buckets - 1);
        if (std::find(filled.begin(), filled.end(), bucket) != filled.end()) continue;
        filled.push_back(bucket);
        if (static_cast<double>(filled.size()) >= needed) return true;
    }
    return false;
}

void MacFollowWindowPlanner::markTriggered(double now) {
    if (!std::isfinite(now)) return;
    triggeredForCurrent = true;
    lastTriggeredAt = now;
}

void MacFollowWindowPlanner::beginBackoff(double now, double seconds) {
    if (!std::isfinite(now)) return;
    const double hold = std::isfinite(seconds) ? std::max(seconds, 0.0) : kDefaultBackoffSeconds;
    // A new backoff cannot shorten a running one: a hold until 50 stays when 10 s are asked for at
    // 30.
    backoffUntil = std::max(backoffUntil, now + hold);
}

void MacFollowWindowPlanner::pruneDepartures(double now) {
    // Small maps are left alone, so old departures may linger; the age test in update ignores
    // them.
    if (lastDepartedByWindow.size() <= kDeparturesBeforePruning) return;
    std::erase_if(lastDepartedByWindow,
                  [now](const auto& entry) { return !(now - entry.second <= kDepartureMemorySeconds); });
}

}  // namespace nappaw
