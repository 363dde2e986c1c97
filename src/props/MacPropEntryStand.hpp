#pragma once
// Where on the floor the pet stands before leaping onto the cat tree.
#include <optional>

#include "base/Geometry.hpp"

namespace nappaw {

struct MacTreeStyle;

// The floor x (canvas pt) to walk to before the leap to targetX on the tree: far enough
// from the target, clear of the post and not with the post in between. None: leap from
// petX as it is (or no spot qualifies; also for a body of 1 pt or less or a canvas not
// wider than the body). bodyPt is the pet's body length.
std::optional<double> macPropEntryStandX(const MacTreeStyle& tree, double petX, double targetX, const Rect& treeRect,
                                         double bodyPt, double canvasWidth);

}  // namespace nappaw
