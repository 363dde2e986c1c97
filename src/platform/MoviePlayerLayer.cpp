#include "platform/MoviePlayerLayer.hpp"

namespace nappaw {

MoviePlayerLayer::MoviePlayerLayer(std::shared_ptr<MoviePlayer> player) : player_(std::move(player)) {
    if (!player_) return;
    ready_.set(!player_->displayedFrame()->image.empty());
    // The layer lives no longer than its subscription, so `this` is safe in the callback.
    frameSubscription_ = player_->displayedFrame().subscribe([this](const MovieDisplayFrame& frame) {
        ready_.set(!frame.image.empty());
        notifyChanged();
    });
}

LayerImage MoviePlayerLayer::contents() const {
    return player_ ? player_->displayedFrame()->image : LayerImage{};
}

}  // namespace nappaw
