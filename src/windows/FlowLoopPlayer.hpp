#pragma once
// The player behind one flow clip on screen: a movie player of the movie service (the same
// FFmpeg backend the clip stage plays on) and its layer, which stays invisible until the
// movie's first frame is really on display. Then it latches "ready", shows the layer and
// tells its owner; a movie that never gets there within its deadline stays invisible, so
// the pet itself stays on screen.
//
// Asking to play what already plays does nothing, so the owner may ask on every frame.
// Every load and stop raises a token; checks and notices of an older load are dropped.
// Ready checks and deadlines run on the run loop's timers (virtual time in tests).
//
// Main actor only. Notices (onReadyChange) never come from inside play() or stop().
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"

namespace nappaw {

class MovieService;
class MoviePlayer;
class MoviePlayerLayer;

class FlowLoopPlayer {
public:
    // How long a new load may take to show its first frame.
    static constexpr double kLoadDeadlineSeconds = 2.5;
    // After the layer reports a frame on display, how long the item may take to report ready.
    static constexpr double kReadyNoticeDeadlineSeconds = 0.6;
    // Spacing of the ready checks until a deadline: one display frame.
    static constexpr double kReadyCheckIntervalSeconds = 0.016;

    FlowLoopPlayer(RunLoop& runLoop, MovieService& movies);
    ~FlowLoopPlayer();
    FlowLoopPlayer(const FlowLoopPlayer&) = delete;
    FlowLoopPlayer& operator=(const FlowLoopPlayer&) = delete;

    // Told true once the movie of the current load is on display, false when a load starts
    // or the player is dismantled. Replaced by the owner on every update.
    std::function<void(bool ready)> onReadyChange;

    // Plays the movie from its start, endlessly when `loops`, else once, resting on its
    // last frame. The same movie and loop flag again: nothing.
    void play(const std::filesystem::path& movie, bool loops);
    // Stops and unloads; the layer goes invisible at once.
    void stop();
    // The owner lets the player go: stop, then (later, on the run loop) onReadyChange(false).
    void dismantle();

    // What is loaded ("<path>#<loops>#all"), and which load was last shown.
    const std::optional<std::string>& currentPlayback() const { return currentPlayback_; }
    const std::optional<std::string>& readyLatchedFor() const { return readyLatchedFor_; }
    bool isReady() const { return currentPlayback_ && readyLatchedFor_ == currentPlayback_; }
    std::uint64_t playbackToken() const { return playbackToken_; }
    // The picture to draw: the player's frame on display at the layer's opacity (0 or 1).
    const std::shared_ptr<MoviePlayerLayer>& layer() const { return layer_; }
    const std::shared_ptr<MoviePlayer>& player() const { return player_; }

    static std::string playbackKey(const std::filesystem::path& movie, bool loops);

private:
    void readyCheck(std::uint64_t token, double deadline);
    void scheduleReadyCheck(std::uint64_t token, double deadline);
    void latch();
    void unload();
    void notifyLater(bool ready);

    RunLoop& runLoop_;
    MovieService& movies_;
    std::shared_ptr<MoviePlayer> player_;
    std::shared_ptr<MoviePlayerLayer> layer_;
    std::optional<std::string> currentPlayback_;
    std::optional<std::string> readyLatchedFor_;
    std::uint64_t playbackToken_ = 0;
    TimerHandle readyCheckTimer_;
    Subscription layerReady_;
    // Posted work and open completions hold this weakly: nothing runs once the player is gone.
    std::shared_ptr<FlowLoopPlayer*> self_;
};

}  // namespace nappaw
