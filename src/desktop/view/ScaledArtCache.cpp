#include "desktop/view/ScaledArtCache.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "clips/view/BandedImageDraw.hpp"

namespace nappaw {

const QImage& ScaledArtCache::scaled(const QImage& source, QSize devicePixels) {
    const qint64 key = source.cacheKey();
    const auto found = std::ranges::find_if(
        entries_, [&](const Entry& e) { return e.sourceKey == key && e.size == devicePixels; });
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
    if (source.isNull() || target.isEmpty()) return;
    const QTransform t = painter.deviceTransform();
    // Device pixels per point along each of the target's axes (rotation kept out).
    const double sx = std::hypot(t.m11(), t.m12());
    const double sy = std::hypot(t.m21(), t.m22());
    const QSize pixels(static_cast<int>(std::lround(target.width() * sx)),
                       static_cast<int>(std::lround(target.height() * sy)));
    if (pixels.width() < 1 || pixels.height() < 1 || !(sx > 0) || !(sy > 0) || pixels.width() >= source.width() ||
        pixels.height() >= source.height()) {
        drawImageBanded(painter, target, source);
        return;
    }
    const QImage& copy = scaled(source, pixels);
    const QRectF exact(target.topLeft(), QSizeF(pixels.width() / sx, pixels.height() / sy));
    if (t.type() > QTransform::TxTranslate) {
        drawImageBanded(painter, exact, copy);
        return;
    }
    // Under a plain translation the copy lands on whole pixels (half a pixel at most from
    // its place) and is blended unfiltered.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    drawImageBanded(painter, exact, copy);
    painter.restore();
}

}  // namespace nappaw
