#pragma once
// The festival decor's pictures, drawn once and then only copied. A flake or clump of snow is
// a small antialiased disc (or flattened disc) rendered at its radius (in eighths of a point)
// and at a quarter-pixel offset of its centre, so a frame blits each one where it would have
// filled a path; a bundle picture is scaled once to the frame it stands in. Both are kept per
// size and device pixel ratio. A painter turned, sheared or scaled unevenly gets the plain
// drawing instead (nothing of the decor does that; the ornament's swing draws the plain way).
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_map>

class QPainter;

namespace nappaw {

class FestivalSpriteCache {
public:
    // A round flake, or a clump: an ellipse 2.3 radii wide and 1.7 high.
    enum class Shape : std::uint8_t { flake, clump };

    // Pictures of decor kept at once; frames past this many (a window dragged about) drop
    // the one used longest ago.
    static constexpr std::size_t kMaxPictures = 24;
    // Radii past this are drawn at it (the snow's largest clump is 5.4 pt).
    static constexpr double kMaxSnowRadiusPt = 16;

    // One flake or clump centred on `centre` (painter coordinates), in `colour` at `opacity`.
    void drawSnow(QPainter& painter, Shape shape, QColor colour, QPointF centre, double radius, double opacity);
    // What drawSnow paints of it, in painter coordinates, with a pixel to spare on every side.
    static QRect snowBounds(Shape shape, QPointF centre, double radius);

    // `image` filling `target` (painter coordinates), from a copy scaled to it once.
    void drawPicture(QPainter& painter, const QImage& image, const QRectF& target);

    // How many snow sprites and decor pictures have been rendered so far.
    int snowSpritesRendered() const { return snowRendered_; }
    int picturesRendered() const { return picturesRendered_; }

private:
    struct Sprite {
        QImage image;
        QPoint anchor;  // the device pixel of the sprite that holds the centre's whole pixel
    };
    // Shape, colour, radius in eighths of a point and the quarter-pixel offsets in one word
    // (a frame looks up every flake), for the device pixel ratio `snowScale_`.
    using SnowKey = std::uint64_t;
    // picture, device size, offset from the whole device pixel, device pixel ratio
    using PictureKey = std::tuple<qint64, double, double, double, double, double>;
    struct Picture {
        QImage image;
        std::uint64_t lastUse = 0;
    };

    const Sprite& snowSprite(Shape shape, QRgb colour, int eighths, int quarterX, int quarterY, double scale);

    std::unordered_map<SnowKey, Sprite> snow_;
    double snowScale_ = 0;
    std::map<PictureKey, Picture> pictures_;
    std::uint64_t uses_ = 0;
    int snowRendered_ = 0;
    int picturesRendered_ = 0;
};

}  // namespace nappaw
