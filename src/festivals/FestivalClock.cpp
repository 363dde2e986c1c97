/*
 * Runs a repeating timer only while the playground is shown, Reduce Motion is off and the overlay
 * is visible. Changes to these lead to update, which starts or cancels the timer; each tick steps
 * the overlay, then raises the frame count.
 */
#include "festivals/FestivalClock.hpp"

#include "festivals/MacFestivalOverlayState.hpp"
#include "platform/ReduceMotionSetting.hpp"

namespace nappaw {

FestivalClock::FestivalClock(RunLoop& loop, MacFestivalOverlayState& overlay) : loop_(loop), overlay_(overlay) {
    overlayChanges_ = overlay_.willChange().subscribe([this](std::uint64_t) { update(); });
}

FestivalClock::FestivalClock(RunLoop& loop, MacFestivalOverlayState& overlay,
                             const ReduceMotionSetting& reduceMotion)
    : FestivalClock(loop, overlay) {
    reduceMotionChanges_ = reduceMotion.reduceMotion().observe([this](const bool& reduce) { setReduceMotion(reduce); });
}

void FestivalClock::setCanvas(Size canvasPt) { canvas_ = canvasPt; }

void FestivalClock::setPlaygroundShown(bool shown) {
    shown_ = shown;
    update();
}

void FestivalClock::setReduceMotion(bool reduceMotion) {
    reduceMotion_ = reduceMotion;
    update();
}

void FestivalClock::tickOnce() {
    // Reduce Motion is not checked, so single frames still work while the timer is stopped.
    if (!shown_) return;
    overlay_.tick(loop_.epochMillis(), canvas_.width, canvas_.height);
    // Comes after the tick, so whoever redraws on the count finds the stepped state.
    frames_.set(frames_.value() + 1);
}

void FestivalClock::update() {
    const bool wanted = shown_ && !reduceMotion_ && overlay_.isVisible();
    // Repeated notifications leave a running timer alone.
    if (wanted == timer_.active()) return;
    if (!wanted) {
        timer_.cancel();
        return;
    }
    timer_ = loop_.scheduleSharingRepeatingOnGrid(kFrameSeconds, [this] { tickOnce(); }, kFrameShareSeconds);
}

}  // namespace nappaw
