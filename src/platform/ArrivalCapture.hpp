#pragma once
// Where the pointer's arrival makes a window take clicks at once. The main actor decides
// whether a window takes clicks, but only once it hears of a move, and a click may follow
// the move sooner than that on a busy machine. It leaves this description with the backend
// that reads the moves, which sets the window's input region itself the moment the pointer
// comes onto one of the shapes; the main actor's next decision then has the last word.
#include <cstdint>
#include <vector>

#include "base/Geometry.hpp"

namespace nappaw {

// A picture's hit cells placed on the desktop: a point hits when it lies in `clip` and,
// taken through the affine map into the picture's own points, on a set cell of the grid
// laid over `picture`. A shape without a grid hits all of `clip`.
struct ArrivalHitShape {
    Rect clip;  // desktop points
    // Desktop points to the picture's points: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Rect picture;
    int columns = 0;
    int rows = 0;
    std::vector<std::uint8_t> cells;  // row by row from the top; non-zero hits

    // A shape that hits all of `clip`.
    static ArrivalHitShape filling(Rect clip) {
        ArrivalHitShape shape;
        shape.clip = clip;
        return shape;
    }
    bool hits(Point p) const;
    // The same shape `dx`, `dy` further on the desktop.
    ArrivalHitShape moved(double dx, double dy) const;
    friend bool operator==(const ArrivalHitShape&, const ArrivalHitShape&) = default;
};

struct ArrivalCapture {
    std::uint64_t window = 0;  // the display server's id of the window
    // The window's input region once the pointer arrives: window pixels.
    std::vector<Rect> regionPixels;
    std::vector<ArrivalHitShape> shapes;
    // While one of these modifier keys is held (pointer::k… flags) no arrival takes clicks.
    std::uint32_t heldModifiersThatPass = 0;

    bool hits(Point p) const;
    friend bool operator==(const ArrivalCapture&, const ArrivalCapture&) = default;
};

}  // namespace nappaw
