#pragma once
// A layer that shows a movie player's current frame, stretched to its bounds. Several
// player layers may show one player (the stage and its mirror view).
// Main actor only.
#include <memory>

#include "base/Published.hpp"
#include "platform/Layer.hpp"
#include "platform/MoviePlayer.hpp"

namespace nappaw {

class MoviePlayerLayer final : public Layer {
public:
    explicit MoviePlayerLayer(std::shared_ptr<MoviePlayer> player);
    static std::shared_ptr<MoviePlayerLayer> make(std::shared_ptr<MoviePlayer> player) {
        return std::make_shared<MoviePlayerLayer>(std::move(player));
    }

    const std::shared_ptr<MoviePlayer>& player() const { return player_; }
    // The player's frame on display (an empty image before the first frame).
    LayerImage contents() const override;
    // True once a frame of the player's current item is on display; false again when the
    // item is replaced. Observers are told of each change.
    const Published<bool>& readyForDisplay() const { return ready_; }

private:
    std::shared_ptr<MoviePlayer> player_;
    Published<bool> ready_{false};
    Subscription frameSubscription_;
};

}  // namespace nappaw
