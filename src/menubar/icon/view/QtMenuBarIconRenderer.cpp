/*
 * Turns a menu bar variant into a StatusItemIcon: a theme name plus one pixel buffer per listed
 * size. For each size, render has renderImage paint the head from vector steps that designPath
 * turns into painter paths, then toPixmap copies the pixels out. Painting runs in two nested
 * coordinate systems, canvas points and, inside them, design units, so the order of transforms and
 * of layers decides the result. The one state kept between calls is the cache of icons without a
 * badge.
 */
#include "menubar/icon/view/QtMenuBarIconRenderer.hpp"

#include <QPainter>

namespace nappaw {

// Replays the steps in order, since each segment starts where the previous one ended. An empty
// span gives an empty path, which paints nothing.
QPainterPath QtMenuBarIconRenderer::designPath(std::span<const IconPathStep> steps) {
    QPainterPath path;
    for (const auto& step : steps) {
        switch (step.kind) {
            case IconPathStep::Kind::moveTo: path.moveTo(step.to.x, step.to.y); break;
            case IconPathStep::Kind::lineTo: path.lineTo(step.to.x, step.to.y); break;
            case IconPathStep::Kind::quadTo:
                path.quadTo(step.control1.x, step.control1.y, step.to.x, step.to.y);
                break;
            case IconPathStep::Kind::cubicTo:
                path.cubicTo(step.control1.x, step.control1.y, step.control2.x, step.control2.y, step.to.x, step.to.y);
                break;
            case IconPathStep::Kind::close: path.closeSubpath(); break;
            case IconPathStep::Kind::ellipse:
                path.addEllipse(QRectF(step.box.minX(), step.box.minY(), step.box.width(), step.box.height()));
                break;
        }
    }
    return path;
}

QImage QtMenuBarIconRenderer::renderImage(const MenuBarIconVariant& variant, int sizePx) {
    QImage image(sizePx, sizePx, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be cleared before anything is blended
    // onto it.
    image.fill(Qt::transparent);
    const Rect canvas = MacMenuBarIcon::canvasInSquarePx(sizePx);
    const double pxPerPt = canvas.width() / MacMenuBarIcon::kCanvasPt.width;
    const bool whiteInk = variant.ink == MenuBarHeadInk::white;
    const QColor ink = whiteInk ? QColor(Qt::white) : QColor(Qt::black);
    const QColor ring = whiteInk ? QColor(Qt::black) : QColor(Qt::white);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(canvas.minX(), canvas.minY());
    painter.scale(pxPerPt, pxPerPt);  // canvas points from here on

    // Only the head is in design units; the matching restore brings back canvas points, in which
    // the badge is measured.
    painter.save();
    painter.scale(MacMenuBarIcon::kCanvasPt.width / MacMenuBarIcon::kDesignUnits.width,
                  MacMenuBarIcon::kCanvasPt.height / MacMenuBarIcon::kDesignUnits.height);
    // The ring first, as a stroke twice its width along the edge: the head drawn over it
    // keeps only its outer half.
    switch (variant.shape) {
        case MenuBarHeadShape::filled: {
            const QPainterPath contour = designPath(MacMenuBarIcon::filledHeadContour());
            const QPainterPath paws = designPath(MacMenuBarIcon::filledPaws());
            const QPen edge(ring, 2 * MacMenuBarIcon::kEdgeRingWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            // The contour is stroked here instead of the head path, as the eyes get their own,
            // separately sized ring below.
            painter.strokePath(contour, edge);
            painter.strokePath(paws, edge);
            QPainterPath head = designPath(MacMenuBarIcon::filledHead());
            head.setFillRule(Qt::OddEvenFill);
            painter.fillPath(head, ink);
            painter.fillPath(paws, ink);
            // Inside each eye hole a thin ring, so the eyes show where the panel is the
            // head's colour.
            for (const auto& eye : MacMenuBarIcon::filledHeadEyes()) {
                const QRectF box(eye.box.minX(), eye.box.minY(), eye.box.width(), eye.box.height());
                // Odd-even filling keeps only the band between the two ellipses: with a box 10
                // wide and w of 1, the inner one is 8 wide and the band is 1 on each side.
                const double w = MacMenuBarIcon::kEyeRingWidth;
                QPainterPath eyeRing;
                eyeRing.setFillRule(Qt::OddEvenFill);
                eyeRing.addEllipse(box);
                eyeRing.addEllipse(box.adjusted(w, w, -w, -w));
                painter.fillPath(eyeRing, ring);
            }
            break;
        }
        case MenuBarHeadShape::outline: {
            const QPainterPath outline = designPath(MacMenuBarIcon::outlineHead());
            const double line = MacMenuBarIcon::kOutlineLineWidth;
            // With a line of 4 and a ring of 1, this stroke is 6 wide; the ink stroke of 4 on top
            // leaves 1 visible along both sides.
            painter.strokePath(outline, QPen(ring, line + 2 * MacMenuBarIcon::kEdgeRingWidth, Qt::SolidLine,
                                             Qt::RoundCap, Qt::RoundJoin));
            painter.strokePath(outline, QPen(ink, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            break;
        }
    }
    painter.restore();

    if (variant.badged) {
        const Rect dot = MacMenuBarIcon::kBadgeDotPt;
        const double ring = MacMenuBarIcon::kBadgeRingPt;
        const QRectF dotRect(dot.minX(), dot.minY(), dot.width(), dot.height());
        painter.setPen(Qt::NoPen);
        // Clear erases to transparency whatever the brush colour, cutting a gap between head and
        // dot. SourceOver must be back before the dot is drawn, or the dot would erase too.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setBrush(Qt::black);
        painter.drawEllipse(dotRect.adjusted(-ring, -ring, ring, ring));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setBrush(QColor(kBadgeRed));
        painter.drawEllipse(dotRect);
    }
    return image;
}

// Pixels are stored row by row from the top, still premultiplied: at width 22, pixel x 3, y 2 is
// at index 2 * 22 + 3 = 47. Only the width is recorded as the size, so the source must be square.
StatusItemPixmap QtMenuBarIconRenderer::toPixmap(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    StatusItemPixmap pixmap;
    pixmap.sizePx = image.width();
    pixmap.argb.reserve(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        pixmap.argb.insert(pixmap.argb.end(), row, row + image.width());
    }
    return pixmap;
}

StatusItemIcon QtMenuBarIconRenderer::render(const MenuBarIconVariant& variant) {
    if (!variant.badged) {
        if (const auto it = templates_.find(variant); it != templates_.end()) return it->second;
    }
    // Never a mask: a host that tinted it by its alpha would lose the ring and the eyes.
    StatusItemIcon icon;
    icon.themeName = MacMenuBarIcon::themeIconName(variant);
    // Each size is painted afresh instead of being scaled from another, so edges are antialiased
    // for their own pixel grid.
    for (const int size : MacMenuBarIcon::kPixmapSizesPx) icon.pixmaps.push_back(toPixmap(renderImage(variant, size)));
    if (!variant.badged) templates_.emplace(variant, icon);
    return icon;
}

}  // namespace nappaw
