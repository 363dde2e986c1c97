#pragma once
// The drawings behind the furniture pictures, one family per file. Each answers the
// painter for a built-in style's id, or none when there is no drawing for that id.
#include <functional>
#include <optional>

#include "props/MacPropStyle.hpp"

class QPainter;

namespace artgen::furniture {

using Painter = std::function<void(QPainter&, double outlinePt)>;

// What one tree picture shows.
enum class TreeLayer {
    whole,     // the tree with its ball toy, if it has one
    noBall,    // the tree alone, under the swinging ball
    ballOnly,  // the ball toy on its string, on a tree-sized canvas
    topFront,  // the top perch's front rim, drawn over a pet resting there
};
enum class Presence { home, away };

std::optional<Painter> treePainter(const nappaw::MacTreeStyle& style, TreeLayer layer, Presence presence);
// What one mat or accessory picture shows.
enum class PropLayer {
    whole,
    frontCover,  // the rest's front mask: the front drawn over a pet resting inside
};
std::optional<Painter> matPainter(const nappaw::MacMatStyle& style, PropLayer layer);
std::optional<Painter> accessoryPainter(const nappaw::MacAccessoryStyle& style, PropLayer layer);
std::optional<Painter> wandPainter(const nappaw::MacWandStyle& style);

}  // namespace artgen::furniture
