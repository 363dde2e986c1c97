#include "world/DynamicContactShadow.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw::DynamicContactShadow {

std::optional<Sample> sample(const std::vector<InteractionSurface>& surfaces, bool enabled, double x, double footY,
                             double size) {
    if (!enabled || !(size > 1) || surfaces.empty()) return std::nullopt;
    const InteractionSurface* best = nullptr;
    for (const auto& surface : surfaces) {
        if (!(surface.surfaceY >= footY - kAboveFeetSlackPt)) continue;
        if (surface.isLedge && !(surface.minX - 0.18 * size <= x && x <= surface.maxX + 0.18 * size)) continue;
        if (!best || surface.surfaceY < best->surfaceY) best = &surface;
    }
    if (!best) return std::nullopt;
    const double ratio = std::max((best->surfaceY - footY) / size, 0.0);
    const double opacity = 0.22 * std::exp(-1.45 * ratio);
    if (ratio > kMaxHeightRatio || opacity < kMinOpacity) return std::nullopt;

    Sample result;
    result.width = size * (0.6 + std::min(0.24 * ratio, 0.3));
    result.height = size * (0.072 + std::min(0.04 * ratio, 0.055));
    result.blurRadius = std::min(5.5 * ratio + 2, 10.0);
    result.opacity = opacity;
    double cx = x;
    if (best->isLedge) {
        const double inset = std::max(std::min(0.45 * (best->maxX - best->minX), 0.2 * result.width), 0.0);
        const double lo = best->minX + inset;
        const double hi = best->maxX - inset;
        cx = lo <= hi ? std::clamp(x, lo, hi) : (best->minX + best->maxX) / 2;
    }
    result.center = {cx, best->surfaceY};
    result.surfaceID = best->id;
    return result;
}

}  // namespace nappaw::DynamicContactShadow
