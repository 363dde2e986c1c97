/*
 * Links the shared overlay, the festival clock and the Reduce Motion setting to the host's repaint
 * callback. A clock frame repaints only the areas where moving things were and are, while an
 * overlay or Reduce Motion change repaints the whole canvas. Both paths refresh moving_, which the
 * next frame needs to clear old positions.
 */
#include "festivals/view/MacFestivalLayers.hpp"

#include <QPainter>
#include <QtMath>

#include "festivals/FestivalClock.hpp"
#include "festivals/MacFestivalOverlayState.hpp"
#include "platform/ReduceMotionSetting.hpp"

namespace nappaw {

MacFestivalScene::MacFestivalScene(MacFestivalLayerServices services, std::function<void(const QRegion&)> redraw)
    : services_(std::move(services)), redraw_(std::move(redraw)) {
    overlayChanges_ = services_.overlay.willChange().subscribe([this](std::uint64_t) {
        // Runs before redrawAll so that moving_ is measured after the paused tick, not before it.
        frameWhilePaused();
        redrawAll();
    });
    frames_ = services_.clock.frames().subscribe([this](std::uint64_t) { redrawMoved(); });
    reduceMotionChanges_ = services_.reduceMotion.reduceMotion().subscribe([this](bool) { redrawAll(); });
}

void MacFestivalScene::redrawAll() {
    moving_ = festivalMovingRects(services_.overlay, reduceMotion());
    if (redraw_) redraw_(QRegion(0, 0, qCeil(canvas_.width()), qCeil(canvas_.height())));
}

void MacFestivalScene::redrawMoved() {
    // Where the snow was (now to be cleared) and where it is now; nothing else of the decor
    // changes with a frame.
    std::vector<QRect> now = festivalMovingRects(services_.overlay, reduceMotion());
    const QRegion region = festivalRepaintRegion(moving_, now);
    moving_ = std::move(now);
    if (!region.isEmpty() && redraw_) redraw_(region);
}

bool MacFestivalScene::reduceMotion() const { return services_.reduceMotion.reduceMotion().value(); }

void MacFestivalScene::setCanvas(QSizeF canvas) {
    canvas_ = canvas;
    services_.clock.setCanvas(Size{canvas.width(), canvas.height()});
}

void MacFestivalScene::setShown(bool shown) {
    // Must be set before frameWhilePaused, which returns at once while shown_ is false.
    shown_ = shown;
    services_.clock.setPlaygroundShown(shown);
    if (shown) frameWhilePaused();
}

void MacFestivalScene::frameWhilePaused() {
    // A tick that changes the overlay can come back here through the constructor's subscription.
    // The flag stops that recursion, while the nested call still goes on to redrawAll.
    if (inPausedFrame_ || !shown_ || !reduceMotion()) return;
    if (!services_.overlay.isVisible()) return;
    inPausedFrame_ = true;
    services_.clock.tickOnce();
    inPausedFrame_ = false;
}

void MacFestivalScene::paintBehind(QPainter& painter) const {
    paintFestivalBackground(painter, services_.overlay, canvas_, reduceMotion(), services_.pictures, sprites_);
}

void MacFestivalScene::paintInFront(QPainter& painter) const {
    paintFestivalForeground(painter, services_.overlay, reduceMotion(), sprites_);
}

}  // namespace nappaw
