/*
 * Turns pointer events and a repeating timer into tilt values, each published with the curve it
 * moves by. Both sources go through nudge(), which sets a tilt and schedules its own return to 0.
 * The stage and the reduce-motion flag together decide whether the repeating timer runs at all.
 */
#include "festivals/lily/LilyTileMotion.hpp"

#include <algorithm>

#include "festivals/lily/LilyFigures.hpp"

namespace nappaw {

// `idleIdentity_` starts as the opposite of sways(), so the call in the body sees a change and
// does not return early. It can use sways() because `stage_` and `reduceMotion_` are declared, and
// so initialised, before it.
LilyTileMotion::LilyTileMotion(RunLoop& runLoop, LilyEasterEggStage stage, bool reduceMotion)
    : runLoop_(runLoop), stage_(stage), reduceMotion_(reduceMotion), idleIdentity_(!sways()) {
    restartIdleLoop();
}

void LilyTileMotion::setStage(LilyEasterEggStage stage) {
    stage_ = stage;
    restartIdleLoop();
}

void LilyTileMotion::setReduceMotion(bool reduceMotion) {
    reduceMotion_ = reduceMotion;
    restartIdleLoop();
}

void LilyTileMotion::setTilt(double degrees, const LilyAnimation& animation) {
    // Stored first, so an observer told of the new tilt reads the curve belonging to it.
    lastAnimation_ = animation;
    tilt_.set(degrees);
}

void LilyTileMotion::nudge(double degrees) {
    setTilt(degrees, LilyAnimation::spring(0.22, 0.58));
    // Each nudge springs back on its own; the ones already due are forgotten.
    const double now = runLoop_.uptimeSeconds();
    std::erase_if(springBacks_, [now](const SpringBack& s) { return s.deadline < now; });
    springBacks_.push_back({now + kSpringBackDelaySeconds, runLoop_.schedule(kSpringBackDelaySeconds, [this] {
                                setTilt(0, LilyAnimation::spring(0.42, 0.65));
                            })});
}

void LilyTileMotion::hoverChanged(bool hovered) {
    hovered_ = hovered;
    if (!hovered || !sways()) return;
    nudge(kLilyTileHoverNudgeDegrees);
}

// The idle loop restarts only when whether the vase may sway changes.
void LilyTileMotion::restartIdleLoop() {
    const bool identity = sways();
    if (identity == idleIdentity_) return;
    idleIdentity_ = identity;
    idleTimer_.cancel();
    if (!identity) {
        setTilt(0, LilyAnimation::immediate());
        return;
    }
    idleTimer_ = runLoop_.scheduleRepeating(kIdleIntervalSeconds, [this] {
        if (reduceMotion_) {
            idleTimer_.cancel();
            return;
        }
        if (!hovered_) nudge(kLilyTileIdleNudgeDegrees);
    });
}

}  // namespace nappaw
