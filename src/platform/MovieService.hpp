#pragma once
// The movie service: opens clip movies, makes players, and decodes chosen frames ahead of
// use (the typing animation's still frames). A backend supplies openAsset; players and
// frame decoding are built on it here, the same for every backend.
//
// Main actor only. Every completion is called exactly once, on the main actor, never
// inside the call that started the work.
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/RunLoop.hpp"
#include "platform/LayerImage.hpp"
#include "platform/MovieAsset.hpp"
#include "platform/MoviePlayer.hpp"

namespace nappaw {

// Cancels the decode it came from: its completion then gets MovieError::cancelled, unless
// it had already completed. Copies share the decode; dropping one cancels nothing.
class MovieDecodeHandle {
public:
    MovieDecodeHandle() = default;
    explicit MovieDecodeHandle(std::function<void()> cancel)
        : cancel_(std::make_shared<std::function<void()>>(std::move(cancel))) {}
    void cancel() const {
        if (cancel_ && *cancel_) std::exchange(*cancel_, nullptr)();
    }

private:
    std::shared_ptr<std::function<void()>> cancel_;
};

class MovieService {
public:
    using AssetResult = std::expected<std::shared_ptr<MovieAsset>, MovieError>;
    using FramesResult = std::expected<std::map<int, LayerImage>, MovieError>;
    using SequenceResult = std::expected<std::vector<LayerImage>, MovieError>;

    explicit MovieService(RunLoop& runLoop) : runLoop_(runLoop) {}
    virtual ~MovieService() = default;
    MovieService(const MovieService&) = delete;
    MovieService& operator=(const MovieService&) = delete;

    // Opens the movie at `file` and reads what it holds, off the main actor.
    virtual void openAsset(const std::filesystem::path& file, std::function<void(AssetResult)> done) = 0;

    // A new player on this service's run loop.
    std::shared_ptr<MoviePlayer> makePlayer();

    // Frames `indices` (counted from 0) of the movie, reading no further than maxFrame
    // (nothing at all when maxFrame < 0), at outputSize ({0, 0}: the movie's own). The map
    // holds each wanted index that decoded; a frame that fails to decode, or lies past the
    // movie's last frame, is simply absent. overLimit when the frames together would
    // exceed kMaxDecodedAheadBytes; the opening errors of openAsset.
    MovieDecodeHandle decodeFrames(const std::filesystem::path& file, std::set<int> indices, int maxFrame,
                                   MoviePixelSize outputSize, std::function<void(FramesResult)> done);

    // Frames 0 to frameCount - 1 in order, skipping any that fail to decode or that the
    // movie does not have, so the list can be shorter than frameCount. An empty list
    // without opening the movie when frameCount < 1; otherwise as decodeFrames.
    MovieDecodeHandle decodeContiguous(const std::filesystem::path& file, int frameCount, MoviePixelSize outputSize,
                                       std::function<void(SequenceResult)> done);

protected:
    RunLoop& runLoop() const { return runLoop_; }

private:
    RunLoop& runLoop_;
};

}  // namespace nappaw
