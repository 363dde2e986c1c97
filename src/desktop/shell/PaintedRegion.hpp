#pragma once
// The painted pixels of a picture (at least half covered: alpha above 127 of 255) as
// rectangles, kept up to date
// band by band: a change recomputes only the bands of rows it touches, so a small repaint
// of a screen-sized panel costs little.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Geometry.hpp"

namespace nappaw {

class PaintedRegion {
public:
    // A window cut to its pixels shows each one opaque: a faint pixel (a soft shadow, the
    // outer edge of a stroke) would show as a dark speck, so only the more covered half counts.
    static constexpr std::uint8_t kPaintedAlphaAbove = 127;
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

    // Without a compositing manager the X server shows a translucent window's pixels as
    // stored, premultiplied, so a half-covered pixel (a soft shadow, an edge) shows dark.
    // Makes each painted pixel of `area` (premultiplied 32-bit, alpha at byte
    // `alphaOffset`) opaque in its own colour and clears the others, which the window's
    // shape leaves out anyway.
    static void showOpaque(std::uint8_t* pixels, std::size_t bytesPerLine, int width, int height, Rect area,
                           int alphaOffset = 3);

private:
    void readBand(std::size_t band, const std::uint8_t* pixels, std::size_t bytesPerLine, int alphaOffset);

    int width_ = 0;
    int height_ = 0;
    std::vector<std::vector<Rect>> bands_;
};

}  // namespace nappaw
