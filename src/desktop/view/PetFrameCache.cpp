/*
 * Keeps rendered pet frames and copies them to the screen. A lookup strips the whole pixels from
 * the transform, so a pet that moves by whole pixels finds the same frame again; a miss renders
 * into an off-screen canvas, trims it to the drawn pixels and stores it, dropping the least
 * recently used frames to stay within the byte budget. paint() adds the whole pixels back to find
 * where the frame lands.
 */
#include "desktop/view/PetFrameCache.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "clips/view/BandedImageDraw.hpp"
#include "platform/LayerImage.hpp"

namespace nappaw {

QRect drawnPixelsOf(const QImage& image) {
    const PixelRect drawn = drawnPixelsOfRows(image.width(), image.height(), [&](int y) { return image.constScanLine(y); });
    if (drawn.isEmpty()) return {};
    return QRect(drawn.x, drawn.y, drawn.width, drawn.height);
}

namespace {

// `t` split into its whole-pixel translation and the rest.
QPoint wholePixels(const QTransform& t) {
    // Floor rather than truncation keeps the rest in [0, 1) on both sides of zero: 12.25 splits
    // into 12 and 0.25, -0.25 into -1 and 0.75.
    return {static_cast<int>(std::floor(t.dx())), static_cast<int>(std::floor(t.dy()))};
}

QTransform withoutWholePixels(const QTransform& t) {
    const QPoint whole = wholePixels(t);
    return QTransform(t.m11(), t.m12(), t.m21(), t.m22(), t.dx() - whole.x(), t.dy() - whole.y());
}

PetFrame draw(const QTransform& placement, const QRectF& area, const PetFrameCache::Render& render) {
    const QRect pixels = placement.mapRect(area).toAlignedRect();
    if (pixels.isEmpty()) return {};
    QImage canvas(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        // The painter lives in its own scope so that it has finished with the canvas before the
        // pixels are read.
        QPainter p(&canvas);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        p.setTransform(placement * QTransform::fromTranslate(-pixels.x(), -pixels.y()));
        render(p);
    }
    const QRect drawn = drawnPixelsOf(canvas);
    if (drawn.isEmpty()) return {};
    bool invertible = false;
    // A placement that cannot be inverted has no way back to local points, so the whole area
    // stands in for the drawn bounds.
    const QTransform back = placement.inverted(&invertible);
    const QRect inDevice = drawn.translated(pixels.topLeft());
    return PetFrame{.image = canvas.copy(drawn),
                    .offset = inDevice.topLeft(),
                    .localBounds = invertible ? back.mapRect(QRectF(inDevice)) : area};
}

}  // namespace

const PetFrame& PetFrameCache::frame(const PetFrameKey& key, const QTransform& toDevice, const QRectF& area,
                                     const Render& render) {
    const QTransform placement = withoutWholePixels(toDevice);
    // The placement must match exactly, fraction included, since a different fraction gives
    // different edge pixels.
    const auto found =
        std::ranges::find_if(entries_, [&](const Entry& e) { return e.placement == placement && e.key == key; });
    if (found != entries_.end()) {
        // Most recently used goes last.
        std::rotate(found, found + 1, entries_.end());
        return entries_.back().frame;
    }
    ++renders_;
    PetFrame made = draw(placement, area, render);
    const auto size = static_cast<std::size_t>(made.image.sizeInBytes());
    // A frame larger than the whole budget empties the cache and is still stored. The returned
    // reference holds until the next frame() or clear(), as both change the vector.
    while (!entries_.empty() && bytes_ + size > kMaxBytes) {
        bytes_ -= static_cast<std::size_t>(entries_.front().frame.image.sizeInBytes());
        entries_.erase(entries_.begin());
    }
    bytes_ += size;
    entries_.push_back({key, placement, std::move(made)});
    return entries_.back().frame;
}

void PetFrameCache::clear() {
    entries_.clear();
    bytes_ = 0;
}

const PetFrame& PetFrameCache::paint(QPainter& painter, const PetFrameKey& key, const QTransform& toDevice,
                                     const QRectF& area, const Render& render) {
    const PetFrame& f = frame(key, toDevice, area, render);
    if (f.image.isNull()) return f;
    // With a translation of 12.25 and an offset of 3 the image starts at device pixel 15. Mapping
    // that back through the painter's own transform makes it land there whatever the painter is
    // set to.
    const QRectF pixels(QPointF(wholePixels(toDevice) + f.offset), QSizeF(f.image.size()));
    bool invertible = false;
    const QTransform fromDevice = painter.deviceTransform().inverted(&invertible);
    if (!invertible) return f;
    painter.save();
    // On whole pixels under a plain translation: a copy, unfiltered.
    if (painter.deviceTransform().type() <= QTransform::TxTranslate)
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    drawImageBanded(painter, fromDevice.mapRect(pixels), f.image);
    painter.restore();
    return f;
}

}  // namespace nappaw
