#pragma once
// One placed prop as the playground draws it: its picture at its place, rocked about a pivot
// of the picture while the pet is inside and sunk while it recoils from a landing. Only the
// picture's opaque pixels take the pointer. Canvas points, y downward.
#include <map>
#include <optional>
#include <string>

#include "base/Geometry.hpp"
#include "desktop/PlaygroundTransform.hpp"
#include "desktop/PlaygroundViewNeighbours.hpp"

namespace nappaw {

class PlaygroundSilhouetteCache;

struct PlaygroundPropRow {
    static constexpr double kRadiansPerDegree = 0.017453292519943295;

    MacPropPlacement placement;
    OccupiedPropWiggleTransform wiggle;
    double recoilOffset = 0;

    // The row of a placement: its wiggle and recoil, both at rest under Reduce Motion.
    static PlaygroundPropRow make(const MacPropPlacement& placement,
                                  const std::map<std::string, OccupiedPropWiggleTransform>& wiggles,
                                  const std::map<std::string, double>& recoilOffsets, bool reduceMotion);

    double tiltRadians() const { return wiggle.tiltDegrees * kRadiansPerDegree; }
    // The picture's own frame, centred on the origin.
    Rect localFrame() const;
    // Picture-local points to canvas points: the tilt about the pivot, the offset, the place.
    PlaygroundTransform transform() const;
    // What the drawn picture covers on the canvas.
    Rect bounds() const;
    // Whether a canvas point touches the picture's opaque pixels (anywhere in it when its
    // silhouette cannot be built).
    bool contains(Point point, PlaygroundSilhouetteCache& silhouettes) const;

    friend bool operator==(const PlaygroundPropRow&, const PlaygroundPropRow&) = default;
};

}  // namespace nappaw
