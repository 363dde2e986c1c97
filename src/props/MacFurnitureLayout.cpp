#include "props/MacFurnitureLayout.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw::MacFurnitureLayout {

double groundY(double canvasHeight) { return std::max(canvasHeight - 14, 120.0); }

Size placeholderSize(MacFurnitureKind kind) {
    switch (kind) {
        case MacFurnitureKind::catTree: return {184, 340};
        case MacFurnitureKind::dogBed: return {188, 116};
        case MacFurnitureKind::cushion: return {172, 92};
    }
    return {184, 340};
}

double centerX(const MacFurnitureLayoutInput& in) {
    const Size size = placeholderSize(in.kind);
    const double margin = size.width / 2 + std::max(16.0, 0.35 * in.petSize);
    const double hi = std::max(in.canvas.width - margin, margin);
    const double nx = std::isfinite(in.normalizedX) ? in.normalizedX : 0;
    return std::min(hi, std::max(nx * in.canvas.width, margin));
}

Rect rect(const MacFurnitureLayoutInput& in) {
    const Size size = placeholderSize(in.kind);
    const double ground = groundY(in.canvas.height);
    const double maxLift = std::max(ground - size.height - 8, 0.0);
    const double lift = (std::isfinite(in.bottomOffsetPt) && in.bottomOffsetPt >= 0)
                            ? std::min(in.bottomOffsetPt, maxLift)
                            : 0.0;
    const double bottom = ground - lift;
    return {centerX(in) - size.width / 2, bottom - size.height, size.width, size.height};
}

Point homeSpot(const MacFurnitureLayoutInput& in) {
    const double cx = centerX(in);
    const double ground = groundY(in.canvas.height);
    switch (in.kind) {
        case MacFurnitureKind::dogBed: return {cx - 6, ground - 46 - in.petSize * 0.3};
        case MacFurnitureKind::cushion: return {cx, ground - 38 - in.petSize * 0.3};
        case MacFurnitureKind::catTree: return {cx - 14, ground - 318 - in.petSize * 0.28};
    }
    return {cx, ground};
}

Point midPerch(const MacFurnitureLayoutInput& in) {
    if (in.kind != MacFurnitureKind::catTree) return homeSpot(in);
    const double ground = groundY(in.canvas.height);
    return {centerX(in) + 34, ground - 186 - 0.3 * in.petSize};
}

bool hasDistinctMidPerch(const MacFurnitureLayoutInput& in) {
    if (in.kind != MacFurnitureKind::catTree) return false;
    return std::abs(midPerch(in).y - homeSpot(in).y) > 20;
}

Point postSpot(const MacFurnitureLayoutInput& in) {
    return {centerX(in) - 66, groundY(in.canvas.height) - 0.44 * in.petSize};
}

}  // namespace nappaw::MacFurnitureLayout
