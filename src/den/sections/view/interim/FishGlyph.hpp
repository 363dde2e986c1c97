#pragma once
// The fish icon: an oval body and a tail, in one colour, fitted into width × height. A
// small stand-in until the fish economy brings its own drawing.
#include <QColor>
#include <QPointF>

class QPainter;

namespace nappaw {

struct FishGlyph {
    double width = 15;
    double height = 11;
    QColor color;

    // Draws centred on `centre`, rotated by `degrees` and scaled by `scale` about it.
    void paint(QPainter& painter, QPointF centre, double degrees = 0, double scale = 1) const;
};

}  // namespace nappaw
