#include "stage/view/LayerTreePainter.hpp"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

#include "clips/view/BandedImageDraw.hpp"

namespace nappaw {

QTransform toQTransform(const LayerTransform& t) { return QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty); }

QRectF toQRectF(const Rect& rect) { return QRectF(rect.minX(), rect.minY(), rect.width(), rect.height()); }

namespace {

// A faded or masked layer is drawn into a scratch picture first. Pet layers need well under
// a million pixels; this bounds what a runaway layer size could ask for.
constexpr qint64 kMaxScratchPixels = 4096LL * 4096LL;

bool isBlank(const QRectF& r) { return !(r.width() > 0) || !(r.height() > 0); }

// The pixels of a picture that are drawn, and one clear pixel round them, which smoothing
// reaches when the picture is drawn larger or smaller than its own pixels: all of them when
// the picture does not know which it draws; none when it draws nothing.
PixelRect drawnWithRing(const LayerImage& image) {
    if (!image.knowsDrawnPixels()) return {0, 0, image.width(), image.height()};
    const PixelRect drawn = image.drawnPixels();
    if (drawn.isEmpty()) return {};
    const int left = std::max(drawn.x - 1, 0);
    const int top = std::max(drawn.y - 1, 0);
    const int right = std::min(drawn.x + drawn.width + 1, image.width());
    const int bottom = std::min(drawn.y + drawn.height + 1, image.height());
    return {left, top, right - left, bottom - top};
}

QRectF unite(const QRectF& a, const QRectF& b) {
    if (isBlank(a)) return isBlank(b) ? QRectF() : b;
    if (isBlank(b)) return a;
    return a.united(b);
}

QRectF cut(const QRectF& a, const QRectF& b) {
    if (isBlank(a) || isBlank(b)) return {};
    const QRectF r = a.intersected(b);
    return isBlank(r) ? QRectF() : r;
}

const ShapeLayer* asShape(const Layer& layer) { return dynamic_cast<const ShapeLayer*>(&layer); }

QPolygonF polygonOf(const ShapeLayer& shape) {
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(shape.path().size()));
    for (const Point& p : shape.path()) polygon << QPointF(p.x, p.y);
    return polygon;
}

bool fillsSomething(const ShapeLayer& shape) { return shape.path().size() >= 3 && shape.fillColor().alpha > 0; }

// Own picture and sublayers, without this layer's opacity or mask.
void paintContent(QPainter& painter, const Layer& layer);

// A layer's picture over its bounds. A movie's frames are decoded at the pixels they take on
// screen, rounded up: a picture shown within a pixel of its own size, upright or mirrored, is
// copied pixel for pixel onto whole pixels (its middle half a pixel at most from its place),
// not resampled a fraction smaller through the smooth filter.
void paintPicture(QPainter& painter, const QRectF& bounds, const QImage& picture, const PixelRect& drawn) {
    // Only the drawn pixels and the clear ring round them: the clear rest adds nothing, and
    // a paint of part of the window then fills the same shape as a paint of all of it.
    const QRectF source(drawn.x, drawn.y, drawn.width, drawn.height);
    const double sx = bounds.width() / picture.width();
    const double sy = bounds.height() / picture.height();
    const QRectF target(bounds.x() + drawn.x * sx, bounds.y() + drawn.y * sy, drawn.width * sx, drawn.height * sy);
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() <= QTransform::TxScale) {
        const QRectF shown = toDevice.mapRect(bounds);
        bool invertible = false;
        const QTransform pixelWorld = toDevice.inverted(&invertible) * painter.worldTransform();
        if (invertible && std::fabs(shown.width() - picture.width()) < 1 &&
            std::fabs(shown.height() - picture.height()) < 1) {
            const QRectF whole(std::round(shown.center().x() - picture.width() / 2.0),
                               std::round(shown.center().y() - picture.height() / 2.0), picture.width(),
                               picture.height());
            QTransform mirror;
            mirror.translate(whole.center().x(), whole.center().y());
            mirror.scale(toDevice.m11() < 0 ? -1 : 1, toDevice.m22() < 0 ? -1 : 1);
            mirror.translate(-whole.center().x(), -whole.center().y());
            painter.save();
            painter.setWorldTransform(mirror * pixelWorld);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            drawImageBanded(painter, source.translated(whole.topLeft()), picture, source);
            painter.restore();
            return;
        }
    }
    drawImageBanded(painter, target, picture, source);
}

void paintLayer(QPainter& painter, const Layer& layer) {
    if (!(layer.opacity() > 0)) return;
    const bool group = layer.opacity() < 1 || layer.mask() != nullptr;
    if (!group) {
        paintContent(painter, layer);
        return;
    }

    const QRectF local = paintedBounds(layer);
    if (isBlank(local)) return;
    const QTransform toPixels = painter.deviceTransform();
    const QTransform world = painter.worldTransform();
    bool invertible = false;
    // The world transform under which device pixels are drawn 1:1 (the device transform may
    // hold a redirection offset and the screen's scale besides the world transform).
    const QTransform pixelWorld = toPixels.inverted(&invertible) * world;
    if (!invertible) return;
    QRect pixels = toPixels.mapRect(local).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (painter.hasClipping()) pixels &= toPixels.mapRect(painter.clipBoundingRect()).toAlignedRect();
    if (static_cast<qint64>(pixels.width()) * pixels.height() > kMaxScratchPixels) pixels &= drawableDeviceRect(painter);
    if (pixels.isEmpty() || static_cast<qint64>(pixels.width()) * pixels.height() > kMaxScratchPixels) return;

    const QTransform scratchTransform = toPixels * QTransform::fromTranslate(-pixels.x(), -pixels.y());
    QImage scratch(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    {
        QPainter sp(&scratch);
        sp.setRenderHints(painter.renderHints());
        sp.setTransform(scratchTransform);
        paintContent(sp, layer);
        if (const auto& mask = layer.mask()) {
            QImage maskImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
            maskImage.fill(Qt::transparent);
            {
                QPainter mp(&maskImage);
                mp.setRenderHints(painter.renderHints());
                mp.setTransform(toQTransform(mask->toSuperlayer()) * scratchTransform);
                paintLayer(mp, *mask);
            }
            sp.resetTransform();
            sp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            sp.drawImage(0, 0, maskImage);
        }
    }
    painter.save();
    painter.setWorldTransform(pixelWorld);
    painter.setOpacity(painter.opacity() * layer.opacity());
    drawImageBanded(painter, QRectF(pixels), scratch);
    painter.restore();
}

void paintContent(QPainter& painter, const Layer& layer) {
    const Rect bounds = layer.bounds();
    const bool clip = layer.masksToBounds();
    if (clip) {
        if (bounds.isEmpty()) return;
        painter.save();
        painter.setClipRect(toQRectF(bounds), Qt::IntersectClip);
    }

    const LayerImage image = layer.contents();
    if (!image.empty() && !bounds.isEmpty()) {
        // Wraps the shared pixels without copying; `image` keeps them alive meanwhile.
        const PixelRect drawn = drawnWithRing(image);
        if (!drawn.isEmpty()) {
            const QImage picture(image.row(0), image.width(), image.height(),
                                 static_cast<qsizetype>(image.bytesPerRow()), QImage::Format_ARGB32_Premultiplied);
            paintPicture(painter, toQRectF(bounds), picture, drawn);
        }
    }
    if (const ShapeLayer* shape = asShape(layer); shape && fillsSomething(*shape)) {
        const LayerColor c = shape->fillColor();
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.addPolygon(polygonOf(*shape));
        path.closeSubpath();
        painter.fillPath(path, QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                                                static_cast<float>(c.blue), static_cast<float>(c.alpha)));
    }
    for (const auto& sub : layer.sublayers()) {
        painter.save();
        painter.setTransform(toQTransform(sub->toSuperlayer()), true);
        paintLayer(painter, *sub);
        painter.restore();
    }

    if (clip) painter.restore();
}

}  // namespace

void paintLayerTree(QPainter& painter, const Layer& root) { paintLayer(painter, root); }

namespace {

// Where a picture stretched over `bounds` draws.
QRectF drawnPartOf(const LayerImage& image, const QRectF& bounds) {
    const PixelRect drawn = drawnWithRing(image);
    if (drawn.isEmpty()) return {};
    const double sx = bounds.width() / image.width();
    const double sy = bounds.height() / image.height();
    return QRectF(bounds.x() + drawn.x * sx, bounds.y() + drawn.y * sy, drawn.width * sx, drawn.height * sy);
}

}  // namespace

QRectF paintedBounds(const Layer& layer) {
    if (!(layer.opacity() > 0)) return {};
    const QRectF bounds = toQRectF(layer.bounds());
    QRectF covered;
    if (!layer.contents().empty()) covered = drawnPartOf(layer.contents(), bounds);
    if (const ShapeLayer* shape = asShape(layer); shape && fillsSomething(*shape))
        covered = unite(covered, polygonOf(*shape).boundingRect());
    for (const auto& sub : layer.sublayers())
        covered = unite(covered, toQTransform(sub->toSuperlayer()).mapRect(paintedBounds(*sub)));
    if (layer.masksToBounds()) covered = cut(covered, bounds);
    if (const auto& mask = layer.mask())
        covered = cut(covered, toQTransform(mask->toSuperlayer()).mapRect(paintedBounds(*mask)));
    return covered;
}

}  // namespace nappaw
