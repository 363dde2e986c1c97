/*
 * Draws pictures from a small store of copies already scaled to device pixels. draw() works out
 * how many device pixels the target covers, gets a copy of that size from scaled() and blends the
 * wanted part of it. Copies are matched by QImage::cacheKey() and size, so a picture whose pixels
 * change gets a new copy while the old one ages out.
 */
#include "desktop/view/ScaledArtCache.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "clips/view/BandedImageDraw.hpp"

namespace nappaw {

// The reference points into entries_ and holds only until the next call, which may reorder, erase
// or reallocate them.
const QImage& ScaledArtCache::scaled(const QImage& source, QSize devicePixels) {
    const qint64 key = source.cacheKey();
    const auto found = std::ranges::find_if(
        entries_, [&](const Entry& e) { return e.sourceKey == key && e.size == devicePixels; });
    // With entries A, B, C, a hit on A leaves B, C, A, so the front is the one to drop when full.
    if (found != entries_.end()) {
        // Most recently used goes last.
        std::rotate(found, found + 1, entries_.end());
        return entries_.back().image;
    }
    if (entries_.size() >= kMaxEntries) entries_.erase(entries_.begin());
    ++scalings_;
    entries_.push_back({key, devicePixels,
                        source.scaled(devicePixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied)});
    return entries_.back().image;
}

void ScaledArtCache::draw(QPainter& painter, const QRectF& target, const QImage& source) {
    draw(painter, target, source, source.rect());
}

void ScaledArtCache::draw(QPainter& painter, const QRectF& target, const QImage& source, const QRect& part) {
    const QRect from = part & source.rect();
    if (source.isNull() || target.isEmpty() || from.isEmpty()) return;
    const double perX = target.width() / source.width();
    const double perY = target.height() / source.height();
    const QTransform t = painter.deviceTransform();
    // Device pixels per point along each of the target's axes (rotation kept out).
    const double sx = std::hypot(t.m11(), t.m12());
    // A quarter turn at scale 2 has m21 = -2 and m22 = 0, and the length is still 2.
    const double sy = std::hypot(t.m21(), t.m22());
    const QSize pixels(static_cast<int>(std::lround(target.width() * sx)),
                       static_cast<int>(std::lround(target.height() * sy)));
    // One side reaching the source's size is enough to skip the cache. A target that rounds to
    // zero pixels also goes this way, as no copy could be made for it.
    if (pixels.width() < 1 || pixels.height() < 1 || !(sx > 0) || !(sy > 0) || pixels.width() >= source.width() ||
        pixels.height() >= source.height()) {
        const QRectF drawn(target.left() + from.x() * perX, target.top() + from.y() * perY, from.width() * perX,
                           from.height() * perY);
        drawImageBanded(painter, drawn, source, QRectF(from));
        return;
    }
    const QImage& copy = scaled(source, pixels);
    // The part's pixels of the copy, whole pixels round it.
    const double kx = static_cast<double>(pixels.width()) / source.width();
    const double ky = static_cast<double>(pixels.height()) / source.height();
    // At kx 0.5, a part from x = 11 and 20 wide falls on 5.5 to 15.5 and is widened to 5 to 16.
    const QRect cut = QRectF(from.x() * kx, from.y() * ky, from.width() * kx, from.height() * ky).toAlignedRect() &
                      copy.rect();
    if (cut.isEmpty()) return;
    // Worked back from the whole-pixel cut, not from the part, so one pixel of the copy covers one
    // device pixel.
    const QRectF exact(target.left() + cut.x() / sx, target.top() + cut.y() / sy, cut.width() / sx,
                       cut.height() / sy);
    const QRectF whole = cut == copy.rect() ? QRectF() : QRectF(cut);
    if (t.type() > QTransform::TxTranslate) {
        drawImageBanded(painter, exact, copy, whole);
        return;
    }
    // Under a plain translation the copy lands on whole pixels (half a pixel at most from
    // its place) and is blended unfiltered.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    drawImageBanded(painter, exact, copy, whole);
    painter.restore();
}

}  // namespace nappaw
