/*
 * Gives each movie error a fixed text and settles the pixel size at which frames are decoded,
 * which MovieItem::make stores in the item it builds.
 */
#include "platform/MovieAsset.hpp"

namespace nappaw {

std::string_view describe(MovieError error) {
    switch (error) {
        case MovieError::notFound: return "movie file not found";
        case MovieError::unreadable: return "movie file unreadable";
        case MovieError::notAMovie: return "not a QuickTime movie, or truncated";
        case MovieError::noVideoTrack: return "movie has no video track";
        case MovieError::unsupportedCodec: return "movie frames in an unsupported codec";
        case MovieError::badFrameSize: return "movie frames of zero or excessive size";
        case MovieError::badFrameRate: return "movie has no usable frame rate";
        case MovieError::noFrames: return "movie has no frames";
        case MovieError::tooManyFrames: return "movie has too many frames";
        case MovieError::tooFewFrames: return "movie has fewer frames than needed";
        case MovieError::badRequest: return "request outside what the movie allows";
        case MovieError::overLimit: return "request exceeds the decoded-frame limit";
        case MovieError::decodeFailed: return "movie frame could not be decoded";
        case MovieError::badLoopRange: return "loop range holds no frame of the movie";
        case MovieError::cancelled: return "cancelled";
    }
    // Reached only by a value outside the enum, since the switch returns for each named error.
    return "unknown movie error";
}

std::expected<MoviePixelSize, MovieError> resolveOutputSize(const MovieInfo& info, MoviePixelSize requested) {
    // The movie's own size is returned as it stands, without the limit checks below.
    if (requested.isNative()) return info.size;
    // One zero side is not a native request: {0, 300} is refused, not scaled to fit. The limits
    // are inclusive, so 4096 passes and 4097 fails.
    if (requested.width <= 0 || requested.height <= 0 || requested.width > kMaxMovieFrameWidthPx ||
        requested.height > kMaxMovieFrameHeightPx)
        return std::unexpected(MovieError::badRequest);
    return requested;
}

}  // namespace nappaw
