#pragma once
// A paw at the perched window's top edge; the world advances it.
#include "base/Geometry.hpp"
#include "windows/WindowPerchAnchor.hpp"

namespace nappaw {

struct WindowPawGesture {
    WindowPerchAnchor anchor;
    double elapsed = 0;  // seconds
    Rect lastWindowRect;
    friend bool operator==(const WindowPawGesture&, const WindowPawGesture&) = default;
};

}  // namespace nappaw
