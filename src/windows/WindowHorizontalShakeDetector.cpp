/*
 * Counts how often a window's sideways motion turns round after a strong swing, and reports a
 * shake once enough such turns fall close together. Calls to ingest extend the current swing or
 * close it and start another, so they must come in time order.
 */
#include "windows/WindowHorizontalShakeDetector.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw {

namespace {
constexpr double kShakeReversalWindowSeconds = 0.85;  // strong reversals older than this no longer count
constexpr double kShakeMinMovePt = 1;                 // below this the window is only jittering
constexpr double kShakeMinStepSeconds = 0.004;        // keeps a tiny step from faking a huge speed
constexpr double kShakeStrongSwingPt = 22;
constexpr double kShakeStrongSwingSpeed = 260;        // points per second
constexpr double kShakeShakeSwingPt = 11;
}  // namespace

bool WindowHorizontalShakeDetector::ingest(double time, double dx, double dt) {
    if (!std::isfinite(time) || !std::isfinite(dx) || !std::isfinite(dt) || !(dt > 0)) return false;

    std::erase_if(reversalTimes, [&](double t) { return t < time - kShakeReversalWindowSeconds; });

    const double d = std::abs(dx);
    // A near-still step leaves the current swing open, so a short pause neither ends it nor adds a
    // reversal.
    if (d < kShakeMinMovePt) {
        isSustainedShake = reversalTimes.size() >= 2;
        return false;
    }
    const int dir = dx > 0 ? 1 : -1;
    // One point in 0.001 s would read as 1000 pt/s; the floor makes it 250, just below a strong
    // swing.
    const double speed = d / std::max(dt, kShakeMinStepSeconds);
    if (currentDir == 0) {
        currentDir = dir;
        swingDistance = d;
        swingPeakSpeed = speed;
    } else if (dir == currentDir) {
        swingDistance += d;
        swingPeakSpeed = std::max(swingPeakSpeed, speed);
    } else {
        if (swingDistance >= kShakeStrongSwingPt && swingPeakSpeed >= kShakeStrongSwingSpeed) reversalTimes.push_back(time);
        currentDir = dir;
        swingDistance = d;
        swingPeakSpeed = speed;
    }
    isSustainedShake = reversalTimes.size() >= 2;
    // Three strong reversals are needed here, where isSustainedShake is content with two.
    return swingPeakSpeed >= kShakeStrongSwingSpeed && swingDistance >= kShakeShakeSwingPt && reversalTimes.size() > 2;
}

}  // namespace nappaw
