#pragma once
// The painted pixels of a picture (alpha above 17 of 255) as rectangles, kept up to date
// band by band: a change recomputes only the bands of rows it touches, so a small repaint
// of a screen-sized panel costs little.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Geometry.hpp"

namespace nappaw {

class PaintedRegion {
public:
    static constexpr std::uint8_t kPaintedAlphaAbove = 17;
    // Rows per band: small enough that a pet-sized repaint touches few, large enough that
    // the region has few rectangles.
    static constexpr int kBandRows = 32;

    // A picture of this size with nothing painted.
    void reset(int width, int height);
    // Re-reads the bands that `dirty` touches from 32-bit pixels with alpha at byte
    // `alphaOffset` (3 for ARGB32 on a little-endian machine).
    void update(const std::uint8_t* pixels, std::size_t bytesPerLine, Rect dirty, int alphaOffset = 3);
    // Every painted rectangle, top to bottom.
    std::vector<Rect> rects() const;
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void readBand(std::size_t band, const std::uint8_t* pixels, std::size_t bytesPerLine, int alphaOffset);

    int width_ = 0;
    int height_ = 0;
    std::vector<std::vector<Rect>> bands_;
};

}  // namespace nappaw
