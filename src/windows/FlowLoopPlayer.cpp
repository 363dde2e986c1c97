/*
 * Loads one movie at a time and reveals its layer only once a frame can be shown. play() hides the
 * layer, opens the movie asynchronously and starts polling; readyCheck() ends in latch() or gives
 * up at the deadline. The playback token ties each completion and check to its load, so it must
 * rise before anything of the old load is torn down.
 */
#include "windows/FlowLoopPlayer.hpp"

#include <utility>

#include "base/Log.hpp"
#include "platform/MovieItem.hpp"
#include "platform/MoviePlayer.hpp"
#include "platform/MoviePlayerLayer.hpp"
#include "platform/MovieService.hpp"

namespace nappaw {

FlowLoopPlayer::FlowLoopPlayer(RunLoop& runLoop, MovieService& movies)
    : runLoop_(runLoop),
      movies_(movies),
      player_(movies.makePlayer()),
      layer_(MoviePlayerLayer::make(player_)),
      self_(std::make_shared<FlowLoopPlayer*>(this)) {
    layer_->setOpacity(0);
    // A frame on display: check at once (off this notice), then until a short deadline.
    layerReady_ = layer_->readyForDisplay().subscribe([this](bool ready) {
        if (!ready) return;
        // The token is taken now, so a play() or stop() before the posted check runs makes that
        // check void.
        const std::uint64_t token = playbackToken_;
        const double deadline = runLoop_.uptimeSeconds() + kReadyNoticeDeadlineSeconds;
        std::weak_ptr<FlowLoopPlayer*> weak = self_;
        runLoop_.post([weak, token, deadline] {
            if (auto self = weak.lock()) (*self)->readyCheck(token, deadline);
        });
    });
}

FlowLoopPlayer::~FlowLoopPlayer() {
    // Dropped first, so work already posted finds nothing to lock. The layer subscription captures
    // this directly and must end before the item is removed.
    self_.reset();
    readyCheckTimer_.cancel();
    layerReady_.reset();
    if (player_) player_->replaceCurrentItem(nullptr);
}

std::string FlowLoopPlayer::playbackKey(const std::filesystem::path& movie, bool loops) {
    return movie.string() + "#" + (loops ? "true" : "false") + "#all";
}

void FlowLoopPlayer::play(const std::filesystem::path& movie, bool loops) {
    std::string key = playbackKey(movie, loops);
    if (currentPlayback_ == key) return;
    currentPlayback_ = std::move(key);
    readyLatchedFor_.reset();
    ++playbackToken_;
    layer_->setOpacity(0);
    notifyLater(false);
    unload();

    const std::uint64_t token = playbackToken_;
    const double deadline = runLoop_.uptimeSeconds() + kLoadDeadlineSeconds;
    std::weak_ptr<FlowLoopPlayer*> weak = self_;
    movies_.openAsset(movie, [weak, token, loops, movie](MovieService::AssetResult asset) {
        auto self = weak.lock();
        // The player may be gone, or another load may have begun, while the file was opening.
        if (!self || (*self)->playbackToken_ != token) return;
        FlowLoopPlayer& player = **self;
        // currentPlayback_ stays set after a failure, so repeating the same request does not
        // reopen the file until stop() or a different request.
        if (!asset) {
            // The ready check gives up at its deadline; the pet stays visible meanwhile.
            logLine("flow clip: cannot open " + movie.filename().string() + ": " + std::string(describe(asset.error())));
            return;
        }
        MovieItemOptions options;
        if (loops) options.loop = MovieLoop{0, 0, (*asset)->info().frameCount};
        auto item = MovieItem::make(std::move(*asset), options);
        if (!item) {
            logLine("flow clip: cannot play " + movie.filename().string() + ": " + std::string(describe(item.error())));
            return;
        }
        player.player_->replaceCurrentItem(std::move(*item));
        player.player_->playImmediately(1);
    });
    // Polling starts before the movie is open, so opening time counts toward the deadline.
    readyCheck(token, deadline);
}

void FlowLoopPlayer::stop() {
    ++playbackToken_;
    layer_->setOpacity(0);
    unload();
    // Clearing the key lets the same movie be played again.
    currentPlayback_.reset();
    readyLatchedFor_.reset();
}

void FlowLoopPlayer::dismantle() {
    // Taken out first, so notices still queued find no callback. The final one owns its copy and
    // runs even if the player is destroyed meanwhile.
    auto notice = std::move(onReadyChange);
    onReadyChange = nullptr;
    stop();
    if (notice) runLoop_.post([notice = std::move(notice)] { notice(false); });
}

void FlowLoopPlayer::unload() {
    readyCheckTimer_.cancel();
    player_->pause();
    player_->replaceCurrentItem(nullptr);
}

void FlowLoopPlayer::readyCheck(std::uint64_t token, double deadline) {
    if (token != playbackToken_ || !currentPlayback_ || readyLatchedFor_ == currentPlayback_) return;
    const auto& item = player_->currentItem();
    const bool itemReady = item && item->status() == MovieItem::Status::readyToPlay;
    const bool layerReady = layer_->readyForDisplay().value();
    if (itemReady && layerReady) {
        latch();
    } else if (runLoop_.uptimeSeconds() < deadline) {
        // Before the deadline both item and layer must be ready; after it, a layer with a frame is
        // enough. With neither, polling ends and the layer stays hidden, though a later frame
        // notice starts a new check with its own 0.6 s.
        scheduleReadyCheck(token, deadline);
    } else if (layerReady) {
        latch();
    }
}

void FlowLoopPlayer::scheduleReadyCheck(std::uint64_t token, double deadline) {
    std::weak_ptr<FlowLoopPlayer*> weak = self_;
    readyCheckTimer_ = runLoop_.schedule(kReadyCheckIntervalSeconds, [weak, token, deadline] {
        if (auto self = weak.lock()) (*self)->readyCheck(token, deadline);
    });
}

void FlowLoopPlayer::latch() {
    if (!currentPlayback_ || readyLatchedFor_ == currentPlayback_) return;
    // State and opacity are settled before the notice, and nothing touches the player after it.
    readyLatchedFor_ = currentPlayback_;
    readyCheckTimer_.cancel();
    layer_->setOpacity(1);
    // A copy: the owner may let this player go from inside its notice.
    if (auto notice = onReadyChange) notice(true);
}

void FlowLoopPlayer::notifyLater(bool ready) {
    std::weak_ptr<FlowLoopPlayer*> weak = self_;
    runLoop_.post([weak, ready] {
        auto self = weak.lock();
        if (!self) return;
        // Read when the work runs, so a callback replaced in the meantime gets the notice.
        if (auto notice = (*self)->onReadyChange) notice(ready);
    });
}

}  // namespace nappaw
