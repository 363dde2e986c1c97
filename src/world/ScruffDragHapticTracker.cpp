/*
 * Turns the frames of a drag into at most one haptic cue per call, by comparing each frame with
 * what earlier ones stored. The hover part runs first, and when it fires it returns at once, so
 * the sway part does not see that frame. Both parts answer changes, not states, and their spacing
 * relies on times that do not run backwards.
 */
#include "world/ScruffDragHapticTracker.hpp"

#include <cmath>

namespace nappaw {

std::optional<MacHapticCue> ScruffDragHapticTracker::update(std::optional<std::uint32_t> hoveredWindow,
                                                            double swingDegrees, double velocityX, double time) {
    if (hoveredWindow) {
        leftPerchAt.reset();
        if (lastHoveredWindowID != hoveredWindow) {
            // Another window top within the spacing is stored without a cue.
            lastHoveredWindowID = hoveredWindow;
            if (time - lastPerchHoverAt >= kPerchHoverSpacingSeconds) {
                lastPerchHoverAt = time;
                return MacHapticCue::perchHover;
            }
        }
    } else if (lastHoveredWindowID) {
        // The last window is remembered for a while after the pet leaves it, so returning to it
        // after 0.1 s gives no second cue.
        if (!leftPerchAt) {
            leftPerchAt = time;
        } else if (time - *leftPerchAt >= kLeftPerchForgetSeconds) {
            lastHoveredWindowID.reset();
            leftPerchAt.reset();
        }
    }

    const int side = swingDegrees > 0 ? 1 : (swingDegrees < 0 ? -1 : 0);
    const int dir = velocityX > 0 ? 1 : -1;  // a standing drag counts as leftward
    const bool swinging = std::abs(swingDegrees) >= kSwingDegrees;
    const bool fast = std::abs(velocityX) >= kFastDragPtPerSecond;
    // A drag reversed at speed.
    const auto reversedAtSpeed = [&] {
        const int previous = lastMoveDirX;
        lastMoveDirX = dir;
        return previous != 0 && previous != dir;
    };
    if (swinging && !fast) {
        if (side == lastSwaySide) return std::nullopt;
        // Stored even when the spacing then refuses the cue, so a suppressed side change is not
        // made up for later.
        lastSwaySide = side;
        return swayIfSpaced(time);
    }
    if (swinging) {
        if (side != lastSwaySide) {
            lastSwaySide = side;
            // Recording the direction along with the side keeps the next frame from reporting the
            // same turn again as a reversal.
            lastMoveDirX = dir;
            return swayIfSpaced(time);
        }
        return reversedAtSpeed() ? swayIfSpaced(time) : std::nullopt;
    }
    if (!fast) return std::nullopt;
    return reversedAtSpeed() ? swayIfSpaced(time) : std::nullopt;
}

std::optional<MacHapticCue> ScruffDragHapticTracker::swayIfSpaced(double time) {
    if (time - lastSwayAt < kSwaySpacingSeconds) return std::nullopt;
    lastSwayAt = time;
    return MacHapticCue::scruffSway;
}

}  // namespace nappaw
