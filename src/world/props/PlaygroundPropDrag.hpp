#pragma once
// The geometry of dragging furniture (the cat tree, a mat, an accessory): where the dragged
// piece may go sideways, which surface it snaps to while it moves, where it lands when it is
// released and the saved position it then has. Pure: the world feeds it the canvas, the
// surfaces and the piece's size.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Geometry.hpp"
#include "props/MacPropPlacement.hpp"
#include "props/MacPropPosition2D.hpp"
#include "props/MacPropSupportSurface.hpp"

namespace nappaw {

// The surface segment a dragged piece snaps to, drawn while it moves (canvas points).
struct PlaygroundPropDragSnapLine {
    double minX = 0;
    double maxX = 0;
    double y = 0;
    friend bool operator==(const PlaygroundPropDragSnapLine&, const PlaygroundPropDragSnapLine&) = default;
};

// The prop being dragged and its normalized X when the drag began.
struct PlaygroundPropDragStart {
    std::string id;
    double normalizedX = 0.5;
    friend bool operator==(const PlaygroundPropDragStart&, const PlaygroundPropDragStart&) = default;
};

struct PlaygroundPropDrag {
    // The canvas and the pet the geometry is computed for.
    struct Canvas {
        double width = 0;
        double height = 0;
        double petSize = 104;
        double groundY() const;  // G = max(H - 14, 120)
    };

    // A piece where it stands (centre x, bottom y) on its support.
    struct Placement {
        double x = 0;
        double bottom = 0;
        MacPropSupportSurface support;
        std::optional<PlaygroundPropDragSnapLine> snapLine;
    };

    // The floor as a support: the whole canvas width at the ground line.
    static MacPropSupportSurface floor(const Canvas& canvas);
    // The centre x confined to the canvas: the tree keeps a margin of half its width plus
    // max(0.35 × pet size, 16), a prop half its width plus 8.
    static double confineTreeX(double x, double width, const Canvas& canvas);
    static double confinePropX(double x, double width, const Canvas& canvas);
    // While moving: the candidate bottom snaps to the nearest surface within 24 points under
    // the piece's span (the first in list order among equals); else it hangs over the floor.
    static Placement snap(double x, double bottom, Size size, std::string_view skipID,
                          const std::vector<MacPropSupportSurface>& surfaces, const Canvas& canvas);
    // On release: the first surface met when falling from at most 28 points above the bottom;
    // on a window top or prop surface the centre is pulled onto it within [lo, hi].
    static Placement land(double x, double bottom, Size size, std::string_view skipID,
                          const std::vector<MacPropSupportSurface>& surfaces, const Canvas& canvas, double lo,
                          double hi);
    // The saved position of a piece at (x, bottom) on that support.
    static MacPropPosition2D position(double x, double bottom, const MacPropSupportSurface& support,
                                      const Canvas& canvas, std::string screenID);
};

}  // namespace nappaw
