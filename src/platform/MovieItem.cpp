/*
 * Maps a playback timeline, counted in item frames, onto the frames of a movie, either straight
 * through or as a lead-in followed by an endless loop. The factory checks and clips its input
 * once, and the later frame arithmetic relies on that. A player converts times to item frames,
 * looks up the movie frame for each, and is told around every change of an end time. Reaching the
 * end is reported to a shared list of observers.
 */
#include "platform/MovieItem.hpp"

#include <algorithm>
#include <limits>

namespace nappaw {

std::expected<std::shared_ptr<MovieItem>, MovieError> MovieItem::make(std::shared_ptr<MovieAsset> asset,
                                                                      MovieItemOptions options) {
    if (!asset) return std::unexpected(MovieError::badRequest);
    const MovieInfo& info = asset->info();
    if (info.frameCount <= 0) return std::unexpected(MovieError::noFrames);
    if (!(info.frameRate.perSecond() > 0)) return std::unexpected(MovieError::badFrameRate);
    if (options.minimumFrameCount > info.frameCount) return std::unexpected(MovieError::tooFewFrames);
    const auto size = resolveOutputSize(info, options.outputSize);
    if (!size) return std::unexpected(size.error());

    std::optional<MovieLoop> loop;
    if (options.loop) {
        MovieLoop l = *options.loop;
        l.loopStartFrame = std::max(l.loopStartFrame, 0);
        l.loopEndFrame = std::min(l.loopEndFrame, info.frameCount);  // a short movie ends the range early
        l.leadInStartFrame = std::max(l.leadInStartFrame, 0);
        // Tested after clipping: a range from 50 to 80 in a 40-frame movie becomes 50 to 40 and is
        // refused. An empty range would also make movieFrame() divide by zero.
        if (l.loopEndFrame <= l.loopStartFrame) return std::unexpected(MovieError::badLoopRange);
        loop = l;
    }
    return std::shared_ptr<MovieItem>(new MovieItem(std::move(asset), *size, loop));
}

MovieItem::MovieItem(std::shared_ptr<MovieAsset> asset, MoviePixelSize outputSize, std::optional<MovieLoop> loop)
    : asset_(std::move(asset)), info_(asset_->info()), outputSize_(outputSize), loop_(loop) {}

MovieItem::~MovieItem() = default;

std::optional<int> MovieItem::frameCount() const {
    if (loop_) return std::nullopt;
    return info_.frameCount;
}

MovieTime MovieItem::duration() const {
    if (loop_) return MovieTime::invalid();
    // Frames divided by rate: 90 frames at 30000/1001 give 90090/30000, or 3.003 seconds.
    return MovieTime::make(static_cast<std::int64_t>(info_.frameCount) * info_.frameRate.denominator,
                           info_.frameRate.numerator);
}

int MovieItem::movieFrame(int itemFrame) const {
    const int k = std::max(itemFrame, 0);
    if (!loop_) return std::min(k, info_.frameCount - 1);
    const int hi = loop_->loopEndFrame;
    const int lo = loop_->loopStartFrame;
    // The lead-in runs through the first pass of the loop. With lead-in start 10 and loop 20 to
    // 30, item frames 0 to 19 show 10 to 29, then frame 20 shows 20 and frame 25 shows 25.
    const int leadIn = std::max(hi - loop_->leadInStartFrame, 0);
    if (k < leadIn) return loop_->leadInStartFrame + k;
    return lo + (k - leadIn) % (hi - lo);
}

// The result may be fractional or negative; NaN means no position, so callers test for a finite
// value.
double MovieItem::framesAt(MovieTime time) const {
    if (!time.isValid() || info_.frameRate.denominator <= 0) return std::numeric_limits<double>::quiet_NaN();
    // Both products are whole numbers, so a time on the frame grid divides out exactly.
    const __int128 num = static_cast<__int128>(time.value) * info_.frameRate.numerator;
    const __int128 den = static_cast<__int128>(time.timescale) * info_.frameRate.denominator;
    return static_cast<double>(num) / static_cast<double>(den);
}

void MovieItem::setForwardPlaybackEndTime(MovieTime time) {
    if (!time.isValid()) time = MovieTime::invalid();
    if (time == forwardEnd_) return;
    // Called before the store so that the player can fix its position under the old end, and again
    // afterwards to aim its timer at the new one.
    if (onTimelineChange_) onTimelineChange_(false);
    forwardEnd_ = time;
    if (onTimelineChange_) onTimelineChange_(true);
}

void MovieItem::setReversePlaybackEndTime(MovieTime time) {
    if (!time.isValid()) time = MovieTime::invalid();
    if (time == reverseEnd_) return;
    if (onTimelineChange_) onTimelineChange_(false);
    reverseEnd_ = time;
    if (onTimelineChange_) onTimelineChange_(true);
}

Subscription MovieItem::observePlayedToEnd(std::function<void()> fn) {
    const std::size_t id = ++nextObserverId_;
    observers_->push_back({id, std::make_shared<std::function<void()>>(std::move(fn))});
    std::weak_ptr<std::vector<Observer>> weak = observers_;
    // The weak pointer lets a subscription outlive the item.
    return Subscription([weak, id] {
        if (auto list = weak.lock()) std::erase_if(*list, [id](const Observer& o) { return o.id == id; });
    });
}

void MovieItem::notifyPlayedToEnd() {
    // Observers may drop themselves or others while being told.
    auto list = observers_;
    // The copy keeps each callback alive while it runs, even if it removes itself. Observers added
    // meanwhile wait for the next notification.
    const std::vector<Observer> snapshot = *list;
    for (const auto& o : snapshot) {
        const bool stillThere = std::any_of(list->begin(), list->end(), [&](const Observer& x) { return x.id == o.id; });
        if (stillThere) (*o.fn)();
    }
}

}  // namespace nappaw
