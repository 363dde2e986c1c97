#pragma once
// A movie player: a frame-accurate clock over one item's frames. It has no sound, pauses
// when it reaches an end of its item, never waits to build up a buffer (rate changes act
// at once) and keeps no display awake.
//
// Main actor only. Completions and observers run on the main actor, never inside the call
// that caused them.
#include <functional>
#include <memory>

#include "base/Published.hpp"
#include "platform/LayerImage.hpp"
#include "platform/MovieItem.hpp"
#include "platform/MovieTime.hpp"

namespace nappaw {

// The frame a player has on display. `image` is empty until the current item's first
// frame is decoded (and again after the item is replaced).
struct MovieDisplayFrame {
    int itemFrame = -1;
    int movieFrame = -1;
    LayerImage image;
    friend bool operator==(const MovieDisplayFrame&, const MovieDisplayFrame&) = default;
};

class MoviePlayer {
public:
    enum class TimeControl {
        paused,   // rate 0, an end reached, no item, or a failed item
        waiting,  // a rate is set but the clock waits for a seek or the first frame
        playing,  // the clock runs
    };

    virtual ~MoviePlayer() = default;

    // Puts the item in (nullptr: none), at time 0. The rate is kept. A pending seek
    // completes with false. An item plays in one player at a time.
    virtual void replaceCurrentItem(std::shared_ptr<MovieItem> item) = 0;
    virtual const std::shared_ptr<MovieItem>& currentItem() const = 0;

    // Exact seek: the clock moves to `time` (limited to the item's span) and holds there
    // until the frame at that time is on display, then done(true). done(false) when another
    // seek or a new item supersedes it, the time is invalid, there is no item, or the
    // frame cannot be decoded.
    virtual void seek(MovieTime time, std::function<void(bool finished)> done) = 0;

    // Sets the rate and starts at once (there is no buffering to wait for).
    virtual void playImmediately(float rate) = 0;
    // Negative plays backward, 0 pauses.
    virtual void setRate(float rate) = 0;
    virtual void pause() = 0;
    virtual float rate() const = 0;

    // Item time now; the invalid time without an item.
    virtual MovieTime currentTime() const = 0;
    virtual TimeControl timeControlStatus() const = 0;

    // fn(current time) every intervalSeconds of playback while the clock runs. Dropping the
    // subscription removes the observer.
    [[nodiscard]] virtual Subscription addPeriodicTimeObserver(double intervalSeconds,
                                                               std::function<void(MovieTime)> fn) = 0;

    // What is on display; player layers draw it.
    virtual const Published<MovieDisplayFrame>& displayedFrame() const = 0;
};

}  // namespace nappaw
