/*
 * Draws a named mark into a box by trying sources in a fixed order: the kit's own glyph, the
 * bundle's SVG, then a stroked path. The name is first looked up in the symbol table, and an
 * unknown one draws nothing. The SVG, the path and the own glyphs are all fitted to the same
 * pixel-aligned square, so a mark keeps its place whichever source serves it. resolvePaperSymbol()
 * follows the same order without painting.
 */
#include "paper/view/PaperSymbolPainter.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <QPainter>
#include <QPainterPath>

#include "characters/view/SymbolGlyphs.hpp"
#include "paper/PaperSymbols.hpp"
#include "platform/ResourceFolder.hpp"

namespace nappaw {

// In PaperSymbolSvg.cpp.
bool paperRenderTintedSvg(QPainter& painter, const std::filesystem::path& file, const QRectF& box,
                          const QColor& colour);

namespace {

// Nothing comes back without a bundle, for an entry that names no icon file, or when the bundle
// lacks the file; callers treat the three alike.
std::optional<std::filesystem::path> paperSymbolFile(const PaperSymbolEntry& entry, const ResourceFolder* bundle) {
    if (!bundle || entry.iconFile.empty()) return std::nullopt;
    return bundle->find(entry.iconFile, "svg", kPaperSymbolFolder);
}

// The largest whole-pixel square centred in the box: thin strokes stay crisp.
QRectF paperSymbolSquare(const QRectF& box) {
    // Rounds to the nearest pixel, so the square can slightly exceed the box: 24 x 17.6 gives a
    // side of 18 at (3, 0). The minimum of 1 keeps a very thin box drawable.
    const double side = std::max(1.0, std::round(std::min(box.width(), box.height())));
    return {std::round(box.center().x() - side / 2), std::round(box.center().y() - side / 2), side, side};
}

// The marks in a 16 x 16 grid, as the icon set draws them.
QPainterPath paperSymbolStandInPath(std::string_view name) {
    // A name without a branch leaves the path empty, which drawPaperSymbol() reports as nothing
    // drawn. Coordinates stay at least 2 units inside the grid, so the heavy stroke, reaching 1.1
    // to either side, remains within the square.
    QPainterPath path;
    if (name == "xmark") {
        path.moveTo(3, 3);
        path.lineTo(13, 13);
        path.moveTo(13, 3);
        path.lineTo(3, 13);
    } else if (name == "plus") {
        path.moveTo(8, 2);
        path.lineTo(8, 14);
        path.moveTo(2, 8);
        path.lineTo(14, 8);
    } else if (name == "minus") {
        path.moveTo(2, 8);
        path.lineTo(14, 8);
    } else if (name == "checkmark") {
        path.moveTo(2.5, 8.5);
        path.lineTo(6.5, 12.5);
        path.lineTo(13.5, 3.5);
    } else if (name == "chevron.right") {
        path.moveTo(5.5, 2.5);
        path.lineTo(11, 8);
        path.lineTo(5.5, 13.5);
    } else if (name == "chevron.down") {
        path.moveTo(2.5, 5.5);
        path.lineTo(8, 11);
        path.lineTo(13.5, 5.5);
    } else if (name == "chevron.up.chevron.down") {
        // Two chevrons mirrored about y = 8, with a gap from 6 to 10 between them.
        path.moveTo(4.5, 6);
        path.lineTo(8, 2.5);
        path.lineTo(11.5, 6);
        path.moveTo(4.5, 10);
        path.lineTo(8, 13.5);
        path.lineTo(11.5, 10);
    }
    return path;
}

// A dried fish from the side in a 16 x 16 grid: body, forked tail to the left, an eye
// near the nose cut out.
void paperDrawFishMark(QPainter& painter, const QRectF& square, const QColor& colour) {
    QPainterPath fish;
    // Starts at the nose and runs along the back, round the tail and home along the belly. The
    // halves mirror each other about y = 8, so a change to one needs its counterpart in the other.
    fish.moveTo(15, 8);
    fish.cubicTo(13, 4.2, 9, 3.6, 6, 6.2);
    fish.lineTo(1.5, 3.5);
    fish.lineTo(3, 8);
    fish.lineTo(1.5, 12.5);
    fish.lineTo(6, 9.8);
    fish.cubicTo(9, 12.4, 13, 11.8, 15, 8);
    fish.closeSubpath();
    QPainterPath eye;
    eye.addEllipse(QPointF(11.6, 7.2), 0.95, 0.95);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Moving before scaling keeps the offset in the painter's units; the other way round, the
    // square's position would be scaled too.
    painter.translate(square.topLeft());
    painter.scale(square.width() / 16, square.height() / 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // The eye is a real hole, so whatever lies behind the fish shows through.
    painter.drawPath(fish.subtracted(eye));
    painter.restore();
}

}  // namespace

PaperSymbolResolution resolvePaperSymbol(std::string_view name, const ResourceFolder* bundle) {
    const auto entry = paperSymbol(name);
    if (!entry) return PaperSymbolResolution::missing;
    if (entry->ownGlyph) return PaperSymbolResolution::ownDrawing;
    // svgFile means only that the file was found. It is not parsed here, so drawPaperSymbol() may
    // still fall back to the path for it.
    return paperSymbolFile(*entry, bundle) ? PaperSymbolResolution::svgFile : PaperSymbolResolution::standIn;
}

bool drawPaperSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& colour,
                     const ResourceFolder* bundle, bool heavy) {
    const auto entry = paperSymbol(name);
    if (!entry || box.isEmpty()) return false;
    const QRectF square = paperSymbolSquare(box);
    if (entry->ownGlyph) {
        switch (*entry->ownGlyph) {
            case PaperOwnGlyph::pawPrint:
                glyphs::drawPawPrint(painter, square.center(), square.height(), colour);
                return true;
            case PaperOwnGlyph::fish: paperDrawFishMark(painter, square, colour); return true;
        }
        // Reached only by an own glyph that has no case above; it does not go on to the SVG or the
        // path.
        return false;
    }
    if (const auto file = paperSymbolFile(*entry, bundle)) {
        if (paperRenderTintedSvg(painter, *file, square, colour)) return true;
    }
    const QPainterPath path = paperSymbolStandInPath(name);
    if (path.isEmpty()) return false;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(square.topLeft());
    painter.scale(square.width() / 16, square.height() / 16);
    // The width is in grid units and grows with the square: at 24 pixels the scale is 1.5, so 2.2
    // draws 3.3 wide and 1.6 draws 2.4.
    QPen pen(colour, heavy ? 2.2 : 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
    return true;
}

}  // namespace nappaw
