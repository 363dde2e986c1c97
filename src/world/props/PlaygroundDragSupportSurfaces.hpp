#pragma once
// The support surfaces one drag built last, kept for a moment: pointer moves come far more
// often than the desktop changes.
#include <string>
#include <vector>

#include "props/MacPropSupportSurface.hpp"

namespace nappaw {

struct PlaygroundDragSupportSurfaces {
    std::string propID;     // the prop the list leaves out
    double capturedAt = 0;  // seconds, the caller's clock
    std::vector<MacPropSupportSurface> surfaces;
};

}  // namespace nappaw
