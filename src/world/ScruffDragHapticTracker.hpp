#pragma once
// While the pet is carried by the scruff: when it passes over a new window top it could
// perch on (perchHover), and when its swing or a reversal of the drag deserves a sway tap
// (scruffSway). A plain value fed once per frame; times are uptime seconds.
#include <cstdint>
#include <limits>
#include <optional>

#include "world/MacHapticCue.hpp"

namespace nappaw {

struct ScruffDragHapticTracker {
    static constexpr double kPerchHoverSpacingSeconds = 0.26;
    static constexpr double kLeftPerchForgetSeconds = 0.18;  // a brief slip off a window top is no new one
    static constexpr double kSwingDegrees = 11;
    static constexpr double kFastDragPtPerSecond = 260;
    static constexpr double kSwaySpacingSeconds = 0.22;

    std::optional<std::uint32_t> lastHoveredWindowID;
    double lastPerchHoverAt = -std::numeric_limits<double>::infinity();
    std::optional<double> leftPerchAt;
    int lastSwaySide = 0;
    double lastSwayAt = -std::numeric_limits<double>::infinity();
    int lastMoveDirX = 0;

    // hoveredWindow: the window whose top lies under the carried pet; swingDegrees: its swing;
    // velocityX: its horizontal drag speed (pt/s). Answers perchHover, scruffSway or nothing.
    std::optional<MacHapticCue> update(std::optional<std::uint32_t> hoveredWindow, double swingDegrees,
                                       double velocityX, double time);

    friend bool operator==(const ScruffDragHapticTracker&, const ScruffDragHapticTracker&) = default;

private:
    std::optional<MacHapticCue> swayIfSpaced(double time);
};

}  // namespace nappaw
