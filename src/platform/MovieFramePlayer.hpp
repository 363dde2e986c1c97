#pragma once
// Our movie player: a clock in item frames driven by run-loop timers (one per frame
// boundary while playing, none while paused), over frames that the item's asset decodes
// just in time. Only the frame on display and a few ahead of it are held, so a playing
// clip costs a handful of frames whatever its length. A looping item whose repeated range
// is small keeps that range's frames once decoded, so a loop is decoded once, not on
// every pass.
//
// Timing follows the run loop's uptime, so under a manual run loop the player moves in
// virtual time exactly. The clock starts when a frame of the item is on display (and after
// a seek, when the sought frame is); if decoding falls behind while playing, the clock
// keeps time and the picture catches up.
#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "base/RunLoop.hpp"
#include "platform/MoviePlayer.hpp"

namespace nappaw {

class MovieFramePlayer final : public MoviePlayer {
public:
    // Frames decoded ahead of the one on display, in the direction of play, at most: enough
    // to hide a decode's latency at the fastest rate the stage uses (2.5), few enough that a
    // playing clip holds almost nothing.
    static constexpr int kLookAheadFrames = 5;
    // The look-ahead is topped up this many frames at a time, once fewer than
    // kLookAheadFrames - kAheadBatch + 1 of them are held or asked for: frames asked for in
    // one turn cost the decoding thread one wake-up and the main actor one delivery.
    static constexpr int kAheadBatch = 3;
    // A looping item keeps its repeated range decoded when the range's frames take at most
    // this many bytes; a larger range streams like a plain item.
    static constexpr std::size_t kLoopCacheBytes = 8 * 1024 * 1024;
    // How late a frame boundary within the item may be met, to share the wake-up of another
    // timer of the run loop: a frame of a 60 Hz screen.
    static constexpr double kFrameShareSeconds = 1.0 / 60;

    explicit MovieFramePlayer(RunLoop& runLoop);
    ~MovieFramePlayer() override;
    MovieFramePlayer(const MovieFramePlayer&) = delete;
    MovieFramePlayer& operator=(const MovieFramePlayer&) = delete;

    void replaceCurrentItem(std::shared_ptr<MovieItem> item) override;
    const std::shared_ptr<MovieItem>& currentItem() const override { return item_; }
    void seek(MovieTime time, std::function<void(bool finished)> done) override;
    void playImmediately(float rate) override { setRate(rate); }
    void setRate(float rate) override;
    void pause() override { setRate(0); }
    float rate() const override { return rate_; }
    MovieTime currentTime() const override;
    TimeControl timeControlStatus() const override;
    Subscription addPeriodicTimeObserver(double intervalSeconds, std::function<void(MovieTime)> fn) override;
    const Published<MovieDisplayFrame>& displayedFrame() const override { return displayed_; }

    // Decoded frames held right now (on display and ahead), for tests and measurements.
    std::size_t heldFrameCount() const { return frames_.size(); }

private:
    struct TimeObserver {
        std::size_t id;
        double intervalSeconds;
        std::shared_ptr<std::function<void(MovieTime)>> fn;
        TimerHandle timer;
    };

    bool clockRuns() const;
    double positionNow() const;  // item frames
    double upperLimit() const;
    double lowerLimit() const;
    double spanEnd() const;
    int displayItemFrame(double position) const;
    void reanchor();
    void scheduleTick();
    void onTick();
    void reachEnd();
    void updateDisplay();
    bool keepsLoopFrame(int movieFrame) const;
    void request(int movieFrame, bool urgent);
    void onFrameDecoded(int movieFrame, std::expected<LayerImage, MovieError> result);
    void show(int itemFrame, int movieFrame, const LayerImage& image);
    void failItem();
    void finishSeek(bool finished);
    void updateObserverTimers();
    void onTimelineChange(bool changed);

    RunLoop& runLoop_;
    std::shared_ptr<MovieItem> item_;
    std::unique_ptr<MovieFrameReader> reader_;
    double framesPerSecond_ = 0;
    float rate_ = 0;
    double anchorFrames_ = 0;  // item position (frames) at anchorUptime_
    double anchorUptime_ = 0;
    bool hasFrame_ = false;    // a frame of the current item has been shown
    bool keepsLoop_ = false;   // the item's repeated range stays decoded (small enough)
    std::optional<std::function<void(bool)>> pendingSeek_;
    std::map<int, LayerImage> frames_;  // movie frame -> decoded picture (display and look-ahead)
    std::set<int> requested_;           // movie frames asked of the reader, not yet answered
    std::set<int> failedFrames_;        // movie frames that could not be decoded
    Published<MovieDisplayFrame> displayed_;
    TimerHandle tick_;
    std::vector<TimeObserver> observers_;
    std::size_t nextObserverId_ = 0;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);  // posted work checks the player still exists
};

}  // namespace nappaw
