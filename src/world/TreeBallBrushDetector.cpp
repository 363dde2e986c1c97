/*
 * Decides from successive pointer samples whether a swipe brushed the ball, and answers with a
 * signed strength. Samples are measured from an anchor that moves up only after a real move or a
 * rest, so slow steps add up until they count. The path from anchor to pointer is tested, not just
 * its end, so a fast swipe that jumps across the ball between two samples still hits.
 */
#include "world/TreeBallBrushDetector.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw {

namespace {

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Distance from c to the segment a–b; a segment shorter than 0.001 pt is its start point.
double distanceToSegment(Point c, Point a, Point b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    if (std::sqrt(lengthSquared) < 0.001) return distance(c, a);
    const double t = std::clamp(((c.x - a.x) * dx + (c.y - a.y) * dy) / lengthSquared, 0.0, 1.0);
    return distance(c, {a.x + t * dx, a.y + t * dy});
}

}  // namespace

std::optional<double> TreeBallBrushDetector::update(Point point, double time, Point ballCenter, double radius) {
    // An unusable sample is dropped without touching the anchor or the times.
    if (!finite(point) || !std::isfinite(time) || !finite(ballCenter) || !std::isfinite(radius) || !(radius > 0))
        return std::nullopt;
    if (!lastPoint || time - lastTime > kRestartGapSeconds) {
        reset(point, time);
        return std::nullopt;
    }
    if (time - lastTime <= kDuplicateSeconds) return std::nullopt;

    const double dt = time - lastTime;
    const Point anchor = *lastPoint;
    const double d = distance(point, anchor);
    const std::optional<Point> previousRaw = lastRawPoint;
    lastRawPoint = point;

    // The anchor and its time stay put here, so the speed worked out later is the average since
    // the anchor, not since the last sample.
    if (d <= kCreepPt) {
        // The pointer creeps: only the jitter bookkeeping moves, and a still pointer drags
        // the anchor along.
        if (distance(point, previousRaw.value_or(anchor)) >= kJitterPt) {
            lastMovingAt = time;
        } else if (time - lastMovingAt >= kCreepAnchorSeconds) {
            lastPoint = point;
            lastTime = time;
        }
        return std::nullopt;
    }

    lastPoint = point;
    lastTime = time;
    lastMovingAt = time;
    const double speed = d / dt;
    if (speed < kMinSpeedPtPerSecond || distanceToSegment(ballCenter, anchor, point) > radius ||
        time - lastTriggeredAt < kTriggerSpacingSeconds)
        return std::nullopt;

    const double vx = (point.x - anchor.x) / dt;
    double sign = 0;
    if (std::abs(vx) >= kHorizontalPtPerSecond) {
        sign = vx >= 0 ? -1 : 1;  // a swipe to the right pushes the ball right: negative
    } else {
        sign = point.x >= ballCenter.x ? 1 : -1;
    }
    // Strength grows linearly from kMinMagnitude at the minimum speed and is capped once the speed
    // is kSpeedRangePtPerSecond above it; halfway there it adds half of kMagnitudeRange.
    const double s = std::min((speed - kMinSpeedPtPerSecond) / kSpeedRangePtPerSecond, 1.0);
    lastTriggeredAt = time;
    return sign * (kMinMagnitude + kMagnitudeRange * s);
}

void TreeBallBrushDetector::reset(Point at, double time) {
    if (!finite(at) || !std::isfinite(time)) return;
    lastPoint = at;
    lastRawPoint = at;
    lastTime = time;
    lastMovingAt = time;
}

// The last trigger time is left alone, so clearing does not shorten the spacing between two
// brushes.
void TreeBallBrushDetector::clear() {
    lastPoint.reset();
    lastRawPoint.reset();
    lastTime = 0;
    lastMovingAt = -std::numeric_limits<double>::infinity();
}

}  // namespace nappaw
