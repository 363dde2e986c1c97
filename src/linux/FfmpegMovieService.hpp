#pragma once
// The movie service on Linux: clip movies are opened and decoded with FFmpeg on worker
// threads (one for opening, one per frame reader), and every result comes back to the main
// actor through RunLoop::post. Players are our own frame clock (MovieService::makePlayer).
#include <filesystem>
#include <memory>

#include "platform/MovieService.hpp"

namespace nappaw {

class FfmpegWorker;

class FfmpegMovieService final : public MovieService {
public:
    explicit FfmpegMovieService(RunLoop& runLoop);
    // Opens still queued are dropped (their completions are not called); one in progress
    // is waited for. Assets and readers made earlier keep working.
    ~FfmpegMovieService() override;

    void openAsset(const std::filesystem::path& file, std::function<void(AssetResult)> done) override;

private:
    std::unique_ptr<FfmpegWorker> opener_;
};

}  // namespace nappaw
