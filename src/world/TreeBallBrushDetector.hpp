#pragma once
// A quick swipe of the pointer through the ball that hangs from the cat tree: answers the
// signed speed to flick the ball with (2.6 … 7.2; negative pushes it right). A plain value
// fed one sample at a time; times are uptime seconds.
#include <limits>
#include <optional>

#include "base/Geometry.hpp"

namespace nappaw {

struct TreeBallBrushDetector {
    static constexpr double kRestartGapSeconds = 0.25;      // samples further apart start afresh
    static constexpr double kDuplicateSeconds = 0.0005;
    static constexpr double kCreepPt = 0.5;                 // moves this small only mark jitter
    static constexpr double kJitterPt = 0.05;
    static constexpr double kCreepAnchorSeconds = 0.04;
    static constexpr double kMinSpeedPtPerSecond = 40;
    static constexpr double kSpeedRangePtPerSecond = 1060;  // 40 … 1100 pt/s spans the magnitudes
    static constexpr double kMinMagnitude = 2.6;
    static constexpr double kMagnitudeRange = 4.6;
    static constexpr double kHorizontalPtPerSecond = 20;
    static constexpr double kTriggerSpacingSeconds = 0.22;

    std::optional<Point> lastPoint;
    std::optional<Point> lastRawPoint;
    double lastTime = 0;
    double lastMovingAt = -std::numeric_limits<double>::infinity();
    double lastTriggeredAt = -std::numeric_limits<double>::infinity();

    // The signed flick speed when the swipe since the last sample hits the ball.
    std::optional<double> update(Point point, double time, Point ballCenter, double radius);
    // Re-anchors both points and times at a finite sample; anything else changes nothing.
    void reset(Point at, double time);
    // Forgets the stroke (the last flick's time stays).
    void clear();

    friend bool operator==(const TreeBallBrushDetector&, const TreeBallBrushDetector&) = default;
};

}  // namespace nappaw
