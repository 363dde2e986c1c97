#pragma once
// Back-and-forth rubbing of the pointer over the pet's head. A rub is one stroke of at
// least 8 pt followed by at least 3 pt the other way; from then on every counted movement
// pulses, at most every 0.16 s, until the pointer rests 0.45 s or leaves the head.
// A plain value fed one sample at a time; times are uptime seconds from the caller.
#include <limits>
#include <optional>

#include "base/Geometry.hpp"

namespace nappaw {

struct HeadRubDetector {
    static constexpr double kExcursionSeconds = 0.25;   // a short trip off the head keeps the rub
    static constexpr double kExcursionRadiusPt = 95;
    static constexpr double kRestSeconds = 0.45;        // a resting pointer ends the rub
    static constexpr double kMinMovePt = 0.35;          // jitter below this is no movement
    static constexpr double kMinHorizontalPt = 0.2;
    static constexpr double kReversalPt = 3;            // travel against the stroke that turns it
    static constexpr double kMinStrokePt = 8;           // a stroke long enough to count its reversal
    static constexpr double kPulseSpacingSeconds = 0.16;

    std::optional<Point> lastPoint;
    std::optional<Point> lastInHeadPoint;
    double lastInHeadAt = 0;
    double lastMoveAt = 0;
    int currentDirX = 0;  // -1, 0 (none yet), +1
    double accumTravelInDir = 0;
    double oppositeAccum = 0;
    int reversalCount = 0;
    double lastPulseAt = -std::numeric_limits<double>::infinity();

    // True when a purr pulse is due.
    bool update(bool inHead, Point point, double time);

    friend bool operator==(const HeadRubDetector&, const HeadRubDetector&) = default;

private:
    // True when the sample counted as movement.
    bool trackMovement(Point point, double time);
};

}  // namespace nappaw
