#pragma once
// A movie service over made-up movies registered by path. Opening answers through the run
// loop: the registered asset, the failure set for that path, or notFound. Players and frame
// decoding are the real ones of MovieService, so a test drives them in virtual time.
#include <filesystem>
#include <map>
#include <memory>

#include "platform/MovieService.hpp"
#include "platform/fake/FakeMovieAsset.hpp"

namespace nappaw {

class FakeMovieService final : public MovieService {
public:
    explicit FakeMovieService(RunLoop& runLoop) : MovieService(runLoop) {}

    // Registers a movie (replacing any earlier one at that path) and returns it for control.
    std::shared_ptr<FakeMovieAsset> addMovie(const std::filesystem::path& file, MovieInfo info);
    // A movie of frameCount frames at fps frames per second and the given pixel size.
    std::shared_ptr<FakeMovieAsset> addMovie(const std::filesystem::path& file, int frameCount, int fps,
                                             MoviePixelSize size = {4, 4});
    // Opening this path fails with `error` from now on.
    void failOpening(const std::filesystem::path& file, MovieError error);

    void openAsset(const std::filesystem::path& file, std::function<void(AssetResult)> done) override;
    // How often openAsset was called for the path.
    int openCount(const std::filesystem::path& file) const;

private:
    std::map<std::filesystem::path, std::shared_ptr<FakeMovieAsset>> movies_;
    std::map<std::filesystem::path, MovieError> failures_;
    std::map<std::filesystem::path, int> openCounts_;
};

}  // namespace nappaw
