#include "desktop/view/WandSpriteView.hpp"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "clips/view/BandedImageDraw.hpp"
#include "desktop/SquishPalette.hpp"
#include "desktop/view/PlaygroundPaperStyle.hpp"
#include "desktop/view/ScaledArtCache.hpp"

namespace nappaw {

namespace {

// Room around the drawn shapes for their smoothed edges.
constexpr double kEdgeMarginPt = 2;
// How far the turned feathers reach beyond the head's frame.
constexpr double kFeatherReachPt = 17;
constexpr double kFeatherRisePt = 5;

void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& color) {
    const double radius = std::min(rect.width(), rect.height()) / 2;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

// A capsule of `size` centred at `center`, turned by `degrees` about that centre.
void fillTurnedCapsule(QPainter& painter, QPointF center, QSizeF size, double degrees, const QColor& color) {
    painter.save();
    painter.translate(center);
    painter.rotate(degrees);
    fillCapsule(painter, QRectF(-size.width() / 2, -size.height() / 2, size.width(), size.height()), color);
    painter.restore();
}

}  // namespace

QSizeF WandSpriteView::size() const {
    if (drawsImage()) return {style->style.size.width, style->style.size.height};
    if (isDashedHint) {
        const double dashes = kHintDashCount * kDashHeightPt + (kHintDashCount - 1) * kHintSpacingPt;
        return {kHeadWidthPt, kHeadHeightPt + kHintSpacingPt + dashes};
    }
    return {kHeadWidthPt, kHeadHeightPt + kStickHeightPt};
}

QTransform WandSpriteView::transform(QPointF center) const {
    const QSizeF s = size();
    QTransform t;
    t.translate(center.x(), center.y());
    if (drawsImage()) {
        // About the style's pivot, a unit point of its frame.
        const QPointF pivot((style->pivot.x - 0.5) * s.width(), (style->pivot.y - 0.5) * s.height());
        t.translate(pivot.x(), pivot.y());
        t.rotate(std::clamp(swayAngle, -kMaxImageSwayDegrees, kMaxImageSwayDegrees));
        t.translate(-pivot.x(), -pivot.y());
    } else {
        // The drawn wand swings about the bottom of its stick, unclamped.
        t.translate(0, s.height() / 2);
        t.rotate(swayAngle);
        t.translate(0, -s.height() / 2);
    }
    return t;
}

void WandSpriteView::paint(QPainter& painter, QPointF center, ScaledArtCache* art) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setWorldTransform(transform(center), true);
    if (drawsImage()) {
        paintImage(painter, art);
    } else {
        paintDrawn(painter);
    }
    painter.restore();
}

void WandSpriteView::paintImage(QPainter& painter, ScaledArtCache* art) const {
    const QSizeF frame = size();
    if (!(frame.width() > 0) || !(frame.height() > 0) || image->isNull()) return;
    // Aspect-fit inside the style's frame, centred.
    const QSizeF fitted = QSizeF(image->size()).scaled(frame, Qt::KeepAspectRatio);
    painter.setOpacity(isDashedHint ? kHintImageOpacity : 1.0);
    const QRectF target(-fitted.width() / 2, -fitted.height() / 2, fitted.width(), fitted.height());
    // The picture is about twice the size it is drawn at and turns with the sway: drawn
    // from its scaled copy, in bands, each paint is a short filtered pass on this thread.
    if (art) {
        art->draw(painter, target, *image);
    } else {
        drawImageBanded(painter, target, *image);
    }
}

void WandSpriteView::paintDrawn(QPainter& painter) const {
    const QSizeF s = size();
    const double top = -s.height() / 2;
    // The head: a stack of the two feathers and the bead, centred in its 14 × 26 frame.
    const QPointF head(0, top + kHeadHeightPt / 2);
    painter.setOpacity(isDashedHint ? kHintHeadOpacity : 1.0);
    using PlaygroundPaperStyle::color;
    fillTurnedCapsule(painter, head + QPointF(-5, -2), {14, 26}, -18, color(SquishPalette::blush));
    fillTurnedCapsule(painter, head + QPointF(5, 0), {12, 22}, 16, color(SquishPalette::butter));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(SquishPalette::walnut));
    painter.drawEllipse(QRectF(head.x() - 5, head.y() + 10 - 5, 10, 10));

    painter.setOpacity(1.0);
    if (isDashedHint) {
        double y = top + kHeadHeightPt + kHintSpacingPt;
        for (int i = 0; i < kHintDashCount; ++i) {
            fillCapsule(painter, QRectF(-kDashWidthPt / 2, y, kDashWidthPt, kDashHeightPt),
                        color(SquishPalette::walnut, kHintDashOpacity));
            y += kDashHeightPt + kHintSpacingPt;
        }
    } else {
        fillCapsule(painter, QRectF(-kStickWidthPt / 2, top + kHeadHeightPt, kStickWidthPt, kStickHeightPt),
                    color(SquishPalette::walnut));
    }
}

QRectF WandSpriteView::bounds(QPointF center) const {
    const QSizeF s = size();
    QRectF local(-s.width() / 2, -s.height() / 2, s.width(), s.height());
    // The turned feathers reach past the head's frame: up to 16 pt from its middle sideways
    // and 5 pt above it.
    if (!drawsImage()) local = local.united(QRectF(-kFeatherReachPt, -s.height() / 2 - kFeatherRisePt,
                                                   2 * kFeatherReachPt, kFeatherRisePt));
    return transform(center).mapRect(local).adjusted(-kEdgeMarginPt, -kEdgeMarginPt, kEdgeMarginPt, kEdgeMarginPt);
}

}  // namespace nappaw
