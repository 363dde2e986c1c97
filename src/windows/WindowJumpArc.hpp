#pragma once
// A jump onto a window top in flight; the world advances it.
#include "base/Geometry.hpp"
#include "windows/WindowPerchAnchor.hpp"

namespace nappaw {

struct WindowJumpArc {
    Point startPoint;
    WindowPerchAnchor anchor;
    double elapsed = 0;   // seconds
    double duration = 0;  // seconds
    friend bool operator==(const WindowJumpArc&, const WindowJumpArc&) = default;
};

}  // namespace nappaw
