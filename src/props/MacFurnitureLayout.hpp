#pragma once
// Where the home furniture stands on the playground floor and where the pet's spots on it
// are, from the canvas, the furniture's saved place and the pet's size. This first cut
// knows no tree styles: every furniture is its placeholder (the cat tree 184 × 340 with its
// top, middle perch and post at fixed offsets); the props issue adds the styles.
// Canvas points, y downward.
#include "base/Geometry.hpp"
#include "props/MacFurnitureKind.hpp"

namespace nappaw {

struct MacFurnitureLayoutInput {
    Size canvas;
    double normalizedX = 0.85;
    double bottomOffsetPt = 0;  // the saved lift; negative or NaN counts as 0
    double petSize = 104;       // "petSizePt" × the skin's size scale
    MacFurnitureKind kind = MacFurnitureKind::catTree;
};

namespace MacFurnitureLayout {
// The floor line the furniture stands on: max(H − 14, 120).
double groundY(double canvasHeight);
Size placeholderSize(MacFurnitureKind kind);
double centerX(const MacFurnitureLayoutInput& in);
Rect rect(const MacFurnitureLayoutInput& in);
// The pet's resting point (its body centre) on the furniture.
Point homeSpot(const MacFurnitureLayoutInput& in);
Point midPerch(const MacFurnitureLayoutInput& in);
bool hasDistinctMidPerch(const MacFurnitureLayoutInput& in);
Point postSpot(const MacFurnitureLayoutInput& in);
}  // namespace MacFurnitureLayout

}  // namespace nappaw
