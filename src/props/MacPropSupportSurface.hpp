#pragma once
// A horizontal surface that can carry the pet or a dragged prop: the floor, the Dock's top,
// another window's top edge, or a perch or top of a prop. Canvas points, y downward.
#include <cstdint>
#include <optional>
#include <string>

#include "props/MacPropSupportKind.hpp"

namespace nappaw {

struct MacPropSupportSurface {
    std::string id;  // unique within one list of surfaces
    MacPropSupportKind kind = MacPropSupportKind::floor;
    double minX = 0;
    double maxX = 0;
    double surfaceY = 0;  // where feet or a prop's bottom rest
    std::optional<std::string> ownerPropID;  // prop surfaces: the prop that carries it
    std::optional<std::string> anchorID;     // prop surfaces: the anchor or perch that defines it
    std::optional<std::int64_t> windowID;    // window tops: the window's number in the window list

    friend bool operator==(const MacPropSupportSurface&, const MacPropSupportSurface&) = default;
};

}  // namespace nappaw
