#include "linux/FfmpegMovieService.hpp"

#include <atomic>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "linux/FfmpegMovieFile.hpp"
#include "linux/FfmpegWorker.hpp"

namespace nappaw {
namespace {

// Frames asked for ahead are wanted some frames from now. Their decoding (under a
// millisecond a frame for the stage's clips) is handed over in a wake-up the main actor has
// anyway from this long after it was sent, most often its next frame's...
constexpr double kAheadHandOverAfterSeconds = 0.004;
// ...waiting up to this much longer for one: past a screen frame, so that the next frame's
// wake-up comes within it. Decoding not done by then is posted the moment it is.
constexpr double kAheadHandOverLateSeconds = 0.02;

// Decodes one asset's frames on a thread of its own, so a playing clip never waits behind
// another clip's decoding. Frames asked for ahead in one turn of the main actor go to the
// thread as one job and come back together, in a wake-up the main actor has anyway.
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
        send(std::move(one), false);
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

    void expediteAhead() override {
        sendBatch();
        bool decoded = false;
        for (Sent& sent : sent_) {
            sent.handOver.cancel();
            std::lock_guard lock(sent.outcome->mutex);
            sent.outcome->postWhenDecoded = true;
            decoded = decoded || sent.outcome->decoded;
        }
        if (decoded) postHandOver(shared_);
    }

    void cancelPending() override {
        ++shared_->generation;
        worker_->clear();
        batch_.clear();
        sent_.clear();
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
    // One job's results, as the worker leaves them for the main actor.
    struct Outcome {
        std::mutex mutex;
        bool decoded = false;
        bool postWhenDecoded = false;  // the main actor is not coming for them by itself
        std::vector<Result> results;
    };
    // A job sent and not yet answered (main actor only), in the order sent.
    struct Sent {
        std::shared_ptr<Outcome> outcome;
        std::vector<Completion> completions;
        TimerHandle handOver;
    };

    void sendBatch() {
        if (batch_.empty()) return;
        send(std::exchange(batch_, {}), true);
    }

    // One job on the worker for the frames, in order. Its results are posted the moment they
    // are decoded, or, asked ahead, taken in a later wake-up.
    void send(std::vector<Wanted> frames, bool ahead) {
        const std::uint64_t generation = shared_->generation.load();
        std::weak_ptr<Shared> weak = shared_;
        auto outcome = std::make_shared<Outcome>();
        outcome->postWhenDecoded = !ahead;
        std::vector<int> indices;
        Sent sent{outcome, {}, {}};
        for (Wanted& wanted : frames) {
            indices.push_back(wanted.frameIndex);
            sent.completions.push_back(std::move(wanted.done));
        }
        if (ahead) {
            sent.handOver = runLoop_.scheduleSharingWakeUp(
                kAheadHandOverAfterSeconds,
                [this, weak, outcome] {
                    if (weak.expired()) return;
                    {
                        std::lock_guard lock(outcome->mutex);
                        if (!outcome->decoded) {
                            outcome->postWhenDecoded = true;
                            return;
                        }
                    }
                    handOver();
                },
                kAheadHandOverLateSeconds);
        }
        sent_.push_back(std::move(sent));
        worker_->post([this, weak, generation, outcome, indices = std::move(indices)] {
            std::vector<Result> results;
            for (const int index : indices) {
                {
                    auto shared = weak.lock();
                    if (!shared || shared->generation.load() != generation) return;
                }
                // Runs on the worker, which the destructor joins before `this` goes.
                results.push_back(decode(index));
            }
            bool post = false;
            {
                std::lock_guard lock(outcome->mutex);
                outcome->results = std::move(results);
                outcome->decoded = true;
                post = outcome->postWhenDecoded;
            }
            if (post) postHandOver(weak);
        });
    }

    // Any thread.
    void postHandOver(std::weak_ptr<Shared> weak) {
        runLoop_.post([this, weak] {
            auto shared = weak.lock();
            if (!shared || !shared->alive) return;
            handOver();
        });
    }

    // Answers the jobs at the front whose frames are decoded, in the order asked for; jobs run
    // in that order, so each one decoded has the ones before it decoded too.
    void handOver() {
        std::weak_ptr<Shared> weak = shared_;
        const std::uint64_t generation = shared_->generation.load();
        while (!sent_.empty()) {
            std::vector<Result> results;
            {
                Outcome& outcome = *sent_.front().outcome;
                std::lock_guard lock(outcome.mutex);
                if (!outcome.decoded) return;
                results = std::move(outcome.results);
            }
            Sent sent = std::move(sent_.front());
            sent_.pop_front();
            sent.handOver.cancel();
            for (std::size_t i = 0; i < sent.completions.size() && i < results.size(); ++i) {
                sent.completions[i](std::move(results[i]));
                // A completion may cancel what is pending or drop the reader.
                auto shared = weak.lock();
                if (!shared || !shared->alive || shared->generation.load() != generation) return;
            }
        }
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
    std::deque<Sent> sent_;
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
