#pragma once
// Writes tiny QuickTime movies with alpha for tests and benchmarks: PNG or QuickTime
// Animation frames, every one a key frame, each frame a different picture so a test can
// tell which one is shown.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/LayerImage.hpp"

namespace nappaw::testsupport {

// png: 8-bit RGBA; pngPalette: an indexed palette with alpha, as the generated clips are
// (at most 256 colours a frame); qtrle: QuickTime Animation, 32-bit ARGB.
enum class MovieFixtureCodec { png, pngPalette, qtrle };

// Straight (not premultiplied) colour.
struct StraightRgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
};

struct MovieFixture {
    int width = 8;
    int height = 8;
    int frameCount = 4;
    int framesPerSecond = 30;
    MovieFixtureCodec codec = MovieFixtureCodec::png;
    // Colour of pixel (x, y) in frame `frame`; unset: the whole frame is solidFrameColor(frame).
    std::function<StraightRgba(int frame, int x, int y)> pixel;
    // The movie's index before its frame data (as a file made for streaming has it), so
    // that cutting the file short leaves an index that promises missing frames.
    bool indexFirst = false;
    // A hostile header: the frame size the track claims, instead of the real one.
    std::optional<std::pair<int, int>> declaredSize;
};

// A distinct, partly transparent colour for each frame (alpha 128, 160, 192 or 224).
StraightRgba solidFrameColor(int frame);
// The premultiplied BGRA pixel a decoder should give for a straight colour.
BgraPixel premultiplied(StraightRgba colour);

// An error text when the movie could not be written.
std::expected<void, std::string> writeMovie(const std::filesystem::path& file, const MovieFixture& fixture);

}  // namespace nappaw::testsupport
