#pragma once
// What a movie player plays: one movie, at one output size, with optional end times and,
// for a looping clip, a lead-in followed by endless passes of its loop range.
//
// Timeline. Item time runs in the movie's own frame rate; item frame k starts at k / fps.
// - A plain item is the movie: item frame k is movie frame k, the item ends after the
//   last frame (duration = frameCount / fps).
// - A looping item with lead-in start s and loop range [lo, hi) shows movie frames
//   s, s+1, ..., hi-1 (the lead-in, none when s >= hi), then lo, ..., hi-1 again and
//   again without end. Its duration is the invalid time.
//
// End times (item time; the invalid time clears them): playing forward stops at the
// forward end time, showing the frame before it (the end is exclusive); playing backward
// stops at the reverse end time, showing the frame that starts there. Either way the
// player pauses and the item reports that it played to its end.
//
// Main actor only.
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/Published.hpp"
#include "platform/MovieAsset.hpp"
#include "platform/MovieTime.hpp"

namespace nappaw {

struct MovieLoop {
    int leadInStartFrame = 0;  // where the item starts; no lead-in when at or past the range's end
    int loopStartFrame = 0;    // first frame of the repeated range
    int loopEndFrame = 0;      // exclusive end of the range; limited to the movie's frames
    friend constexpr bool operator==(const MovieLoop&, const MovieLoop&) = default;
};

struct MovieItemOptions {
    MoviePixelSize outputSize;  // decode at this size ({0, 0}: the movie's own)
    std::optional<MovieLoop> loop;
    // The caller's own idea of the clip's length: a movie with fewer frames is refused
    // (tooFewFrames) rather than played short.
    int minimumFrameCount = 0;
};

class MovieFramePlayer;

class MovieItem {
public:
    enum class Status {
        unknown,      // not decoded yet (not in a player, or its first frame is on the way)
        readyToPlay,  // a frame was decoded and shown
        failed,       // a frame could not be decoded; the player stopped
    };

    // badLoopRange when the loop range holds no frame of the movie; tooFewFrames under
    // minimumFrameCount; badRequest for an output size the movie refuses.
    static std::expected<std::shared_ptr<MovieItem>, MovieError> make(std::shared_ptr<MovieAsset> asset,
                                                                      MovieItemOptions options = {});

    MovieItem(const MovieItem&) = delete;
    MovieItem& operator=(const MovieItem&) = delete;
    ~MovieItem();

    const std::shared_ptr<MovieAsset>& asset() const { return asset_; }
    const MovieInfo& info() const { return info_; }
    MoviePixelSize outputSize() const { return outputSize_; }
    const std::optional<MovieLoop>& loop() const { return loop_; }

    // Item frames: the plain movie's count, nullopt for a looping item (endless).
    std::optional<int> frameCount() const;
    // frameCount / fps; the invalid time for a looping item.
    MovieTime duration() const;
    // The movie frame shown at item frame k (k below 0 counts as 0; a plain item's k
    // beyond its end as its last frame).
    int movieFrame(int itemFrame) const;
    // Item time to item frames (fractional), exactly for times on the frame grid.
    double framesAt(MovieTime time) const;

    MovieTime forwardPlaybackEndTime() const { return forwardEnd_; }
    void setForwardPlaybackEndTime(MovieTime time);
    MovieTime reversePlaybackEndTime() const { return reverseEnd_; }
    void setReversePlaybackEndTime(MovieTime time);

    Status status() const { return status_; }
    // Every frame stands alone, so any item plays backward at any speed.
    bool canPlayReverse() const { return true; }
    bool canPlayFastReverse() const { return true; }

    // Called on the main actor each time playback reaches an end time or the item's end
    // while playing; never inside a call into the player.
    [[nodiscard]] Subscription observePlayedToEnd(std::function<void()> fn);

private:
    friend class MovieFramePlayer;
    struct Observer {
        std::size_t id;
        std::shared_ptr<std::function<void()>> fn;
    };
    MovieItem(std::shared_ptr<MovieAsset> asset, MoviePixelSize outputSize, std::optional<MovieLoop> loop);

    void setStatus(Status status) { status_ = status; }
    void notifyPlayedToEnd();

    std::shared_ptr<MovieAsset> asset_;
    MovieInfo info_;
    MoviePixelSize outputSize_;
    std::optional<MovieLoop> loop_;  // normalised: 0 <= lo < hi <= frameCount, s >= 0
    MovieTime forwardEnd_;
    MovieTime reverseEnd_;
    Status status_ = Status::unknown;
    std::shared_ptr<std::vector<Observer>> observers_ = std::make_shared<std::vector<Observer>>();
    std::size_t nextObserverId_ = 0;
    // Set by the player holding the item, so that a changed end time takes effect at once:
    // called with false just before the change (to measure the clock under the old end
    // times) and with true just after it.
    std::function<void(bool changed)> onTimelineChange_;
};

}  // namespace nappaw
