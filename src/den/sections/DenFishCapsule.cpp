/*
 * Runs the fish capsule's state on timers from the run loop. Pointer and press events start the
 * wiggle, retarget the springs and open the card or schedule its closing. Three timers work side
 * by side: one steps the keyframes, one delays the close, and one counts frames while a spring
 * moves. State changes are announced by raising revision_, spring movement by raising frame_.
 */
#include "den/sections/DenFishCapsule.hpp"

#include "base/Text.hpp"
#include "platform/ReduceMotionSetting.hpp"

namespace nappaw {

DenFishCapsule::DenFishCapsule(Services services) : services_(std::move(services)) {}

DenFishCapsule::~DenFishCapsule() = default;

std::string DenFishCapsule::balanceText(const DenFishWallet& wallet) {
    const std::string today = std::to_string(wallet.todayAwarded);
    const std::string cap = std::to_string(wallet.todayCap);
    // A paused wallet uses a format with two numbers instead of three, so the arguments must match
    // the chosen text.
    if (wallet.isPaused)
        return fillFormat(localized("小鱼干暂停使用 · 今日 %lld/%lld", "主窗口小鱼干余额：暂停状态"), {today, cap});
    const std::string balance = std::to_string(wallet.displayBalance);
    return fillFormat(localized("%lld · 今日 %lld/%lld", "主窗口小鱼干余额胶囊紧凑文案"), {balance, today, cap});
}

bool DenFishCapsule::reducesMotion() const {
    return services_.reduceMotion && services_.reduceMotion->reduceMotion().value();
}

bool DenFishCapsule::isAnimating(double uptime) const {
    return degrees_.isMoving(uptime) || scale_.isMoving(uptime) || capsuleScale_.isMoving(uptime);
}

void DenFishCapsule::nudge() {
    // The cue comes before the motion check, so it is still given when motion is reduced.
    if (services_.playBallFlick) services_.playBallFlick();
    if (reducesMotion()) return;
    // A nudge during a wiggle starts over from the first keyframe instead of running two sequences
    // at once.
    wiggleTask_.cancel();
    wiggleStep(0);
}

// Applies one keyframe and schedules the next. With the waits in kWiggle the five steps fall at 0,
// 0.070, 0.150, 0.230 and 0.305 seconds.
void DenFishCapsule::wiggleStep(std::size_t index) {
    if (index >= kWiggle.size()) {
        wiggleTask_.cancel();
        return;
    }
    const Keyframe& key = kWiggle[index];
    const double now = services_.loop.uptimeSeconds();
    wiggleDegrees_ = key.degrees;
    wiggleScale_ = key.scale;
    degrees_.setTarget(key.degrees, now);
    scale_.setTarget(key.scale, now);
    ensureTicker();
    changed();
    if (index + 1 == kWiggle.size()) {
        // isWiggling() turns false here, at the last keyframe, though the springs may still be
        // settling towards rest.
        wiggleTask_.cancel();
        return;
    }
    wiggleTask_ = services_.loop.schedule(key.waitSeconds, [this, index] { wiggleStep(index + 1); });
}

void DenFishCapsule::press() {
    nudge();
    // If hovering has already opened the card, a press closes it.
    setShowsCard(!showsCard_);
}

void DenFishCapsule::capsuleHover(bool inside) {
    isHovering_ = inside;
    const double now = services_.loop.uptimeSeconds();
    if (reducesMotion()) {
        capsuleScale_.snap(1);
    } else {
        capsuleScale_.setTarget(inside ? kHoverScale : 1.0, now);
        ensureTicker();
    }
    // Entering drops a pending close; leaving starts the delay afresh below.
    hideTask_.cancel();
    if (inside) {
        nudge();
        setShowsCard(true);
    } else {
        scheduleClose(kCapsuleLeaveCloseSeconds);
    }
    // Announces the hover change itself, since setShowsCard() stays silent when the card is
    // already in the wanted state.
    changed();
}

void DenFishCapsule::cardHover(bool inside) {
    if (inside) {
        hideTask_.cancel();
        return;
    }
    // The pointer has moved from the card back onto the capsule, so the card stays open.
    if (isHovering_) return;
    scheduleClose(kCardLeaveCloseSeconds);
}

void DenFishCapsule::dismissCard() {
    hideTask_.cancel();
    setShowsCard(false);
}

void DenFishCapsule::scheduleClose(double delaySeconds) {
    hideTask_ = services_.loop.schedule(delaySeconds, [this] {
        hideTask_.cancel();
        // Looked at again when the timer fires, because the pointer may have returned in the
        // meantime.
        if (isHovering_) return;
        setShowsCard(false);
    });
}

void DenFishCapsule::disappear() {
    wiggleTask_.cancel();
    hideTask_.cancel();
    ticker_.cancel();
    wiggleDegrees_ = 0;
    wiggleScale_ = 1;
    degrees_.snap(0);
    scale_.snap(1);
    capsuleScale_.snap(1);
    isHovering_ = false;
    // Written directly rather than through setShowsCard(), so the whole reset is announced once,
    // by changed() below.
    showsCard_ = false;
    changed();
}

void DenFishCapsule::setShowsCard(bool shows) {
    if (showsCard_ == shows) return;
    showsCard_ = shows;
    changed();
}

void DenFishCapsule::changed() { revision_.set(revision_.value() + 1); }

void DenFishCapsule::ensureTicker() {
    if (ticker_.active()) return;
    ticker_ = services_.loop.scheduleRepeating(kFrameSeconds, [this] {
        // Raised before the check, so the frame on which the springs come to rest is still
        // published and the final position gets drawn.
        frame_.set(frame_.value() + 1);
        if (!isAnimating(services_.loop.uptimeSeconds())) ticker_.cancel();
    });
}

}  // namespace nappaw
