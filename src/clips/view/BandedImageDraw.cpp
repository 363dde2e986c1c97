#include "clips/view/BandedImageDraw.hpp"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace nappaw {

QRect drawableDeviceRect(QPainter& painter) {
    if (const QPaintEngine* engine = painter.paintEngine(); engine && !engine->systemClip().isEmpty())
        return engine->systemClip().boundingRect();
    const QPaintDevice* device = painter.device();
    if (!device) return {};
    const qreal ratio = device->devicePixelRatio();
    return QRect(0, 0, static_cast<int>(std::ceil(device->width() * ratio)),
                 static_cast<int>(std::ceil(device->height() * ratio)));
}

namespace {

// The device pixels `area` covers where the painter can draw, as rectangles: a repaint's
// region of several rectangles is drawn one rectangle at a time, each a plain rectangle
// clip (a fill under a clip of many rectangles takes a slow path of the raster engine).
QRegion piecesOf(QPainter& painter, const QRectF& area) {
    const QTransform toDevice = painter.deviceTransform();
    QRect rows = toDevice.mapRect(area).toAlignedRect();
    if (painter.hasClipping()) rows &= toDevice.mapRect(painter.clipBoundingRect()).toAlignedRect();
    rows &= drawableDeviceRect(painter);
    if (rows.isEmpty()) return {};
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->systemClip().isEmpty()) return QRegion(rows);
    return engine->systemClip() & rows;
}

void paintPieces(QPainter& painter, const QRegion& pieces, const std::function<void()>& paint) {
    if (pieces.isEmpty()) return;
    const QTransform world = painter.worldTransform();
    bool invertible = false;
    // The world transform under which painter coordinates are device pixels: the bands'
    // clips are set there, so each is a plain rectangle of rows.
    const QTransform pixelWorld = painter.deviceTransform().inverted(&invertible) * world;
    const QPaintEngine* engine = painter.paintEngine();
    const bool plainClip = !engine || engine->systemClip().rectCount() <= 1;
    if ((plainClip && pieces.rectCount() == 1 && pieces.boundingRect().height() <= kImageBandRows) || !invertible) {
        painter.save();
        paint();
        painter.restore();
        return;
    }
    for (const QRect& piece : pieces) {
        for (int top = piece.top(); top <= piece.bottom(); top += kImageBandRows) {
            const int height = std::min(kImageBandRows, piece.bottom() + 1 - top);
            painter.save();
            painter.setWorldTransform(pixelWorld);
            painter.setClipRect(QRect(piece.left(), top, piece.width(), height), Qt::IntersectClip);
            painter.setWorldTransform(world);
            paint();
            painter.restore();
        }
    }
}

}  // namespace

void drawImageBanded(QPainter& painter, const QRectF& target, const QImage& image, const QRectF& source) {
    if (image.isNull() || !(target.width() > 0) || !(target.height() > 0)) return;
    const QRectF from = source.isNull() ? QRectF(image.rect()) : source;
    const bool turns = painter.deviceTransform().type() >= QTransform::TxRotate;
    // Set after any clip of the band, so a clip path keeps the edge it was given.
    paintPieces(painter, piecesOf(painter, target), [&] {
        if (turns) painter.setRenderHint(QPainter::Antialiasing, false);
        painter.drawImage(target, image, from);
    });
}

void paintInBands(QPainter& painter, const QRectF& area, const std::function<void()>& paint) {
    if (!(area.width() > 0) || !(area.height() > 0)) return;
    paintPieces(painter, piecesOf(painter, area), paint);
}

}  // namespace nappaw
