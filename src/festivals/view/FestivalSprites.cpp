/*
 * Renders each distinct snow shape or decor picture into an image once and copies that image from
 * then on. Both draw calls first ask evenScale() whether the painter only moves and scales evenly;
 * if not, they paint directly. Otherwise a position is split into a whole device pixel, which
 * places the copy, and a fraction, which goes into the cache key. Snow sprites are kept until the
 * scale changes, pictures until the map is full.
 */
#include "festivals/view/FestivalSprites.hpp"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <optional>

namespace nappaw {

namespace {

// Bigger than any screen: such a picture is drawn from the bundle art each time, not kept.
constexpr double kMaxKeptPictureSidePx = 4096;

// The painter's map to device pixels when it only moves and scales evenly, as a paint event's
// painter does (the scale being the device pixel ratio).
std::optional<QTransform> evenScale(const QPainter& painter) {
    const QTransform t = painter.deviceTransform();
    // Qt orders the transform types by complexity, with rotation, shear and projection above
    // TxScale. The negated test on m11 turns away NaN as well as mirrored and zero scales.
    if (t.type() > QTransform::TxScale || !(t.m11() > 0) || t.m11() != t.m22()) return std::nullopt;
    return t;
}

// A device coordinate as its whole pixel and the nearest quarter past it.
std::pair<double, int> wholeAndQuarter(double device) {
    double whole = std::floor(device);
    // 10.3 gives pixel 10 and quarter 1. 10.9 rounds to quarter 4, which carries over to pixel 11,
    // quarter 0, so the quarter stays within 0 to 3 as the sprite key needs.
    int quarter = static_cast<int>(std::lround((device - whole) * 4));
    if (quarter == 4) {
        whole += 1;
        quarter = 0;
    }
    return {whole, quarter};
}

QSizeF halfAxes(FestivalSpriteCache::Shape shape, double radius) {
    switch (shape) {
        case FestivalSpriteCache::Shape::flake: return {radius, radius};
        case FestivalSpriteCache::Shape::clump: return {1.15 * radius, 0.85 * radius};
    }
    return {radius, radius};
}

}  // namespace

void FestivalSpriteCache::drawSnow(QPainter& painter, Shape shape, QColor colour, QPointF centre, double radius,
                                   double opacity) {
    // The comparisons are negated so that a NaN radius or opacity is refused too.
    if (!(radius > 0) || !(opacity > 0) || !std::isfinite(centre.x()) || !std::isfinite(centre.y())) return;
    radius = std::min(radius, kMaxSnowRadiusPt);
    opacity = std::min(opacity, 1.0);
    const std::optional<QTransform> t = evenScale(painter);
    if (!t) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        colour.setAlphaF(static_cast<float>(opacity));
        painter.setBrush(colour);
        const QSizeF axes = halfAxes(shape, radius);
        painter.drawEllipse(centre, axes.width(), axes.height());
        painter.restore();
        return;
    }
    const double scale = t->m11();
    const QPointF device = t->map(centre);
    const auto [wholeX, quarterX] = wholeAndQuarter(device.x());
    const auto [wholeY, quarterY] = wholeAndQuarter(device.y());
    // 1.3 pt rounds to 10 eighths, drawn as 1.25 pt. The lower limit of 1 keeps a tiny flake from
    // becoming an empty sprite; the radius cap above makes 128 the largest value.
    const int eighths = std::max(1, static_cast<int>(std::lround(radius * 8)));
    const Sprite& sprite = snowSprite(shape, colour.rgb(), eighths, quarterX, quarterY, scale);
    // Undoes the painter's map so that the anchor lands on the centre's whole pixel: at scale 2
    // without translation, pixel 21 and anchor 6 give 7.5 points, which is device pixel 15.
    const QPointF topLeft((wholeX - sprite.anchor.x() - t->dx()) / scale, (wholeY - sprite.anchor.y() - t->dy()) / scale);
    // Opacity is applied while copying and is not part of the key, so a fading flake keeps its
    // sprite.
    const double before = painter.opacity();
    painter.setOpacity(before * opacity);
    painter.drawImage(topLeft, sprite.image);
    painter.setOpacity(before);
}

QRect FestivalSpriteCache::snowBounds(Shape shape, QPointF centre, double radius) {
    const QSizeF axes = halfAxes(shape, std::clamp(radius, 0.0, kMaxSnowRadiusPt));
    // Two points more than the shape: its antialiased rim and the quarter-pixel rounding.
    return QRectF(centre.x() - axes.width() - 2, centre.y() - axes.height() - 2, 2 * axes.width() + 4,
                  2 * axes.height() + 4)
        .toAlignedRect();
}

// The returned reference survives later insertions, since an unordered_map does not move its
// elements, but a call with another scale clears the map and ends it.
const FestivalSpriteCache::Sprite& FestivalSpriteCache::snowSprite(Shape shape, QRgb colour, int eighths, int quarterX,
                                                                   int quarterY, double scale) {
    // The screen's pixel ratio seldom changes; the pictures of another one are dropped.
    if (scale != snowScale_) {
        snow_.clear();
        snowScale_ = scale;
    }
    // Colour fills the top 32 bits, the radius starts at bit 8, the quarters at bits 4 and 1, and
    // the shape is bit 0. A radius of at most 128 needs eight bits and a quarter two, so the
    // fields do not overlap.
    const SnowKey key = (std::uint64_t(colour) << 32) | (std::uint64_t(eighths) << 8) | (std::uint64_t(quarterX) << 4) |
                        (std::uint64_t(quarterY) << 1) | (shape == Shape::clump ? 1u : 0u);
    if (const auto it = snow_.find(key); it != snow_.end()) return it->second;
    const QSizeF axes = halfAxes(shape, eighths / 8.0 * scale);
    // Whole pixels either side of the centre's pixel: the shape and its antialiased rim.
    const int padX = static_cast<int>(std::ceil(axes.width())) + 1;
    const int padY = static_cast<int>(std::ceil(axes.height())) + 1;
    Sprite sprite;
    sprite.anchor = QPoint(padX, padY);
    // A flake of 10 eighths at scale 2 has a 2.5 px radius: pad 4, image 9 by 9. With its centre
    // shifted by 0.75 it reaches 7.25, still inside.
    sprite.image = QImage(2 * padX + 1, 2 * padY + 1, QImage::Format_ARGB32_Premultiplied);
    sprite.image.fill(Qt::transparent);
    {
        QPainter p(&sprite.image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgb(colour));
        p.drawEllipse(QPointF(padX + quarterX / 4.0, padY + quarterY / 4.0), axes.width(), axes.height());
    }
    // Set after the painting, which counts in raw pixels; from here on the image measures its
    // pixels divided by the scale.
    sprite.image.setDevicePixelRatio(scale);
    ++snowRendered_;
    return snow_.emplace(key, std::move(sprite)).first->second;
}

void FestivalSpriteCache::drawPicture(QPainter& painter, const QImage& image, const QRectF& target) {
    if (image.isNull() || target.isEmpty()) return;
    const std::optional<QTransform> t = evenScale(painter);
    const QRectF device = t ? t->mapRect(target) : QRectF();
    if (!t || !std::isfinite(device.x()) || !std::isfinite(device.y()) || device.width() > kMaxKeptPictureSidePx ||
        device.height() > kMaxKeptPictureSidePx) {
        painter.drawImage(target, image);
        return;
    }
    const double scale = t->m11();
    const double wholeX = std::floor(device.x());
    const double wholeY = std::floor(device.y());
    // The copy keeps the frame's offset from the whole pixel, so it samples the art exactly
    // as drawing it there would.
    const QPointF offset(device.x() - wholeX, device.y() - wholeY);
    // Only the fraction of the position is in the key, so a target moved by whole device pixels
    // can reuse its copy. An altered image has a new cacheKey() and is rendered afresh.
    const PictureKey key{image.cacheKey(), device.width(), device.height(), offset.x(), offset.y(), scale};
    auto it = pictures_.find(key);
    if (it == pictures_.end()) {
        if (pictures_.size() >= kMaxPictures) {
            // Room is made before the insertion, so the map does not grow past kMaxPictures.
            pictures_.erase(std::ranges::min_element(pictures_, {}, [](const auto& entry) {
                return entry.second.lastUse;
            }));
        }
        Picture picture;
        picture.image = QImage(static_cast<int>(std::ceil(offset.x() + device.width())),
                               static_cast<int>(std::ceil(offset.y() + device.height())),
                               QImage::Format_ARGB32_Premultiplied);
        picture.image.fill(Qt::transparent);
        {
            QPainter p(&picture.image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(offset, device.size()), image);
        }
        picture.image.setDevicePixelRatio(scale);
        ++picturesRendered_;
        it = pictures_.emplace(key, std::move(picture)).first;
    }
    // Hits and fresh copies are both stamped from a rising counter, so the smallest stamp marks
    // the picture unused the longest.
    it->second.lastUse = ++uses_;
    painter.drawImage(QPointF((wholeX - t->dx()) / scale, (wholeY - t->dy()) / scale), it->second.image);
}

}  // namespace nappaw
