/*
 * Computes the furniture's rectangle and the pet's spots on it from one input, without stored
 * state. size() feeds centerX(), both feed rect(), and a styled tree's perches are fractions of
 * that rectangle, while placeholders use fixed point offsets from the centre and the floor line.
 */
#include "props/MacFurnitureLayout.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw::MacFurnitureLayout {

namespace {
// The tree style that applies: only a cat-tree skin stands a styled tree.
const MacTreeStyle* treeOf(const MacFurnitureLayoutInput& in) {
    return in.kind == MacFurnitureKind::catTree ? in.tree : nullptr;
}

Point inRect(const Rect& r, Point u) { return {r.minX() + r.width() * u.x, r.minY() + r.height() * u.y}; }
}  // namespace

// A canvas 900 high puts the floor at 886; one lower than 134 keeps it at 120.
double groundY(double canvasHeight) { return std::max(canvasHeight - 14, 120.0); }

Size placeholderSize(MacFurnitureKind kind) {
    switch (kind) {
        case MacFurnitureKind::catTree: return {184, 340};
        case MacFurnitureKind::dogBed: return {188, 116};
        case MacFurnitureKind::cushion: return {172, 92};
    }
    return {184, 340};
}

Size size(const MacFurnitureLayoutInput& in) {
    if (const auto* tree = treeOf(in)) return tree->style.size;
    return placeholderSize(in.kind);
}

double centerX(const MacFurnitureLayoutInput& in) {
    const Size s = size(in);
    const double margin = s.width / 2 + std::max(16.0, 0.35 * in.petSize);
    // On a canvas too narrow for both margins the upper limit rises to the lower one, so the
    // limits never cross. With width 1000, pet size 104 and furniture 184 wide, the margin is 92 +
    // 36.4 = 128.4 and the centre stays within 128.4 to 871.6.
    const double hi = std::max(in.canvas.width - margin, margin);
    const double nx = std::isfinite(in.normalizedX) ? in.normalizedX : 0;
    return std::min(hi, std::max(nx * in.canvas.width, margin));
}

Rect rect(const MacFurnitureLayoutInput& in) {
    const Size s = size(in);
    const double ground = groundY(in.canvas.height);
    // Leaves 8 points above lifted furniture: ground 886 and height 340 allow a lift of 538.
    // Furniture too tall for that gets no lift.
    const double maxLift = std::max(ground - s.height - 8, 0.0);
    const double lift = (std::isfinite(in.bottomOffsetPt) && in.bottomOffsetPt >= 0)
                            ? std::min(in.bottomOffsetPt, maxLift)
                            : 0.0;
    const double bottom = ground - lift;
    return {centerX(in) - s.width / 2, bottom - s.height, s.width, s.height};
}

Point homeSpot(const MacFurnitureLayoutInput& in) {
    const double cx = centerX(in);
    const double ground = groundY(in.canvas.height);
    switch (in.kind) {
        case MacFurnitureKind::dogBed: return {cx - 6, ground - 46 - in.petSize * 0.3};
        case MacFurnitureKind::cushion: return {cx, ground - 38 - in.petSize * 0.3};
        case MacFurnitureKind::catTree:
            if (const auto* tree = treeOf(in)) {
                const Point top = inRect(rect(in), tree->perchTop);
                return {top.x, top.y - in.petSize * 0.28};
            }
            // These offsets fit the 184 by 340 placeholder, and y is measured from the floor line,
            // so the saved lift does not move this spot.
            return {cx - 14, ground - 318 - in.petSize * 0.28};
    }
    return {cx, ground};
}

Point midPerch(const MacFurnitureLayoutInput& in) {
    if (in.kind != MacFurnitureKind::catTree) return homeSpot(in);
    if (const auto* tree = treeOf(in)) {
        // A tree without a middle perch answers with its top perch, so callers get a usable point
        // either way.
        const Point mid = inRect(rect(in), tree->perchMid.value_or(tree->perchTop));
        return {mid.x, mid.y - 0.3 * in.petSize};
    }
    return {centerX(in) + 34, groundY(in.canvas.height) - 186 - 0.3 * in.petSize};
}

bool hasDistinctMidPerch(const MacFurnitureLayoutInput& in) {
    if (in.kind != MacFurnitureKind::catTree) return false;
    if (const auto* tree = treeOf(in); tree && !tree->perchMid) return false;
    // For the placeholder tree at pet size 104 the two heights differ by 132 - 2.08 = 129.92
    // points, so its middle perch counts as distinct.
    return std::abs(midPerch(in).y - homeSpot(in).y) > 20;
}

Point postSpot(const MacFurnitureLayoutInput& in) {
    const double y = groundY(in.canvas.height) - 0.44 * in.petSize;
    if (const auto* tree = treeOf(in)) {
        const Rect r = rect(in);
        return {r.minX() + r.width() * tree->scratchU, y};
    }
    return {centerX(in) - 66, y};
}

}  // namespace nappaw::MacFurnitureLayout
