#include "props/MacPropStyle.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw {

namespace {
// Sides of an occluder thinner than this (U) count as no rectangle at all.
constexpr double kMinRestOccluderSideU = 0.02;

// Not a number: the lower bound.
double clampU(double value, double lo, double hi) {
    if (std::isnan(value)) return lo;
    return std::clamp(value, lo, hi);
}
}  // namespace

std::optional<Rect> MacPropRest::normalizedOccluder() const {
    if (!(frontCoverFraction > 0)) return std::nullopt;
    if (occluderRect && std::abs(occluderRect->width()) > kMinRestOccluderSideU &&
        std::abs(occluderRect->height()) > kMinRestOccluderSideU) {
        const Rect& r = *occluderRect;
        const double x = clampU(std::min(r.minX(), r.maxX()), 0, 0.95);
        const double y = clampU(std::min(r.minY(), r.maxY()), 0, 0.95);
        const double w = clampU(std::abs(r.width()), 0.05, 1 - x);
        const double h = clampU(std::abs(r.height()), 0.05, 1 - y);
        return Rect(x, y, w, h);
    }
    const double top = std::min(std::max(1 - frontCoverFraction, 0.05), 0.92);
    return Rect(0.1, top, 0.8, std::max(1 - top, 0.08));
}

}  // namespace nappaw
