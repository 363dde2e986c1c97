// Clip movies opened with the FFmpeg backend: what an opened movie reports stays within
// the movie limits; frames decode at the size asked for, premultiplied; frames and sizes
// outside what the movie allows are refused.
#include <cstdint>

#include "fuzz/FuzzCheck.hpp"
#include "linux/FfmpegMovieFile.hpp"
#include "platform/MovieAsset.hpp"

using namespace nappaw;

namespace {

void checkFrame(const LayerImage& image, MoviePixelSize size) {
    FUZZ_CHECK(!image.empty());
    FUZZ_CHECK(image.width() == size.width && image.height() == size.height);
    FUZZ_CHECK(image.bytesPerRow() >= static_cast<std::size_t>(size.width) * 4);
    FUZZ_CHECK(image.byteCount() >= image.bytesPerRow() * static_cast<std::size_t>(size.height - 1) +
                                        static_cast<std::size_t>(size.width) * 4);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const BgraPixel p = image.pixel(x, y);
            FUZZ_CHECK(p.b <= p.a && p.g <= p.a && p.r <= p.a);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFolder scratch("movie");
    const auto file = scratch.write("clip.mov", fuzz::text(data, size));

    auto movie = FfmpegMovieFile::open(file);
    if (!movie) return 0;
    const MovieInfo info = (*movie)->info();
    FUZZ_CHECK(info.frameCount >= 1 && info.frameCount <= kMaxMovieFrameCount);
    FUZZ_CHECK(info.size.width >= 1 && info.size.width <= kMaxMovieFrameWidthPx);
    FUZZ_CHECK(info.size.height >= 1 && info.size.height <= kMaxMovieFrameHeightPx);
    const double fps = info.frameRate.perSecond();
    FUZZ_CHECK(fps >= kMinMovieFramesPerSecond && fps <= kMaxMovieFramesPerSecond);

    // Requests outside the movie.
    FUZZ_CHECK(!(*movie)->decodeFrame(-1, {}));
    FUZZ_CHECK(!(*movie)->decodeFrame(info.frameCount, {}));
    FUZZ_CHECK(!(*movie)->decodeFrame(0, {kMaxMovieFrameWidthPx + 1, 8}));
    FUZZ_CHECK(!(*movie)->decodeFrame(0, {-4, 8}));

    // The first frame at the movie's own size, the last one scaled; a broken frame may fail.
    if (const auto first = (*movie)->decodeFrame(0, {})) checkFrame(*first, info.size);
    const MoviePixelSize small{info.size.width / 2 + 1, info.size.height / 3 + 1};
    if (const auto last = (*movie)->decodeFrame(info.frameCount - 1, small)) checkFrame(*last, small);
    // Going back costs a seek but gives the same picture size.
    if (const auto again = (*movie)->decodeFrame(0, small)) checkFrame(*again, small);
    return 0;
}
