#include "world/HeadRubDetector.hpp"

#include <cmath>

namespace nappaw {

bool HeadRubDetector::update(bool inHead, Point point, double time) {
    if (!inHead) {
        // A short excursion off the head keeps the rub alive.
        if (lastInHeadPoint && time - lastInHeadAt <= kExcursionSeconds &&
            std::hypot(point.x - lastInHeadPoint->x, point.y - lastInHeadPoint->y) <= kExcursionRadiusPt) {
            trackMovement(point, time);
            return false;
        }
        *this = HeadRubDetector{};
        return false;
    }
    lastInHeadPoint = point;
    lastInHeadAt = time;
    if (!lastPoint) {
        lastPoint = point;
        lastMoveAt = time;
        return false;
    }
    if (time - lastMoveAt > kRestSeconds) {
        // The pointer rested: the rub starts over from here.
        currentDirX = 0;
        accumTravelInDir = 0;
        oppositeAccum = 0;
        reversalCount = 0;
        lastPulseAt = -std::numeric_limits<double>::infinity();
        lastPoint = point;
        lastMoveAt = time;
        return false;
    }
    if (!trackMovement(point, time) || reversalCount <= 0) return false;
    if (time - lastPulseAt < kPulseSpacingSeconds) return false;
    lastPulseAt = time;
    return true;
}

bool HeadRubDetector::trackMovement(Point point, double time) {
    if (!lastPoint) {
        lastPoint = point;
        lastMoveAt = time;
        return false;
    }
    const double dx = point.x - lastPoint->x;
    if (std::hypot(dx, point.y - lastPoint->y) < kMinMovePt) return false;
    lastPoint = point;
    lastMoveAt = time;
    if (std::abs(dx) >= kMinHorizontalPt) {
        const int dir = dx > 0 ? 1 : -1;
        if (currentDirX == 0) {
            currentDirX = dir;
            accumTravelInDir = std::abs(dx);
            oppositeAccum = 0;
        } else if (dir == currentDirX) {
            accumTravelInDir += std::abs(dx);
            oppositeAccum = 0;
        } else {
            oppositeAccum += std::abs(dx);
            if (oppositeAccum >= kReversalPt) {
                if (accumTravelInDir >= kMinStrokePt) ++reversalCount;
                currentDirX = dir;
                accumTravelInDir = oppositeAccum;
                oppositeAccum = 0;
            }
        }
    }
    return true;
}

}  // namespace nappaw
