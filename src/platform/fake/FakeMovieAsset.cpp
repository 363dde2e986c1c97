/*
 * Answers frame requests with made-up pictures, entirely through the run loop. A Reader logs each
 * request in its asset, then either parks it in held_ or passes it to answer, which builds the
 * picture right away and posts the completion. Reader and asset share a ReaderState, whose
 * generation, noted with each request, tells whether the request is still wanted when its turn
 * comes. Parked requests take the same answer path once releaseHeldFrames runs.
 */
#include "platform/fake/FakeMovieAsset.hpp"

#include <algorithm>

namespace nappaw {

struct FakeMovieAsset::ReaderState {
    MoviePixelSize size;
    std::uint64_t generation = 0;  // moves on with every cancelPending
};

class FakeMovieAsset::Reader final : public MovieFrameReader {
public:
    Reader(std::shared_ptr<FakeMovieAsset> asset, MoviePixelSize size)
        : asset_(std::move(asset)), state_(std::make_shared<ReaderState>(ReaderState{size})) {
        // Forgets readers that are gone, so the list does not grow with each reader made.
        std::erase_if(asset_->readers_, [](const std::weak_ptr<ReaderState>& r) { return r.expired(); });
        asset_->readers_.push_back(state_);
    }
    ~Reader() override {
        std::erase_if(asset_->held_, [this](const Held& h) { return h.reader.lock() == state_; });
    }

    void request(int frameIndex, Completion done) override { ask(frameIndex, std::move(done), false); }
    void requestAhead(int frameIndex, Completion done) override { ask(frameIndex, std::move(done), true); }

    void cancelPending() override {
        // A completion already posted cannot be taken back from the run loop, so it is made stale
        // instead: one asked for at generation 0 is dropped once this reads 1. Requests still held
        // are simply erased.
        ++state_->generation;
        std::erase_if(asset_->held_, [this](const Held& h) { return h.reader.lock() == state_; });
    }

private:
    void ask(int frameIndex, Completion done, bool ahead) {
        asset_->requested_.push_back(frameIndex);
        asset_->asks_.push_back({frameIndex, asset_->runLoop_.uptimeSeconds(), ahead});
        if (asset_->holds_) {
            asset_->held_.push_back({state_, state_->generation, frameIndex, std::move(done)});
        } else {
            asset_->answer(state_, state_->generation, frameIndex, std::move(done));
        }
    }

    // Keeps the asset alive as long as its readers; the asset refers back only weakly, so there is
    // no ownership cycle.
    std::shared_ptr<FakeMovieAsset> asset_;
    std::shared_ptr<ReaderState> state_;
};

FakeMovieAsset::FakeMovieAsset(RunLoop& runLoop, MovieInfo info) : runLoop_(runLoop), info_(info) {}

FakeMovieAsset::~FakeMovieAsset() = default;

std::expected<std::unique_ptr<MovieFrameReader>, MovieError> FakeMovieAsset::makeReader(MoviePixelSize outputSize) {
    const auto size = resolveOutputSize(info_, outputSize);
    if (!size) return std::unexpected(size.error());
    // shared_from_this needs the asset to be owned by a shared_ptr already, and throws
    // bad_weak_ptr otherwise.
    return std::make_unique<Reader>(shared_from_this(), *size);
}

// Index 300 gives B 44 and G 1, which frameIndexOf turns back into 44 + 1 * 256 = 300. Only 16
// bits are kept, so 65536 looks like frame 0.
BgraPixel FakeMovieAsset::framePixel(int index) {
    return {static_cast<std::uint8_t>(index & 0xff), static_cast<std::uint8_t>((index >> 8) & 0xff), 0x80, 0xff};
}

int FakeMovieAsset::frameIndexOf(const LayerImage& image) {
    if (image.empty()) return -1;
    const BgraPixel p = image.pixel(image.width() / 2, image.height() / 2);
    if (p.r != 0x80 || p.a != 0xff) return -1;
    return p.b + p.g * 256;
}

LayerImage FakeMovieAsset::framedImage(MoviePixelSize size, BgraPixel pixel) const {
    if (size.width <= 0 || size.height <= 0) return {};
    // Margins round down: with a share of 0.25, an 8x4 picture draws columns 2 to 5 and rows 1 to
    // 2, and the rest stays transparent zeros.
    const int left = static_cast<int>(size.width * clearMargin_);
    const int top = static_cast<int>(size.height * clearMargin_);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4, 0);
    for (int y = top; y < size.height - top; ++y) {
        for (int x = left; x < size.width - left; ++x) {
            std::uint8_t* p = bytes.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width) +
                                              static_cast<std::size_t>(x)) * 4;
            p[0] = pixel.b, p[1] = pixel.g, p[2] = pixel.r, p[3] = pixel.a;
        }
    }
    return LayerImage::fromPixels(size.width, size.height, static_cast<std::size_t>(size.width) * 4, std::move(bytes))
        .measured();
}

void FakeMovieAsset::answer(const std::shared_ptr<ReaderState>& reader, std::uint64_t generation, int index,
                            MovieFrameReader::Completion done) {
    // Failure is the starting value, so an index out of range, a frame set to fail and an empty
    // picture all end as decodeFailed.
    std::expected<LayerImage, MovieError> result = std::unexpected(MovieError::decodeFailed);
    if (index >= 0 && index < info_.frameCount && !failing_.contains(index)) {
        LayerImage image = clearMargin_ > 0 ? framedImage(reader->size, framePixel(index))
                                            : LayerImage::filled(reader->size.width, reader->size.height, framePixel(index));
        if (!image.empty()) result = std::move(image);  // zero-size frames decode to nothing
    }
    // A strong pointer in the posted task would keep the state alive, so a destroyed reader would
    // still be answered and counted as live.
    std::weak_ptr<ReaderState> weak = reader;
    runLoop_.post([weak, generation, done = std::move(done), result = std::move(result)] {
        // Dropped when the reader went away or cancelled its pending requests meanwhile.
        auto state = weak.lock();
        if (!state || state->generation != generation) return;
        done(result);
    });
}

std::size_t FakeMovieAsset::releaseHeldFrames() {
    auto held = std::move(held_);
    held_.clear();
    std::size_t count = 0;
    for (auto& h : held) {
        auto state = h.reader.lock();
        if (!state || state->generation != h.generation) continue;
        answer(state, h.generation, h.index, std::move(h.done));
        // Counts completions posted, not delivered; a cancel before the run loop gets to them
        // still drops them.
        ++count;
    }
    return count;
}

std::size_t FakeMovieAsset::heldRequestCount() const { return held_.size(); }

int FakeMovieAsset::liveReaderCount() const {
    return static_cast<int>(std::count_if(readers_.begin(), readers_.end(),
                                          [](const std::weak_ptr<ReaderState>& r) { return !r.expired(); }));
}

}  // namespace nappaw
