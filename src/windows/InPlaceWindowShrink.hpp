#pragma once
// Tells a window made smaller where it stands (the user shrank it from a corner or an edge)
// from one whose size collapses or that jumps away, which throws the pet off.
#include "base/Geometry.hpp"

namespace nappaw {

// False while the user drags (a mouse button is down): then the caller follows the window.
bool isInPlaceWindowShrink(bool userDragging, const Rect& from, const Rect& to);

}  // namespace nappaw
