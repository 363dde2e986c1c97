#pragma once
// A movie of made-up frames for tests. Its readers answer through the run loop (no
// thread): at once, or only when the test releases the held requests, which makes a
// player's readiness and seek completion controllable. Frame i is a picture whose every
// pixel is framePixel(i), so a test can tell from the image alone which frame is shown.
#include <cstddef>
#include <memory>
#include <set>
#include <vector>

#include "base/RunLoop.hpp"
#include "platform/MovieAsset.hpp"

namespace nappaw {

class FakeMovieAsset final : public MovieAsset, public std::enable_shared_from_this<FakeMovieAsset> {
public:
    FakeMovieAsset(RunLoop& runLoop, MovieInfo info);
    ~FakeMovieAsset() override;

    const MovieInfo& info() const override { return info_; }
    std::expected<std::unique_ptr<MovieFrameReader>, MovieError> makeReader(MoviePixelSize outputSize) override;

    // Premultiplied and opaque: B and G carry the index (low and high byte), R is 0x80.
    static BgraPixel framePixel(int index);
    // The frame a fake picture shows (its middle pixel), or -1 for one that is not a fake frame.
    static int frameIndexOf(const LayerImage& image);

    // While holding, requests wait until releaseHeldFrames answers them (in request order,
    // through the run loop). Turning holding off does not release what is held.
    void setHoldsFrames(bool hold) { holds_ = hold; }
    std::size_t releaseHeldFrames();
    std::size_t heldRequestCount() const;
    // Decoding this frame fails with decodeFailed.
    void failFrame(int index) { failing_.insert(index); }
    // Frames drawn only inside a clear margin of `share` of each side (as a leap's frames
    // are), knowing which pixels they draw as decoded frames do.
    void setClearMargin(double share) { clearMargin_ = share; }

    // Every frame asked for by any reader, in order (held, cancelled or answered).
    const std::vector<int>& requestedFrames() const { return requested_; }
    // The same asks with when they came and whether the frame was asked for ahead.
    struct Ask {
        int frame;
        double uptime;
        bool ahead;
    };
    const std::vector<Ask>& asks() const { return asks_; }
    // Readers of this asset that still exist.
    int liveReaderCount() const;

private:
    class Reader;
    struct ReaderState;
    struct Held {
        std::weak_ptr<ReaderState> reader;
        std::uint64_t generation;
        int index;
        MovieFrameReader::Completion done;
    };
    LayerImage framedImage(MoviePixelSize size, BgraPixel pixel) const;
    void answer(const std::shared_ptr<ReaderState>& reader, std::uint64_t generation, int index,
                MovieFrameReader::Completion done);

    RunLoop& runLoop_;
    MovieInfo info_;
    bool holds_ = false;
    double clearMargin_ = 0;
    std::set<int> failing_;
    std::vector<int> requested_;
    std::vector<Ask> asks_;
    std::vector<Held> held_;
    std::vector<std::weak_ptr<ReaderState>> readers_;
};

}  // namespace nappaw
