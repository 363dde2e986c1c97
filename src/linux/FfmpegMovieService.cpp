#include "linux/FfmpegMovieService.hpp"

#include <atomic>
#include <utility>
#include <vector>

#include "linux/FfmpegMovieFile.hpp"
#include "linux/FfmpegWorker.hpp"

namespace nappaw {
namespace {

// Decodes one asset's frames on a thread of its own, so a playing clip never waits behind
// another clip's decoding. Frames asked for ahead in one turn of the main actor go to the
// thread as one job and come back in one delivery.
class FfmpegFrameReader final : public MovieFrameReader {
public:
    FfmpegFrameReader(RunLoop& runLoop, std::filesystem::path file, MoviePixelSize outputSize)
        : runLoop_(runLoop), file_(std::move(file)), outputSize_(outputSize), shared_(std::make_shared<Shared>()) {}

    ~FfmpegFrameReader() override {
        shared_->alive = false;  // results already posted are dropped on arrival
        ++shared_->generation;   // a job in progress stops after the frame it is decoding
        worker_.reset();         // waits for that frame
    }

    void request(int frameIndex, Completion done) override {
        sendBatch();  // what was asked before it is answered before it
        std::vector<Wanted> one;
        one.push_back({frameIndex, std::move(done)});
        send(std::move(one));
    }

    void requestAhead(int frameIndex, Completion done) override {
        batch_.push_back({frameIndex, std::move(done)});
        if (batchPosted_) return;
        batchPosted_ = true;
        std::weak_ptr<Shared> weak = shared_;
        runLoop_.post([this, weak] {
            auto shared = weak.lock();
            if (!shared || !shared->alive) return;
            batchPosted_ = false;
            sendBatch();
        });
    }

    void cancelPending() override {
        ++shared_->generation;
        worker_->clear();
        batch_.clear();
    }

private:
    struct Shared {
        bool alive = true;                      // main actor only
        std::atomic<std::uint64_t> generation{0};  // moves on with every cancelPending
    };
    struct Wanted {
        int frameIndex;
        Completion done;
    };
    using Result = std::expected<LayerImage, MovieError>;

    void sendBatch() {
        if (batch_.empty()) return;
        send(std::exchange(batch_, {}));
    }

    // One job on the worker for the frames, in order, and one delivery of their results.
    void send(std::vector<Wanted> frames) {
        const std::uint64_t generation = shared_->generation.load();
        std::weak_ptr<Shared> weak = shared_;
        worker_->post([this, weak, generation, frames = std::move(frames)]() mutable {
            std::vector<Result> results;
            for (const Wanted& wanted : frames) {
                {
                    auto shared = weak.lock();
                    if (!shared || shared->generation.load() != generation) return;
                }
                // Runs on the worker, which the destructor joins before `this` goes.
                results.push_back(decode(wanted.frameIndex));
            }
            runLoop_.post([weak, generation, frames = std::move(frames), results = std::move(results)]() mutable {
                for (std::size_t i = 0; i < frames.size(); ++i) {
                    // A completion may cancel what is pending or drop the reader.
                    auto shared = weak.lock();
                    if (!shared || !shared->alive || shared->generation.load() != generation) return;
                    frames[i].done(std::move(results[i]));
                }
            });
        });
    }

    Result decode(int frameIndex) {
        if (!movie_) {
            auto opened = FfmpegMovieFile::open(file_);
            if (!opened) return std::unexpected(opened.error());
            movie_ = std::move(*opened);
        }
        return movie_->decodeFrame(frameIndex, outputSize_);
    }

    RunLoop& runLoop_;
    const std::filesystem::path file_;
    const MoviePixelSize outputSize_;
    std::shared_ptr<Shared> shared_;
    std::vector<Wanted> batch_;  // asked ahead this turn, not yet sent (main actor only)
    bool batchPosted_ = false;
    std::unique_ptr<FfmpegMovieFile> movie_;  // worker thread only
    std::unique_ptr<FfmpegWorker> worker_ = std::make_unique<FfmpegWorker>();
};

class FfmpegMovieAsset final : public MovieAsset {
public:
    FfmpegMovieAsset(RunLoop& runLoop, std::filesystem::path file, MovieInfo info)
        : runLoop_(runLoop), file_(std::move(file)), info_(info) {}

    const MovieInfo& info() const override { return info_; }

    std::expected<std::unique_ptr<MovieFrameReader>, MovieError> makeReader(MoviePixelSize outputSize) override {
        const auto size = resolveOutputSize(info_, outputSize);
        if (!size) return std::unexpected(size.error());
        return std::make_unique<FfmpegFrameReader>(runLoop_, file_, *size);
    }

private:
    RunLoop& runLoop_;
    std::filesystem::path file_;
    MovieInfo info_;
};

}  // namespace

FfmpegMovieService::FfmpegMovieService(RunLoop& runLoop)
    : MovieService(runLoop), opener_(std::make_unique<FfmpegWorker>()) {}

FfmpegMovieService::~FfmpegMovieService() = default;

void FfmpegMovieService::openAsset(const std::filesystem::path& file, std::function<void(AssetResult)> done) {
    RunLoop* loop = &runLoop();
    opener_->post([loop, file, done = std::move(done)]() mutable {
        auto opened = FfmpegMovieFile::open(file);
        std::expected<MovieInfo, MovieError> info =
            opened ? std::expected<MovieInfo, MovieError>((*opened)->info()) : std::unexpected(opened.error());
        loop->post([loop, file, done = std::move(done), info] {
            if (!done) return;
            if (!info) return done(std::unexpected(info.error()));
            done(std::make_shared<FfmpegMovieAsset>(*loop, file, *info));
        });
    });
}

}  // namespace nappaw
