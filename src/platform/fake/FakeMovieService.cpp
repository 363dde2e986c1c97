/*
 * Keeps made-up movies, set failures and open counts in maps keyed by path. openAsset picks its
 * answer from them at the time of the call and posts it, so a movie or failure registered
 * afterwards affects only later opens.
 */
#include "platform/fake/FakeMovieService.hpp"

namespace nappaw {

std::shared_ptr<FakeMovieAsset> FakeMovieService::addMovie(const std::filesystem::path& file, MovieInfo info) {
    auto asset = std::make_shared<FakeMovieAsset>(runLoop(), info);
    movies_[file] = asset;
    // A failure set earlier would otherwise still win over the new movie, since openAsset looks at
    // failures first.
    failures_.erase(file);
    return asset;
}

std::shared_ptr<FakeMovieAsset> FakeMovieService::addMovie(const std::filesystem::path& file, int frameCount, int fps,
                                                           MoviePixelSize size) {
    return addMovie(file, MovieInfo{frameCount, MovieFrameRate{fps, 1}, size});
}

void FakeMovieService::failOpening(const std::filesystem::path& file, MovieError error) { failures_[file] = error; }

void FakeMovieService::openAsset(const std::filesystem::path& file, std::function<void(AssetResult)> done) {
    // Counted before the outcome is known, so failed opens and those without a callback count too.
    ++openCounts_[file];
    AssetResult result = std::unexpected(MovieError::notFound);
    if (auto f = failures_.find(file); f != failures_.end()) {
        result = std::unexpected(f->second);
    } else if (auto m = movies_.find(file); m != movies_.end()) {
        // Each open of a path hands out the same asset that addMovie returned, so the test
        // controls what the player reads.
        result = std::shared_ptr<MovieAsset>(m->second);
    }
    if (done) runLoop().post([done = std::move(done), result = std::move(result)] { done(result); });
}

int FakeMovieService::openCount(const std::filesystem::path& file) const {
    auto it = openCounts_.find(file);
    return it == openCounts_.end() ? 0 : it->second;
}

}  // namespace nappaw
