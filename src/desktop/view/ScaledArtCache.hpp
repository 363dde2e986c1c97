#pragma once
// Still pictures scaled once, smoothly, to the device pixels they are drawn at. The bundle's
// art is drawn at about half its size; scaling it on every repaint of a resting scene would
// cost a filtered pass over every covered pixel, where a copy of the scaled picture is a
// plain blend. Main thread only.
#include <QImage>
#include <QRectF>
#include <QSize>

#include <cstddef>
#include <vector>

class QPainter;

namespace nappaw {

class ScaledArtCache {
public:
    // The furniture's cut-out, its away cut-out and one size change in between (the tree's
    // ball, a picture of its own, in a cache of its own).
    static constexpr std::size_t kMaxEntries = 4;

    // `source` scaled to `devicePixels`; the same picture and size give the same copy.
    const QImage& scaled(const QImage& source, QSize devicePixels);
    // Draws `source` fitted into `target` (painter coordinates) from the copy scaled to the
    // pixels the painter's transform gives `target`. Pictures drawn at or above their own
    // size are drawn as they are.
    void draw(QPainter& painter, const QRectF& target, const QImage& source);
    // The same for the pixels `part` of `source` alone, where they fall when the whole of it
    // is fitted into `target`: a sprite cut from a picture as large as the furniture.
    void draw(QPainter& painter, const QRectF& target, const QImage& source, const QRect& part);

    std::size_t size() const { return entries_.size(); }
    // How many scaled copies were made (a repaint from the cache makes none).
    int scalings() const { return scalings_; }

private:
    struct Entry {
        qint64 sourceKey = 0;
        QSize size;
        QImage image;
    };
    std::vector<Entry> entries_;  // least recently used first
    int scalings_ = 0;
};

}  // namespace nappaw
