#include "platform/MovieFramePlayer.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace nappaw {
namespace {

// Positions within this many frames of a frame boundary count as on it, so that a timer
// firing a rounding error early or late still shows the frame it was set for.
constexpr double kEpsilonFrames = 1e-6;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

}  // namespace

MovieFramePlayer::MovieFramePlayer(RunLoop& runLoop) : runLoop_(runLoop) {
    anchorUptime_ = runLoop_.uptimeSeconds();
}

MovieFramePlayer::~MovieFramePlayer() {
    tick_.cancel();
    for (auto& o : observers_) o.timer.cancel();
    reader_.reset();
    if (item_) item_->onTimelineChange_ = nullptr;
    if (pendingSeek_) finishSeek(false);
}

// ---- the clock ----

bool MovieFramePlayer::clockRuns() const {
    return item_ && item_->status() != MovieItem::Status::failed && rate_ != 0 && !pendingSeek_ && hasFrame_;
}

double MovieFramePlayer::spanEnd() const {
    if (!item_) return 0;
    const auto count = item_->frameCount();
    return count ? static_cast<double>(*count) : kInfinity;
}

double MovieFramePlayer::upperLimit() const {
    double end = spanEnd();
    const MovieTime forwardEnd = item_->forwardPlaybackEndTime();
    if (forwardEnd.isValid()) {
        const double f = item_->framesAt(forwardEnd);
        if (std::isfinite(f)) end = std::min(end, std::max(f, 0.0));
    }
    return end;
}

double MovieFramePlayer::lowerLimit() const {
    double start = 0;
    const MovieTime reverseEnd = item_->reversePlaybackEndTime();
    if (reverseEnd.isValid()) {
        const double f = item_->framesAt(reverseEnd);
        if (std::isfinite(f)) start = std::min(std::max(f, 0.0), spanEnd());
    }
    return start;
}

double MovieFramePlayer::positionNow() const {
    if (!clockRuns()) return anchorFrames_;
    const double elapsed = runLoop_.uptimeSeconds() - anchorUptime_;
    const double p = anchorFrames_ + static_cast<double>(rate_) * framesPerSecond_ * elapsed;
    // Stop at the end in the direction of play; a clock started beyond it stays put.
    if (rate_ > 0) return std::min(p, std::max(upperLimit(), anchorFrames_));
    return std::max(p, std::min(lowerLimit(), anchorFrames_));
}

int MovieFramePlayer::displayItemFrame(double position) const {
    double k = std::floor(position + kEpsilonFrames);
    // Frame k covers [k, k + 1). Playing backward, the clock leaves frame k the moment it
    // drops below k; a tick lands exactly on k, so show the frame it is entering.
    if (clockRuns() && rate_ < 0 && position > lowerLimit() + kEpsilonFrames) {
        const double whole = std::round(position);
        if (std::fabs(position - whole) < kEpsilonFrames) k = whole - 1;
    }
    // The forward end is exclusive: at it, the frame before it stays on display. (A clock
    // left beyond an end time set behind it shows where it stands.)
    const double upper = upperLimit();
    if (std::isfinite(upper) && std::fabs(position - upper) <= kEpsilonFrames) k = std::ceil(upper - kEpsilonFrames) - 1;
    const auto count = item_->frameCount();
    const double last = count ? static_cast<double>(*count - 1) : static_cast<double>(INT_MAX / 2);
    return static_cast<int>(std::clamp(k, 0.0, last));
}

void MovieFramePlayer::reanchor() {
    anchorFrames_ = positionNow();
    anchorUptime_ = runLoop_.uptimeSeconds();
}

void MovieFramePlayer::scheduleTick() {
    tick_.cancel();
    if (!clockRuns()) return;
    const double p = positionNow();
    const double speed = static_cast<double>(rate_) * framesPerSecond_;  // frames per second, signed
    double next;
    if (speed > 0) {
        next = std::min(std::floor(p + kEpsilonFrames) + 1, std::max(upperLimit(), p));
    } else {
        const double whole = std::floor(p + kEpsilonFrames);
        next = (p - whole > kEpsilonFrames) ? whole : whole - 1;
        next = std::max(next, std::min(lowerLimit(), p));
    }
    // At an end already: the tick fires at once and ends the item on the next turn.
    const double delay = std::max(0.0, (next - p) / speed);
    // The pet shows a new frame at its next paint, which its frame tick or motion clock
    // brings: a boundary within the item may wait up to a screen frame for another timer of
    // the loop and share its wake-up (a view that paints on each frame shows it that much
    // later, and only when such a timer is due). The end is kept on time: the next clip
    // starts from it.
    const bool atEnd = speed > 0 ? next >= upperLimit() - kEpsilonFrames : next <= lowerLimit() + kEpsilonFrames;
    if (atEnd) {
        tick_ = runLoop_.schedule(delay, [this] { onTick(); });
    } else {
        tick_ = runLoop_.scheduleSharingWakeUp(delay, [this] { onTick(); }, kFrameShareSeconds);
    }
}

void MovieFramePlayer::onTick() {
    if (!clockRuns()) return;
    const double p = positionNow();
    const bool ended = rate_ > 0 ? p >= upperLimit() - kEpsilonFrames : p <= lowerLimit() + kEpsilonFrames;
    if (ended) {
        reachEnd();
        return;
    }
    updateDisplay();
    scheduleTick();
}

void MovieFramePlayer::reachEnd() {
    const bool forward = rate_ > 0;
    double p = positionNow();
    // Land exactly on the end time, not a rounding error beside it.
    const double limit = forward ? upperLimit() : lowerLimit();
    if (std::fabs(p - limit) <= kEpsilonFrames) p = limit;
    rate_ = 0;
    anchorFrames_ = p;
    anchorUptime_ = runLoop_.uptimeSeconds();
    tick_.cancel();
    updateObserverTimers();
    updateDisplay();
    std::weak_ptr<MovieItem> item = item_;
    runLoop_.post([item] {
        if (auto alive = item.lock()) alive->notifyPlayedToEnd();
    });
}

// ---- frames ----

void MovieFramePlayer::updateDisplay() {
    if (!item_ || !reader_ || item_->status() == MovieItem::Status::failed) return;
    const int itemFrame = displayItemFrame(positionNow());
    const int movieFrame = item_->movieFrame(itemFrame);
    if (failedFrames_.contains(movieFrame)) {
        failItem();
        return;
    }

    // The frames worth holding: the one wanted now and a few ahead in the direction of play.
    std::vector<int> window{movieFrame};
    const int step = rate_ < 0 ? -1 : 1;
    const auto count = item_->frameCount();
    for (int i = 1; i <= kLookAheadFrames; ++i) {
        const long long k = static_cast<long long>(itemFrame) + static_cast<long long>(step) * i;
        if (k < 0 || (count && k >= *count) || k > INT_MAX / 2) break;
        window.push_back(item_->movieFrame(static_cast<int>(k)));
    }
    std::erase_if(frames_, [&](const auto& entry) {
        return std::find(window.begin(), window.end(), entry.first) == window.end() && !keepsLoopFrame(entry.first);
    });

    if (auto it = frames_.find(movieFrame); it != frames_.end()) {
        const LayerImage image = it->second;
        show(itemFrame, movieFrame, image);
    } else {
        request(movieFrame, true);
    }
    if (!item_ || item_->status() == MovieItem::Status::failed) return;
    // The frames ahead are asked for a batch at a time, when few are left.
    int ahead = 0;
    for (std::size_t i = 1; i < window.size(); ++i)
        if (frames_.contains(window[i]) || requested_.contains(window[i])) ++ahead;
    if (ahead > kLookAheadFrames - kAheadBatch) return;
    for (std::size_t i = 1; i < window.size(); ++i)
        if (!frames_.contains(window[i]) && !failedFrames_.contains(window[i])) request(window[i], false);
}

bool MovieFramePlayer::keepsLoopFrame(int movieFrame) const {
    if (!keepsLoop_) return false;
    const auto& loop = item_->loop();
    return loop && movieFrame >= loop->loopStartFrame && movieFrame < loop->loopEndFrame;
}

void MovieFramePlayer::request(int movieFrame, bool urgent) {
    if (requested_.contains(movieFrame)) {
        // Asked for ahead and wanted now: it comes the moment it is decoded.
        if (urgent) reader_->expediteAhead();
        return;
    }
    if (urgent) {
        // The frame on display is late: whatever was queued before it is of no use now.
        reader_->cancelPending();
        requested_.clear();
    }
    requested_.insert(movieFrame);
    // The reader drops its completions when it goes, and it goes before this player does.
    auto decoded = [this, movieFrame](std::expected<LayerImage, MovieError> result) {
        onFrameDecoded(movieFrame, std::move(result));
    };
    if (urgent) {
        reader_->request(movieFrame, std::move(decoded));
    } else {
        reader_->requestAhead(movieFrame, std::move(decoded));
    }
}

void MovieFramePlayer::onFrameDecoded(int movieFrame, std::expected<LayerImage, MovieError> result) {
    requested_.erase(movieFrame);
    if (!item_) return;
    if (!result || result->empty()) {
        failedFrames_.insert(movieFrame);
    } else {
        frames_[movieFrame] = *result;
    }
    // Shows the frame when it is the one wanted, prunes it when the clock has moved past.
    updateDisplay();
}

void MovieFramePlayer::show(int itemFrame, int movieFrame, const LayerImage& image) {
    const bool firstFrame = !hasFrame_;
    hasFrame_ = true;
    if (item_->status() == MovieItem::Status::unknown) item_->setStatus(MovieItem::Status::readyToPlay);
    if (pendingSeek_ && itemFrame == displayItemFrame(anchorFrames_)) {
        finishSeek(true);
        anchorUptime_ = runLoop_.uptimeSeconds();  // the clock starts from the sought frame now
        scheduleTick();
        updateObserverTimers();
    } else if (firstFrame && !pendingSeek_) {
        anchorUptime_ = runLoop_.uptimeSeconds();
        scheduleTick();
        updateObserverTimers();
    }
    displayed_.set({itemFrame, movieFrame, image});
}

void MovieFramePlayer::failItem() {
    item_->setStatus(MovieItem::Status::failed);
    rate_ = 0;
    tick_.cancel();
    if (reader_) reader_->cancelPending();
    requested_.clear();
    if (pendingSeek_) finishSeek(false);
    updateObserverTimers();
}

void MovieFramePlayer::finishSeek(bool finished) {
    auto done = std::move(*pendingSeek_);
    pendingSeek_.reset();
    if (done) runLoop_.post([done = std::move(done), finished] { done(finished); });
}

// ---- operations ----

void MovieFramePlayer::replaceCurrentItem(std::shared_ptr<MovieItem> item) {
    if (item == item_) return;
    if (pendingSeek_) finishSeek(false);
    tick_.cancel();
    reader_.reset();
    frames_.clear();
    requested_.clear();
    failedFrames_.clear();
    if (item_) item_->onTimelineChange_ = nullptr;
    item_ = std::move(item);
    anchorFrames_ = 0;
    anchorUptime_ = runLoop_.uptimeSeconds();
    hasFrame_ = false;
    keepsLoop_ = false;
    displayed_.set({});
    if (item_) {
        framesPerSecond_ = item_->info().frameRate.perSecond();
        // Each pass of a loop shows the same frames: a small range is decoded once.
        if (const auto& loop = item_->loop()) {
            const MoviePixelSize size = item_->outputSize().isNative() ? item_->info().size : item_->outputSize();
            const auto frameBytes = static_cast<std::size_t>(std::max(size.width, 0)) *
                                    static_cast<std::size_t>(std::max(size.height, 0)) * 4;
            const auto frames = static_cast<std::size_t>(std::max(loop->loopEndFrame - loop->loopStartFrame, 0));
            keepsLoop_ = frameBytes > 0 && frames > 0 && frames <= kLoopCacheBytes / frameBytes;
        }
        item_->onTimelineChange_ = [this](bool changed) { onTimelineChange(changed); };
        auto reader = item_->asset() ? item_->asset()->makeReader(item_->outputSize())
                                     : std::expected<std::unique_ptr<MovieFrameReader>, MovieError>(
                                           std::unexpected(MovieError::badRequest));
        if (reader && *reader) {
            reader_ = std::move(*reader);
            updateDisplay();
        } else {
            failItem();
        }
    }
    updateObserverTimers();
}

void MovieFramePlayer::seek(MovieTime time, std::function<void(bool finished)> done) {
    if (pendingSeek_) finishSeek(false);
    const double target = item_ ? item_->framesAt(time) : std::nan("");
    if (!item_ || !reader_ || item_->status() == MovieItem::Status::failed || !std::isfinite(target)) {
        if (done) runLoop_.post([done = std::move(done)] { done(false); });
        return;
    }
    tick_.cancel();
    anchorFrames_ = std::clamp(target, 0.0, spanEnd());
    anchorUptime_ = runLoop_.uptimeSeconds();
    pendingSeek_ = std::move(done);
    if (!*pendingSeek_) *pendingSeek_ = [](bool) {};
    updateObserverTimers();
    updateDisplay();
}

void MovieFramePlayer::setRate(float rate) {
    if (!std::isfinite(rate)) rate = 0;
    if (item_) reanchor();
    rate_ = rate;
    anchorUptime_ = runLoop_.uptimeSeconds();
    scheduleTick();
    updateObserverTimers();
    updateDisplay();
}

void MovieFramePlayer::onTimelineChange(bool changed) {
    // A new end time acts at once: measure the clock under the old end times, then aim the
    // next tick under the new ones (an end already passed ends playback where it is).
    if (!changed) {
        if (clockRuns()) reanchor();
        return;
    }
    scheduleTick();
    updateDisplay();
}

MovieTime MovieFramePlayer::currentTime() const {
    if (!item_ || !(framesPerSecond_ > 0)) return MovieTime::invalid();
    const MovieFrameRate fr = item_->info().frameRate;
    // Whole frames come out exact: frame n at num/den fps is n·den·sub / (num·sub) seconds.
    std::int64_t sub = 1000;
    if (static_cast<std::int64_t>(fr.numerator) * sub > INT32_MAX) sub = 1;
    const double value = std::round(positionNow() * fr.denominator * static_cast<double>(sub));
    if (!(std::fabs(value) < 9.0e18)) return MovieTime::invalid();
    return MovieTime::make(static_cast<std::int64_t>(value), static_cast<std::int32_t>(fr.numerator * sub));
}

MoviePlayer::TimeControl MovieFramePlayer::timeControlStatus() const {
    if (!item_ || item_->status() == MovieItem::Status::failed || rate_ == 0) return TimeControl::paused;
    if (pendingSeek_ || !hasFrame_) return TimeControl::waiting;
    return TimeControl::playing;
}

// ---- periodic observers ----

Subscription MovieFramePlayer::addPeriodicTimeObserver(double intervalSeconds, std::function<void(MovieTime)> fn) {
    // A zero or negative interval would fire without end; 1 ms is finer than any use.
    const double interval = std::isfinite(intervalSeconds) && intervalSeconds > 0.001 ? intervalSeconds : 0.001;
    const std::size_t id = ++nextObserverId_;
    observers_.push_back({id, interval, std::make_shared<std::function<void(MovieTime)>>(std::move(fn)), {}});
    updateObserverTimers();
    std::weak_ptr<int> life = life_;
    return Subscription([this, life, id] {
        if (life.expired()) return;
        std::erase_if(observers_, [id](const TimeObserver& o) { return o.id == id; });
    });
}

void MovieFramePlayer::updateObserverTimers() {
    const bool run = clockRuns();
    for (auto& o : observers_) {
        if (!run) {
            o.timer.cancel();
        } else if (!o.timer.active()) {
            const std::size_t id = o.id;
            // Each report keeps the rate and may wait up to a frame for the wake-up of another
            // timer: the item's own frame boundaries, or the motion clock's.
            o.timer = runLoop_.scheduleSharingRepeating(
                o.intervalSeconds,
                [this, id] {
                    auto it = std::find_if(observers_.begin(), observers_.end(),
                                           [id](const TimeObserver& x) { return x.id == id; });
                    if (it == observers_.end()) return;
                    const auto fn = it->fn;  // the observer may remove itself
                    (*fn)(currentTime());
                },
                kFrameShareSeconds);
        }
    }
}

}  // namespace nappaw
