#pragma once
// An opened clip movie: what it holds (frame count, rate, pixel size) and readers that
// decode its frames into premultiplied BGRA images. Clip movies are QuickTime files whose
// every frame is a key frame carrying alpha, so any frame can be decoded on its own.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/LayerImage.hpp"

namespace nappaw {

// Limits on what a movie file may claim, checked before anything is allocated for it.
// Our clips are drawn a few hundred pixels each way; a bigger frame is not one of ours and
// would cost tens of megabytes per decoded picture.
inline constexpr int kMaxMovieFrameWidthPx = 4096;
inline constexpr int kMaxMovieFrameHeightPx = 4096;
// The longest clip has a few hundred frames; a frame table far longer is broken or hostile.
inline constexpr int kMaxMovieFrameCount = 20'000;
// Clips run at 10 to 60 frames per second; outside this a timeline cannot be trusted.
inline constexpr double kMinMovieFramesPerSecond = 0.1;
inline constexpr double kMaxMovieFramesPerSecond = 1000;
// Frames decoded ahead of use and held whole (the typing preloads): one request at the
// on-screen size needs a few megabytes, so this bounds a mistaken or hostile request.
inline constexpr std::size_t kMaxDecodedAheadBytes = 64u * 1024u * 1024u;

enum class MovieError {
    notFound,          // no file at that path
    unreadable,        // the file exists but cannot be read
    notAMovie,         // not a QuickTime movie, or a truncated one
    noVideoTrack,      // a movie without pictures
    unsupportedCodec,  // frames in a codec other than PNG or QuickTime Animation
    badFrameSize,      // frames of zero size, or larger than the limits above
    badFrameRate,      // no usable frame rate
    noFrames,          // an empty frame table
    tooManyFrames,     // more frames than kMaxMovieFrameCount
    tooFewFrames,      // fewer frames than the caller needs
    badRequest,        // an output size or frame request outside what the movie allows
    overLimit,         // a request that would hold more than kMaxDecodedAheadBytes
    decodeFailed,      // a frame whose data could not be decoded
    badLoopRange,      // a loop range that holds no frame of the movie
    cancelled,         // the caller cancelled the work
};

std::string_view describe(MovieError error);

// Pixels. {0, 0} asks for the movie's own size wherever an output size is taken.
struct MoviePixelSize {
    int width = 0;
    int height = 0;
    constexpr bool isNative() const { return width == 0 && height == 0; }
    friend constexpr bool operator==(const MoviePixelSize&, const MoviePixelSize&) = default;
};

// Frames per second as the file states it, numerator / denominator (30/1, 30000/1001).
struct MovieFrameRate {
    std::int32_t numerator = 0;
    std::int32_t denominator = 1;
    double perSecond() const { return denominator > 0 ? static_cast<double>(numerator) / denominator : 0; }
    friend constexpr bool operator==(const MovieFrameRate&, const MovieFrameRate&) = default;
};

struct MovieInfo {
    int frameCount = 0;
    MovieFrameRate frameRate;
    MoviePixelSize size;  // pixels of one frame as stored
    friend constexpr bool operator==(const MovieInfo&, const MovieInfo&) = default;
};

// The size frames will be decoded at: the movie's own for {0, 0}, else the requested
// size when both sides are positive and within the frame limits; badRequest otherwise.
std::expected<MoviePixelSize, MovieError> resolveOutputSize(const MovieInfo& info, MoviePixelSize requested);

// Decodes frames of one movie at one output size, in the order they were asked for, off
// the main actor. Each completion runs on the main actor, never inside request().
class MovieFrameReader {
public:
    using Completion = std::function<void(std::expected<LayerImage, MovieError>)>;
    // Pending completions are dropped with the reader: they are never called afterwards.
    virtual ~MovieFrameReader() = default;

    // frameIndex counts from 0 in the movie's own frame order.
    virtual void request(int frameIndex, Completion done) = 0;
    // The same for a frame wanted only some frames from now (one ahead of the frame on
    // display). A reader may hold such requests until the main actor's current turn ends,
    // decode those of one turn together in one wake-up of its thread, and hand them back
    // together a little later, in a wake-up the main actor has anyway. Completions still run
    // in the order asked, a request() after them included.
    virtual void requestAhead(int frameIndex, Completion done) { request(frameIndex, std::move(done)); }
    // The frames asked for ahead and not yet answered are wanted now (the clock has reached
    // one): they are handed back the moment they are decoded.
    virtual void expediteAhead() {}
    // Drops every request not yet answered; their completions are never called.
    virtual void cancelPending() = 0;
};

class MovieAsset {
public:
    virtual ~MovieAsset() = default;

    virtual const MovieInfo& info() const = 0;
    // A reader producing frames at outputSize ({0, 0}: the movie's own). badRequest for an
    // output size that resolveOutputSize refuses.
    virtual std::expected<std::unique_ptr<MovieFrameReader>, MovieError> makeReader(MoviePixelSize outputSize) = 0;
};

}  // namespace nappaw
