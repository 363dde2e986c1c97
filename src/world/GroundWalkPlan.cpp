#include "world/GroundWalkPlan.hpp"

#include <algorithm>
#include <cmath>

#include "clips/ClipMath.hpp"
#include "clips/Diz77WalkGait.hpp"

namespace nappaw {

namespace {
// Walks longer than this are sped up by dropping cycles, at most halving them.
constexpr double kLongWalkSeconds = 10;
constexpr double kMaxCycleDivisor = 2;
// A stride stretched further than this would show feet sliding over the ground.
constexpr double kMinStride = 0.85;
constexpr double kMaxStride = 2.3;
// Slow callers still get a walk-time estimate of a reasonably paced walk.
constexpr double kMinRateMultiplier = 0.5;
}  // namespace

bool GroundWalkPlan::wantsTrot(bool runAsked, double distance, double body) {
    if (!(body > 0)) return false;
    return distance >= (runAsked ? 2.5 : 3.5) * body;
}

double GroundWalkPlan::cycleLength(const Diz77WalkGait& gait, double pointsPerClipPixel) {
    return gait.scale * pointsPerClipPixel * gait.cyclePx * gait.travelGain;
}

std::optional<GroundWalkPlan> GroundWalkPlan::make(const Diz77WalkGait& gait, const Input& in) {
    double cycle = cycleLength(gait, in.pointsPerClipPixel);
    // A gait that covers no ground cannot be counted in cycles.
    if (!std::isfinite(cycle) || !(cycle > 0) || !std::isfinite(in.travel)) return std::nullopt;
    const double sign = in.leftward ? -1 : 1;

    if (gait.isV5) {
        // The newer walks end by position; half a cycle is their shortest sensible walk.
        cycle /= 2;
        const double minimum = std::min((in.sitsAtEnd ? 0.35 : 0.3) * in.body, cycle);
        if (!(in.travel >= minimum)) return std::nullopt;
        return GroundWalkPlan{in.originX + sign * in.travel, 0, 1};
    }

    if (in.travel < 0.5 * cycle) return std::nullopt;
    const double intro = in.pointsPerClipPixel * gait.introPx * gait.scale * gait.travelGain;
    std::int64_t cycles = std::max<std::int64_t>(clipmath::roundToInt((in.travel - intro) / cycle), 1);

    double cycleSeconds = 0;
    for (const auto& s : gait.segments) {
        cycleSeconds += static_cast<double>(s.end - s.start) / (static_cast<double>(s.rate) * 60);
    }
    const double introRate = gait.segments.empty() ? 1.0 : static_cast<double>(gait.segments.front().rate);
    const double introSeconds = static_cast<double>(gait.loopStart - gait.introStart) / (introRate * 60);
    const double walkSeconds = (cycleSeconds * static_cast<double>(cycles) + introSeconds) /
                               std::max(static_cast<double>(in.rateMultiplier), kMinRateMultiplier);
    if (walkSeconds > kLongWalkSeconds) {
        const double divisor = std::min(walkSeconds / kLongWalkSeconds, kMaxCycleDivisor);
        cycles = std::max<std::int64_t>(clipmath::roundToInt(static_cast<double>(cycles) / divisor), 1);
    }
    const double walkLength = intro + cycle * static_cast<double>(cycles);
    const double stride = clipmath::clampDouble(in.travel / walkLength, kMinStride, kMaxStride);
    return GroundWalkPlan{in.originX + sign * walkLength * stride, cycles, stride};
}

}  // namespace nappaw
