/*
 * Turns pointer events on a pill and its card into an open or closed state, a pill scale and a
 * revision counter to redraw from. Hovering never opens or closes the card at once: it starts a
 * delayed task, which a later event can cancel or replace. Both hover flags are kept so that a
 * delayed close goes through only when the pointer is over neither. A click skips the delays.
 */
#include "menubar/popover/TrayFishTip.hpp"

#include "platform/ReduceMotionSetting.hpp"

namespace nappaw {

TrayFishTipCard trayFishTipCard() {
    // The computer's earning ways and the day's limit, as the fish rules set them.
    return {"怎么攒小鱼干",
            {{"figure.stand", "久坐后起来走走", "+1 · 每天最多 4 次"},
             {"figure.flexibility", "一起拉伸完成一组", "+2 · 每天最多 2 组"},
             {"drop.fill", "喝够今日喝水目标", "+2 · 每天 1 次"}},
            "每天最多 8 颗。迎新、每周肉垫印和节日活动也能拿。"};
}

TrayFishTip::TrayFishTip(RunLoop& loop, const ReduceMotionSetting& reduceMotion)
    : loop_(loop), reduceMotion_(reduceMotion) {}

void TrayFishTip::pillHoverChanged(bool hovering) {
    hoveringPill_ = hovering;
    showTask_.cancel();
    hideTask_.cancel();
    const double now = loop_.uptimeSeconds();
    if (hovering && !reduceMotion_.reduceMotion().value()) {
        scale_.setTarget(kHoverScale, now);
    } else if (hovering) {
        scale_.snap(1);
    } else {
        scale_.setTarget(1, now);
    }
    // A ticker already running is kept and follows the new target. It cancels itself on the first
    // tick at rest but still raises the revision, so the final scale is drawn.
    if (scale_.isMoving(now) && !frameTicker_.active()) {
        frameTicker_ = loop_.scheduleRepeating(kFrameSeconds, [this] {
            if (!scale_.isMoving(loop_.uptimeSeconds())) frameTicker_.cancel();
            changed();
        });
    }
    if (hovering) {
        showTask_ = loop_.schedule(kShowDelaySeconds, [this] {
            showTask_.cancel();
            if (hoveringPill_) setShown(true);
        });
    } else {
        hideTask_ = loop_.schedule(kPillLeftSeconds, [this] {
            hideTask_.cancel();
            closeUnlessHovered();
        });
    }
    changed();
}

void TrayFishTip::cardHoverChanged(bool hovering) {
    hoveringCard_ = hovering;
    if (hovering) {
        // Leaving the pill at 0 s plans a close for 0.22 s; reaching the card at 0.1 s drops it
        // here.
        hideTask_.cancel();
        return;
    }
    if (hoveringPill_) return;
    hideTask_ = loop_.schedule(kCardLeftSeconds, [this] {
        hideTask_.cancel();
        closeUnlessHovered();
    });
}

void TrayFishTip::pillClicked() { setShown(!shown_.value()); }

void TrayFishTip::reset() {
    showTask_.cancel();
    hideTask_.cancel();
    frameTicker_.cancel();
    hoveringPill_ = false;
    hoveringCard_ = false;
    scale_.snap(1);
    setShown(false);
    // Raised even if the tip was already closed, because the snapped scale alone can change the
    // drawing.
    changed();
}

void TrayFishTip::closeUnlessHovered() {
    if (!hoveringPill_ && !hoveringCard_) setShown(false);
}

void TrayFishTip::setShown(bool shown) {
    if (shown_.value() == shown) return;
    shown_.set(shown);
    changed();
}

void TrayFishTip::changed() { revision_.set(revision_.value() + 1); }

}  // namespace nappaw
