/*
 * Loads a movie, plays it whole or in part, and paints the player's current frame scaled to the
 * widget. apply() splits into two questions: a new file name replaces the player and opens the
 * asset, and a new token starts playback, at once or when the open finishes. The end comes from a
 * timer, from the movie's own end, or from a fixed delay when there is no movie, and all three
 * meet in fireDone(), which lets each token through once. Asynchronous callbacks hold a weak
 * handle to the view, and the load generation or the token tells them whether they are still
 * wanted.
 */
#include <algorithm>
#include <utility>

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include "base/Log.hpp"
#include "onboarding/view/OnboardingViewKit.hpp"
#include "platform/LayerImage.hpp"
#include "platform/MovieItem.hpp"
#include "platform/MoviePlayer.hpp"
#include "platform/MovieService.hpp"

namespace nappaw {

namespace {

// Segment times are seeked on this timescale.
constexpr std::int32_t kSeekTimescale = 600;

// The frame's pixels as a Qt image, sharing them.
QImage imageOf(const LayerImage& picture) {
    if (picture.empty()) return {};
    // QImage does not own a buffer passed to it. The heap copy keeps the bytes valid until the
    // last QImage using them is gone, when Qt runs the cleanup function.
    auto* kept = new LayerImage(picture);
    return QImage(kept->bytes().data(), kept->width(), kept->height(), static_cast<qsizetype>(kept->bytesPerRow()),
                  QImage::Format_ARGB32_Premultiplied, [](void* p) { delete static_cast<LayerImage*>(p); }, kept);
}

}  // namespace

OnboardingVideoLayerView::OnboardingVideoLayerView(RunLoop& runLoop, MovieService* movies, OnboardingClipLookup clipFile,
                                                   QWidget* parent)
    : QWidget(parent),
      runLoop_(runLoop),
      movies_(movies),
      clipFile_(std::move(clipFile)),
      self_(std::make_shared<OnboardingVideoLayerView*>(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
}

OnboardingVideoLayerView::OnboardingVideoLayerView(const OnboardingViewContext& context, QWidget* parent)
    : OnboardingVideoLayerView(context.runLoop, context.movies, context.clipFile, parent) {}

OnboardingVideoLayerView::~OnboardingVideoLayerView() {
    // First, so that any callback arriving during or after the teardown fails to lock its weak
    // handle and leaves the view alone.
    self_.reset();
    teardownPlayer();
}

void OnboardingVideoLayerView::apply(const OnboardingClipValue& value) {
    // Stored ahead of the token checks: a call with an old token restarts nothing, yet its
    // callback is the one used at the end, and a segment still waiting for its seek starts at its
    // rate.
    latestOnSegmentDone_ = value.onSegmentDone;
    value_ = value;

    std::string key = value.resourceName + "." + value.fileExtension;
    if (key != currentKey_) {
        teardownPlayer();
        currentKey_ = std::move(key);
        // The "mp4" clips are opaque scenes that fill their frame; the others carry
        // transparency and are shown whole.
        fillsFrame_ = value.fileExtension == "mp4";
        // Taken with the file, not with each token: itemEnded() uses the values that came when
        // this file was first applied.
        loopAtEnd_ = value.loop;
        rateAtEnd_ = value.playbackRate;
        std::optional<std::filesystem::path> file;
        if (clipFile_ && movies_) file = clipFile_(value.resourceName, value.fileExtension);
        if (file) {
            player_ = movies_->makePlayer();
            load_ = Load::opening;
            std::weak_ptr<OnboardingVideoLayerView*> weak = self_;
            frameObserver_ = player_->displayedFrame().subscribe([weak](const MovieDisplayFrame&) {
                if (auto self = weak.lock()) (*self)->update();
            });
            // The teardown raised the number too, so a first file opens as 2 and the next as 4. If
            // the first result arrives late, it finds 4 instead of 2 and is dropped.
            const std::uint64_t generation = ++loadGeneration_;
            movies_->openAsset(*file, [weak, generation, name = file->filename().string()](MovieService::AssetResult asset) {
                auto self = weak.lock();
                if (!self) return;
                OnboardingVideoLayerView& view = **self;
                if (view.loadGeneration_ != generation || !view.player_) return;
                std::expected<std::shared_ptr<MovieItem>, MovieError> item = std::unexpected(MovieError::notFound);
                if (asset) {
                    item = MovieItem::make(std::move(*asset));
                } else {
                    item = std::unexpected(asset.error());
                }
                if (!item) {
                    // An unreadable movie counts as a missing one.
                    logLine("onboarding clip: cannot play " + name + ": " + std::string(describe(item.error())));
                    view.frameObserver_.reset();
                    // Released on a later turn. The move also leaves player_ null, so later tokens
                    // take the path for a missing file.
                    view.runLoop_.post([gone = std::move(view.player_)] {});
                    view.load_ = Load::failed;
                    if (std::exchange(view.tokenWaitsForLoad_, false)) view.scheduleMissingDone(view.lastToken_);
                    return;
                }
                // Watched before the item goes into the player, so its end cannot be missed.
                view.endObserver_ = (*item)->observePlayedToEnd([weak] {
                    if (auto self = weak.lock()) (*self)->itemEnded();
                });
                view.player_->replaceCurrentItem(std::move(*item));
                view.load_ = Load::loaded;
                view.loaded_ = true;
                if (std::exchange(view.tokenWaitsForLoad_, false)) view.startToken();
            });
        } else {
            load_ = Load::failed;
        }
        update();
    }

    if (player_) {
        if (value.playToken == lastToken_) return;
        lastToken_ = value.playToken;
        // The old segment's timer must not stop the new one.
        stopTimer_.cancel();
        if (load_ == Load::loaded) {
            startToken();
        } else {
            // Started as soon as the movie is in the player.
            tokenWaitsForLoad_ = true;
        }
        return;
    }
    if (value.playToken == lastToken_) return;
    lastToken_ = value.playToken;
    scheduleMissingDone(lastToken_);
}

void OnboardingVideoLayerView::startToken() {
    if (!player_) return;
    const int token = lastToken_;
    const float rate = value_.playbackRate;
    std::weak_ptr<OnboardingVideoLayerView*> weak = self_;
    // A whole clip needs no timer: its end is reported through itemEnded().
    if (!value_.segmentStart || !value_.segmentEnd) {
        player_->seek(MovieTime::zero(), [](bool) {});
        player_->playImmediately(rate);
        return;
    }
    const double start = *value_.segmentStart;
    const double end = *value_.segmentEnd;
    if (end > start) {
        // The time is the length divided by the rate: 1.0 to 2.0 s at 1.25 gives 0.8 s, and 0.1 s
        // at 1 is raised to 0.14 s. The floor on the rate also rules out a division by zero.
        const double seconds =
            std::max((end - start) / std::max(static_cast<double>(rate), kMinimumRateForLength), kMinimumSegmentSeconds);
        // Whether or not the seek finished, the segment starts (a later token cancels it).
        player_->seek(MovieTime::fromSeconds(start, kSeekTimescale), [weak, token, seconds](bool) {
            if (auto self = weak.lock()) (*self)->startSegment(token, seconds);
        });
        return;
    }
    // A segment without length: hold its start frame, no callback.
    player_->pause();
    player_->seek(MovieTime::fromSeconds(start, kSeekTimescale), [](bool) {});
}

void OnboardingVideoLayerView::startSegment(int token, double seconds) {
    // The seek may finish after a newer token was applied, whose own seek starts the right
    // segment.
    if (!player_ || token != lastToken_) return;
    stopTimer_.cancel();
    player_->playImmediately(value_.playbackRate);
    std::weak_ptr<OnboardingVideoLayerView*> weak = self_;
    // The stop is timed by the run loop from the moment playback is asked for, not by the movie's
    // position.
    stopTimer_ = runLoop_.schedule(seconds, [weak, token] {
        if (auto self = weak.lock()) (*self)->fireDone(token);
    });
}

// Lets the caller go on without a movie. The wait also means the callback does not run inside
// apply().
void OnboardingVideoLayerView::scheduleMissingDone(int token) {
    stopTimer_.cancel();
    std::weak_ptr<OnboardingVideoLayerView*> weak = self_;
    stopTimer_ = runLoop_.schedule(kMissingFileDoneSeconds, [weak, token] {
        if (auto self = weak.lock()) (*self)->fireDone(token);
    });
}

// Also reached when a segment's movie ends before its timer does; fireDone() then cancels the
// timer.
void OnboardingVideoLayerView::itemEnded() {
    if (!player_) return;
    if (loopAtEnd_) {
        player_->seek(MovieTime::zero(), [](bool) {});
        player_->playImmediately(rateAtEnd_);
        return;
    }
    fireDone(lastToken_);
}

void OnboardingVideoLayerView::fireDone(int token) {
    // Stale tokens and second reports end here. Both fields start at -1, so a token of -1 would
    // neither play nor call back.
    if (token != lastToken_ || token == firedDoneToken_) return;
    firedDoneToken_ = token;
    stopTimer_.cancel();
    if (player_) player_->pause();
    // The callback may end the act and with it this view: a copy, and nothing after it.
    if (auto done = latestOnSegmentDone_) done();
}

void OnboardingVideoLayerView::teardownPlayer() {
    stopTimer_.cancel();
    // The observers go before the player is paused and emptied, so neither step can call back into
    // the view.
    endObserver_.reset();
    frameObserver_.reset();
    tokenWaitsForLoad_ = false;
    ++loadGeneration_;
    load_ = Load::none;
    loaded_ = false;
    if (player_) {
        player_->pause();
        player_->replaceCurrentItem(nullptr);
        // Let go after this turn: this may run inside one of the player's own notices.
        runLoop_.post([gone = std::move(player_)] {});
        player_.reset();
    }
}

void OnboardingVideoLayerView::paintEvent(QPaintEvent*) {
    if (!player_) return;
    const LayerImage& frame = player_->displayedFrame().value().image;
    if (frame.empty() || width() <= 0 || height() <= 0) return;
    const QImage image = imageOf(frame);
    const double iw = image.width();
    const double ih = image.height();
    const double sx = width() / iw;
    const double sy = height() / ih;
    // For a 400 by 300 frame in a 200 by 200 widget the scales are 0.5 and 0.667. Fitting takes
    // 0.5 and draws 200 by 150 with 25 free above and below; filling takes 0.667 and draws about
    // 267 by 200, cut off at the sides.
    const double s = fillsFrame_ ? std::max(sx, sy) : std::min(sx, sy);
    const QRectF target((width() - iw * s) / 2, (height() - ih * s) / 2, iw * s, ih * s);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(rect());
    painter.drawImage(target, image);
}

}  // namespace nappaw
