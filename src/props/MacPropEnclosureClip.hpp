#pragma once
// The opening of an enclosing prop (a box, a basket) that the pet sits in: the host view
// clips the pet to it so the part of the pet inside the prop stays hidden behind its
// front. Canvas points, y grows downward; U is a fraction of the prop rectangle.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/Geometry.hpp"

namespace nappaw {

enum class MacPropEnclosureTransitionPhase { restingInProp, enteringProp, exitingProp };

struct MacPropEnclosureClip {
    std::string propID;
    Rect propRect;             // canvas points
    Rect normalizedOccluder;   // U of propRect: the part of the prop that hides the pet
    double tiltDegrees = 0;    // the prop's current tilt about the pivot
    double pivotAnchorX = 0;   // U
    double pivotAnchorY = 0;   // U
    double offsetX = 0;        // points, the prop's current sideways shift
    double sinkY = 0;          // points, the prop's current downward shift

    // The eight corners of the region the pet may show in, in propRect's coordinate
    // space and drawing order: the whole band above the occluder's top edge, reaching
    // `margin` past the prop's left, top and right edges, and below that edge only the
    // occluder itself; tilted and shifted with the prop.
    std::array<Point, 8> maskPolygon(double margin) const;

    // A point of propRect's space measured from the untilted prop's top-left corner: the
    // inverse of the polygon's transform.
    Point localPoint(Point point) const;

    // Whether a point of propRect's space counts as inside the prop in that phase: always
    // while resting; well within the occluder and 14 points below its top while entering;
    // within it and 6 points below its top while exiting.
    bool contains(Point point, MacPropEnclosureTransitionPhase phase) const;

    // A copy whose occluder top is moved down to at least `fraction` (U), keeping at least
    // 0.02 U of occluder.
    MacPropEnclosureClip withOccluderTop(double fraction) const;

    // Whether a clip id, other than the excluded one, turns the pet between postures.
    static bool isPostureTransitionClip(std::optional<std::string_view> clipID,
                                        std::optional<std::string_view> excluding);

    friend bool operator==(const MacPropEnclosureClip&, const MacPropEnclosureClip&) = default;
};

}  // namespace nappaw
