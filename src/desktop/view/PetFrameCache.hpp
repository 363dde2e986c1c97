#pragma once
// The resting pet's frames, each drawn once, on the screen's pixel grid, for what it shows
// (its still art: skin, pose, size, eye overlay, drawing settings; the clip's movie layer as
// it stands) and for where it lands (the drawing's transform to device pixels, its
// whole-pixel offset aside). The breath only takes a handful of scale steps, so after one
// breath every repaint of a resting pet is a plain copy of a frame instead of a filtered
// downscale of the full-size art or movie frame. Main thread only.
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QTransform>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "characters/CharacterInput.hpp"
#include "clips/view/PetViewEnvironment.hpp"

class QPainter;

namespace nappaw {

// What the art shows; equal keys draw equal pictures.
struct PetArtKey {
    std::string skinID;
    CharacterInput input;
    double petSize = 0;
    PetViewEnvironment environment;

    friend bool operator==(const PetArtKey&, const PetArtKey&) = default;
};

struct PetFrameKey {
    std::optional<PetArtKey> art;     // none: the still art is hidden
    std::uint64_t layerRevision = 0;  // the movie layer's changes so far; 0 while it draws nothing

    friend bool operator==(const PetFrameKey&, const PetFrameKey&) = default;
};

struct PetFrame {
    QImage image;         // premultiplied device pixels, cut to the drawn ones; null: nothing drawn
    QPoint offset;        // the image's top-left, device pixels from the transform's whole-pixel origin
    QRectF localBounds;   // the drawn pixels in the art's own (pet-local) points
};

// The smallest rectangle of a premultiplied ARGB picture's pixels with any coverage; empty
// when all are transparent.
QRect drawnPixelsOf(const QImage& image);

class PetFrameCache {
public:
    // Pixels kept: the dozen breath steps of a resting pet (still art or a held movie frame),
    // with a blink's pictures over some of them, several times over.
    static constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;
    using Render = std::function<void(QPainter&)>;

    // The frame for `key` under `toDevice` (pet-local points to device pixels). On a miss
    // `render` draws the pet, in pet-local points, inside `area`.
    const PetFrame& frame(const PetFrameKey& key, const QTransform& toDevice, const QRectF& area, const Render& render);
    // Draws the frame where `toDevice` puts it, through `painter`'s current transform (under a
    // plain translation, as a copy). Returns the frame drawn.
    const PetFrame& paint(QPainter& painter, const PetFrameKey& key, const QTransform& toDevice, const QRectF& area,
                          const Render& render);

    // Drops every frame (the pictures behind the same key may have changed).
    void clear();
    std::size_t size() const { return entries_.size(); }
    std::size_t bytes() const { return bytes_; }
    // How many frames were drawn (a hit draws none).
    int renders() const { return renders_; }

private:
    struct Entry {
        PetFrameKey key;
        QTransform placement;  // toDevice without its whole pixels
        PetFrame frame;
    };
    std::vector<Entry> entries_;  // least recently used first
    std::size_t bytes_ = 0;
    int renders_ = 0;
};

}  // namespace nappaw
