#pragma once
// Where on which window the pet sits: the window, its rectangle when the anchor was last
// updated (playground points), and the pet's x measured from the window's left edge.
#include <cstdint>

#include "base/Geometry.hpp"

namespace nappaw {

enum class WindowRestPosture : std::uint8_t { sitting, lying };

struct WindowPerchAnchor {
    std::uint32_t windowID = 0;
    Rect windowRect;
    double anchorOffsetX = 0;  // the pet's centre x from windowRect's min x
    WindowRestPosture restPosture = WindowRestPosture::sitting;

    // Keeps the pet clear of the window's ends: the left margin leaves the title bar's
    // buttons to the user; a narrow window puts the pet about its middle.
    void clampAnchorOffset(double petSizePt);
    // Whether a perch on this window can still be held on a canvas of the given size.
    bool isUsable(double petSizePt, double spaceWidth, double spaceHeight) const;
    // Where the pet's body centre stands on the window top: x kept 0.46 pet sizes inside
    // the canvas sides, y 0.44 pet sizes above the top edge.
    Point petStandPoint(double petSizePt, double spaceWidth) const;

    friend bool operator==(const WindowPerchAnchor&, const WindowPerchAnchor&) = default;
};

}  // namespace nappaw
