#pragma once
// The parcel box the cat arrives in: a taped shipping carton seen a little from above and
// from the left, its four top flaps hinged on the rim. The sealed picture of the unbox act
// and every frame of the unboxing movie draw it from here, so the two agree.
#include <QPainter>
#include <QRectF>

#include <functional>

namespace artgen::parcel {

// Where the box stands: its front face, and how its depth (running back and up to the
// right) shows on screen.
struct Shape {
    QRectF front;      // the front face
    double dx = 0;     // the depth's run to the right
    double dy = 0;     // the depth's rise
    double depth = 0;  // the depth as a true length (for the flaps standing up)
};

// How far each flap stands open, degrees: 0 lies shut on the top. The front flap swings
// forward over the front face (about 230 once open), the back flap back (about 120), the
// side flaps outwards (about 140).
struct State {
    double frontFlap = 0;
    double backFlap = 0;
    double leftFlap = 0;
    double rightFlap = 0;
    // The seam's tape: 1 whole, 0 torn (each half stays on its flap).
    double tape = 1;
    // The shut top bulging up under a push from inside, points.
    double bulge = 0;
    // The eyes in the hand hole: 1 open, 0 shut, -1 squeezed shut (shaken); none once the
    // box is open.
    double eyes = 1;
    bool showEyes = true;
};

// The box's own line width and whether its label and hand hole are drawn.
struct Style {
    double outline = 2;
};

// Paints the box. `inside` is painted between the box's back (back flap, the dark inside)
// and its front (the walls and the front flap): the cat standing in the box.
void paint(QPainter& g, const Shape& shape, const State& state, const Style& style,
           const std::function<void(QPainter&)>& inside = {});

// The line of the front rim: everything inside the box below it is hidden by the front wall.
double rimY(const Shape& shape);

}  // namespace artgen::parcel
