#include "festivals/view/MacFestivalLayers.hpp"

#include <QPainter>

#include "festivals/FestivalClock.hpp"
#include "festivals/MacFestivalOverlayState.hpp"
#include "platform/ReduceMotionSetting.hpp"

namespace nappaw {

MacFestivalScene::MacFestivalScene(MacFestivalLayerServices services, std::function<void()> redraw)
    : services_(std::move(services)), redraw_(std::move(redraw)) {
    const auto again = [this] {
        if (redraw_) redraw_();
    };
    overlayChanges_ = services_.overlay.willChange().subscribe([this, again](std::uint64_t) {
        frameWhilePaused();
        again();
    });
    frames_ = services_.clock.frames().subscribe([again](std::uint64_t) { again(); });
    reduceMotionChanges_ = services_.reduceMotion.reduceMotion().subscribe([again](bool) { again(); });
}

bool MacFestivalScene::reduceMotion() const { return services_.reduceMotion.reduceMotion().value(); }

void MacFestivalScene::setCanvas(QSizeF canvas) {
    canvas_ = canvas;
    services_.clock.setCanvas(Size{canvas.width(), canvas.height()});
}

void MacFestivalScene::setShown(bool shown) {
    shown_ = shown;
    services_.clock.setPlaygroundShown(shown);
    if (shown) frameWhilePaused();
}

void MacFestivalScene::frameWhilePaused() {
    if (inPausedFrame_ || !shown_ || !reduceMotion()) return;
    if (!services_.overlay.isVisible()) return;
    inPausedFrame_ = true;
    services_.clock.tickOnce();
    inPausedFrame_ = false;
}

void MacFestivalScene::paintBehind(QPainter& painter) const {
    paintFestivalBackground(painter, services_.overlay, canvas_, reduceMotion(), services_.pictures);
}

void MacFestivalScene::paintInFront(QPainter& painter) const {
    paintFestivalForeground(painter, services_.overlay, reduceMotion());
}

}  // namespace nappaw
