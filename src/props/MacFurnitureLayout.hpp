#pragma once
// Where the home furniture stands on the playground floor and where the pet's spots on it
// are, from the canvas, the furniture's saved place, the pet's size and the tree style that
// stands (none: the furniture kind's placeholder). Canvas points, y downward. The world's
// layout spots are these functions of its published state, computed afresh on every call.
#include <optional>

#include "base/Geometry.hpp"
#include "props/MacFurnitureKind.hpp"
#include "props/MacPropStyle.hpp"

namespace nappaw {

struct MacFurnitureLayoutInput {
    Size canvas;
    double normalizedX = 0.85;
    double bottomOffsetPt = 0;  // the saved lift; negative or NaN counts as 0
    double petSize = 104;       // "petSizePt" × the skin's size scale
    MacFurnitureKind kind = MacFurnitureKind::catTree;
    // The tree style that stands; only read for a cat-tree skin.
    const MacTreeStyle* tree = nullptr;
};

namespace MacFurnitureLayout {
// The floor line the furniture stands on: max(H − 14, 120).
double groundY(double canvasHeight);
Size placeholderSize(MacFurnitureKind kind);
Size size(const MacFurnitureLayoutInput& in);
double centerX(const MacFurnitureLayoutInput& in);
Rect rect(const MacFurnitureLayoutInput& in);
// The pet's resting point (its body centre) on the furniture.
Point homeSpot(const MacFurnitureLayoutInput& in);
Point midPerch(const MacFurnitureLayoutInput& in);
bool hasDistinctMidPerch(const MacFurnitureLayoutInput& in);
Point postSpot(const MacFurnitureLayoutInput& in);
}  // namespace MacFurnitureLayout

}  // namespace nappaw
