/*
 * Turns a tick-by-tick record of typing into a single start signal and works out where the pet
 * sits by the caret. A key press arms the planner; a later quiet tick fires once the pause is long
 * enough, the caller allows it and the cooldown is over, and firing disarms it. Firing sets no
 * cooldown: the caller has to begin one. The placement uses none of this state.
 */
#include "desktopplay/MacWatchWritingPlanner.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw {

bool MacWatchWritingPlanner::shouldStartWatch(bool keyTyped, bool allowed, double now, double pauseSeconds) {
    if (!std::isfinite(now)) return false;
    if (keyTyped) {
        // The tick of a key press never starts a watch.
        hasTyped = true;
        lastKeyAt = now;
        return false;
    }
    if (!hasTyped) return false;
    const double sinceKey = now - lastKeyAt;
    // Tested before the pause, so a pauseSeconds above 60 is never reached; at exactly 60 the
    // watch can still start.
    if (sinceKey > kForgetTypingSeconds) {
        hasTyped = false;
        return false;
    }
    // A pause of 0.2 counts as 1, NaN as 20.
    const double pause =
        std::isfinite(pauseSeconds) ? std::max(pauseSeconds, kLeastPauseSeconds) : kDefaultPauseSeconds;
    if (sinceKey >= pause && allowed && now >= cooldownUntil) {
        hasTyped = false;
        return true;
    }
    // Kept: a later tick may still start the watch until the typing is forgotten.
    return false;
}

namespace {
void extendCooldown(MacWatchWritingPlanner& planner, double now, double seconds, double fallback) {
    if (!std::isfinite(now)) return;
    // Typing from before the cooldown must not start a watch when it ends; a new key press is
    // needed.
    planner.hasTyped = false;
    const double hold = std::isfinite(seconds) ? std::max(seconds, 0.0) : fallback;
    // With a cooldown until 500, a call at 300 for 30 seconds leaves 500 in place.
    planner.cooldownUntil = std::max(planner.cooldownUntil, now + hold);
}
}  // namespace

void MacWatchWritingPlanner::beginCooldown(double now, double seconds) {
    extendCooldown(*this, now, seconds, kDefaultCooldownSeconds);
}

void MacWatchWritingPlanner::beginShortCooldown(double now, double seconds) {
    extendCooldown(*this, now, seconds, kShortCooldownSeconds);
}

std::optional<MacWatchWritingSpot> MacWatchWritingPlanner::spot(const MacWatchWritingCaret& c) {
    const bool finite = std::isfinite(c.caretLeft) && std::isfinite(c.caretTop) && std::isfinite(c.caretRight) &&
                        std::isfinite(c.caretBottom) && std::isfinite(c.spanMinX) && std::isfinite(c.spanMaxX) &&
                        std::isfinite(c.petSize);
    if (!finite || !(c.petSize > 0) || !(c.spanMinX < c.spanMaxX)) return std::nullopt;

    const double margin = kStandMarginPetSizes * c.petSize;
    const double lo = c.spanMinX + margin;
    // In a span too narrow for both margins hi rises to lo: pet size 100 and span 0 to 60 give 45
    // for both.
    const double hi = std::max(lo, c.spanMaxX - margin);
    const double caretX = (c.caretLeft + c.caretRight) / 2;
    const double offset = kStandOffsetPetSizes * c.petSize;

    double standX = 0;
    // The right side wins when it fits. For pet size 100 and span 0 to 500, a caret at 200 gives
    // 278; at 420, 498 would pass hi (455), so the pet stands left at 342.
    if (hi >= caretX + offset) {
        standX = std::max(lo, caretX + offset);  // right of the caret
    } else if (caretX - offset >= lo) {
        standX = std::min(caretX - offset, hi);  // left of it
    } else {
        standX = std::min(std::max(caretX, lo), hi);  // as near as the span allows
    }

    MacWatchWritingSpot spot;
    spot.standX = standX;
    // A caret from 100 to 108 puts the feet at 114, not 108.
    spot.standFootY = std::max(c.caretBottom, c.caretTop + kLeastFeetBelowCaretTopPt);
    spot.faceRight = caretX >= standX;
    spot.gazeNormalizedX = spot.faceRight ? kGazeX : -kGazeX;
    spot.gazeNormalizedY = kGazeY;
    return spot;
}

}  // namespace nappaw
