#pragma once
// Draws the symbols of the paper kit by name (see paper/PaperSymbols.hpp): the bundle's
// copy of the named SVG, tinted in one colour, or our own drawing. Where the bundle lacks the
// file (a bundle without the icon set, a view with no bundle), a drawing of the same mark in
// paths stands in, so a control never loses its icon.
#include <string_view>

#include <QColor>
#include <QRectF>

class QPainter;

namespace nappaw {

class ResourceFolder;

enum class PaperSymbolResolution {
    svgFile,     // the SVG from the bundle
    ownDrawing,  // a mark we always draw ourselves
    standIn,     // a path drawing in place of an SVG the bundle lacks
    missing,     // not a symbol name in the table: nothing is drawn
};

// How `name` would draw with this bundle.
PaperSymbolResolution resolvePaperSymbol(std::string_view name, const ResourceFolder* bundle);

// Draws `name` fitted into `box` (kept square, centred), in `colour`. `heavy` thickens the
// stand-in strokes for bold and heavier faces. False when nothing was drawn.
bool drawPaperSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& colour,
                     const ResourceFolder* bundle, bool heavy = true);

}  // namespace nappaw
