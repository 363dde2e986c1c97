/*
 * Decodes chosen movie frames ahead of use, with one job and one reader per call, and makes
 * players bound to the service's run loop. decodeContiguous turns a count into a set of indices
 * and goes through decodeFrames, which filters them and opens the movie; the job then checks
 * output size and memory, queues the requests and gathers the answers. Whichever comes first, the
 * last answer, an error or a cancel, ends the job through finish, and whatever arrives later is
 * ignored.
 */
#include "platform/MovieService.hpp"

#include "platform/MovieFramePlayer.hpp"

#include <algorithm>

namespace nappaw {
namespace {

// One decodeFrames call. It keeps itself alive until it completes, so the caller may drop
// its handle; the reader's completions hold it only weakly.
struct DecodeJob : std::enable_shared_from_this<DecodeJob> {
    RunLoop* runLoop = nullptr;
    std::set<int> wanted;
    std::size_t remaining = 0;
    std::map<int, LayerImage> frames;
    std::unique_ptr<MovieFrameReader> reader;
    std::function<void(MovieService::FramesResult)> done;
    std::shared_ptr<DecodeJob> self;
    bool finished = false;

    void finish(MovieService::FramesResult result) {
        if (finished) return;
        finished = true;
        auto fn = std::move(done);
        // Emptying `self` ends the job's hold on itself; the local copy keeps the job alive until
        // this function returns, since its members are still used below.
        auto keep = std::move(self);
        reader.reset();  // drops requests still queued
        if (fn) runLoop->post([fn = std::move(fn), result = std::move(result)]() mutable { fn(std::move(result)); });
    }

    void start(const MovieService::AssetResult& opened, MoviePixelSize outputSize) {
        if (finished) return;
        if (!opened) return finish(std::unexpected(opened.error()));
        const MovieAsset& asset = **opened;
        const MovieInfo& info = asset.info();
        // Frames past the movie's end are simply not there: the map holds the others.
        wanted.erase(wanted.lower_bound(info.frameCount), wanted.end());
        // Asking for frames 8, 9 and 12 of a 10-frame movie leaves 8 and 9; when nothing is left,
        // the result is an empty map, not an error.
        if (wanted.empty()) return finish(std::map<int, LayerImage>{});
        const auto size = resolveOutputSize(info, outputSize);
        if (!size) return finish(std::unexpected(size.error()));
        const std::size_t frameBytes = static_cast<std::size_t>(size->width) * static_cast<std::size_t>(size->height) * 4;
        // Dividing the limit avoids multiplying count by frame size, which could overflow: at 100
        // x 50 a frame takes 20000 bytes, so a limit of 1000000 would allow 50 frames.
        if (wanted.size() > kMaxDecodedAheadBytes / frameBytes) return finish(std::unexpected(MovieError::overLimit));
        auto made = (*opened)->makeReader(*size);
        if (!made || !*made) return finish(std::unexpected(made ? MovieError::badRequest : made.error()));
        reader = std::move(*made);
        remaining = wanted.size();
        std::weak_ptr<DecodeJob> weak = weak_from_this();
        // Requested in ascending order: the reader then reads the movie front to back once.
        for (int index : wanted) {
            reader->request(index, [weak, index](std::expected<LayerImage, MovieError> image) {
                auto job = weak.lock();
                if (!job || job->finished) return;
                // A failed or empty frame gets no entry but still counts down below, otherwise the
                // job would never complete.
                if (image && !image->empty()) job->frames[index] = std::move(*image);
                if (--job->remaining == 0) job->finish(std::move(job->frames));
            });
        }
    }
};

}  // namespace

std::shared_ptr<MoviePlayer> MovieService::makePlayer() { return std::make_shared<MovieFramePlayer>(runLoop_); }

MovieDecodeHandle MovieService::decodeFrames(const std::filesystem::path& file, std::set<int> indices, int maxFrame,
                                             MoviePixelSize outputSize, std::function<void(FramesResult)> done) {
    auto job = std::make_shared<DecodeJob>();
    job->runLoop = &runLoop_;
    job->done = std::move(done);
    job->self = job;
    for (int index : indices)
        if (index >= 0 && index <= maxFrame) job->wanted.insert(index);
    MovieDecodeHandle handle([job] { job->finish(std::unexpected(MovieError::cancelled)); });
    if (job->wanted.empty()) {
        job->finish(std::map<int, LayerImage>{});
        return handle;
    }
    // The capture holds the job while the movie opens; if it was cancelled in the meantime, start
    // returns at once.
    openAsset(file, [job, outputSize](AssetResult opened) { job->start(opened, outputSize); });
    return handle;
}

MovieDecodeHandle MovieService::decodeContiguous(const std::filesystem::path& file, int frameCount,
                                                 MoviePixelSize outputSize, std::function<void(SequenceResult)> done) {
    if (frameCount < 1) {
        if (done) runLoop_.post([done = std::move(done)] { done(std::vector<LayerImage>{}); });
        return {};
    }
    // No movie holds more than the frame limit, so asking for more asks for all it has.
    const int count = std::min(frameCount, kMaxMovieFrameCount);
    std::set<int> indices;
    for (int i = 0; i < count; ++i) indices.insert(indices.end(), i);
    return decodeFrames(file, std::move(indices), count - 1, outputSize,
                        [done = std::move(done)](FramesResult frames) {
                            if (!done) return;
                            if (!frames) return done(std::unexpected(frames.error()));
                            std::vector<LayerImage> images;
                            images.reserve(frames->size());
                            // The map runs in index order, so when frame 2 of 0 to 3 fails, frame
                            // 3 lands at position 2 of the list.
                            for (auto& [index, image] : *frames) images.push_back(std::move(image));
                            done(std::move(images));
                        });
}

}  // namespace nappaw
