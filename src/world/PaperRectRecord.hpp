#pragma once
// The rule by which a paper overlay's drawn rectangle, as the root view reports it, is kept:
// a rectangle of 10 pt or less in either direction (or one not accepted now) clears, a move
// below 0.5 pt in every component is ignored.
#include <optional>

#include "base/Geometry.hpp"
#include "base/Published.hpp"

namespace nappaw {

// True when the stored rectangle changed (the caller marks the hit geometry dirty then).
bool recordRenderedRect(Published<std::optional<Rect>>& stored, std::optional<Rect> rect, bool accepted);

}  // namespace nappaw
