#pragma once
// The pet rides the furniture it rests on: while the cat tree recoils the perched pet tilts
// and shifts with it. Also the key that tells the clip stage's view that the pet's placement
// changed (a tenth of a point, a hundredth of a degree).
#include <cstdint>
#include <optional>

#include "base/Geometry.hpp"
#include "props/MacFurnitureKind.hpp"

namespace nappaw {

struct PetRideAlongInputs {
    bool reduceMotion = false;
    bool leapInProgress = false;
    bool ridingProp = false;
    MacFurnitureKind furnitureKind = MacFurnitureKind::catTree;
    bool perchedOnTree = false;  // activity perchedTop or perchedMid
    double treeRecoilTiltDegrees = 0;
    double treeRecoilSinkY = 0;
    double catTreeMaxY = 0;
    Point petPos;
    // The visited prop's recoil (props ride along with the props issue).
    double propRecoilOffset = 0;
};

namespace PetRideAlong {
double propTiltDegrees(const PetRideAlongInputs& in);
Size propOffset(const PetRideAlongInputs& in);
// Changes when any input moves by about a tenth of a point (a hundredth of a degree).
// The enclosure's own motion: its tilt, sideways shift and sink (none without a clip).
struct EnclosureMotion {
    double tiltDegrees = 0;
    double offsetX = 0;
    double sinkY = 0;
};
std::int64_t enclosureSyncKey(Point petPos, Point leapRenderedOffset, bool facingLeft, Size propOffset,
                              double propTiltDegrees, const std::optional<EnclosureMotion>& clip);
}  // namespace PetRideAlong

}  // namespace nappaw
