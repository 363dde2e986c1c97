#pragma once
// Marks that the other platform took from its symbol font, drawn by us as paths at the
// same nominal point size: chevrons for the blob's eyes and a filled paw print.
#include <QColor>
#include <QPointF>
#include <QSizeF>

class QPainter;

namespace nappaw::glyphs {

enum class ChevronDirection { right, left, up };

// The box a chevron of this point size occupies (as the symbol font lays it out).
QSizeF chevronSize(ChevronDirection direction, double pointSize);
// A heavy chevron centred on `centre`.
void drawChevron(QPainter& painter, QPointF centre, ChevronDirection direction, double pointSize, const QColor& colour);
// A filled paw print (pad and four toes) centred on `centre`, about pointSize tall.
void drawPawPrint(QPainter& painter, QPointF centre, double pointSize, const QColor& colour);

}  // namespace nappaw::glyphs
