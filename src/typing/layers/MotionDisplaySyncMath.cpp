/*
 * Bounds the time between two frames and advances a playhead by such a bounded step.
 */
#include "typing/layers/MotionDisplaySyncMath.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw::MotionDisplaySyncMath {

FrameDelta frameDelta(double previousSeconds, double currentSeconds) {
    if (!std::isfinite(previousSeconds) || !std::isfinite(currentSeconds)) return {};
    // Time running backwards gives 0 seconds with the flag still true, since both times were
    // finite.
    return {std::clamp(currentSeconds - previousSeconds, 0.0, kMaxStepSeconds), true};
}

double integrate(double value, float rate, double dtSeconds) {
    if (!std::isfinite(value) || rate == 0.0F || !std::isfinite(dtSeconds) || !(dtSeconds > 0)) {
        return value;
    }
    // At value 1, rate 2 and dt 0.2 the step is cut to 0.05, giving 1.1.
    const double next = value + static_cast<double>(rate) * std::min(dtSeconds, kMaxStepSeconds);
    return next < 0 ? 0 : next;
}

}  // namespace nappaw::MotionDisplaySyncMath
