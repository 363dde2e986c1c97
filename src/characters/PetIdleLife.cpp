/*
 * Runs the blink loop as a chain of one-shot timers sharing a single handle: a random wait, the
 * picture steps of one blink, at times a short pause and a second blink, then the next wait.
 * Switching off cancels the pending timer, which breaks the chain.
 */
#include "characters/PetIdleLife.hpp"

#include <utility>

#include "base/RandomSource.hpp"
#include "motion/MacMotionParamsStore.hpp"

namespace nappaw {

PetIdleLife::PetIdleLife(RunLoop& loop, const MacMotionParamsStore& params, RandomSource& random)
    : loop_(loop), params_(params), random_(random) {}

void PetIdleLife::setBlinking(bool on) {
    if (on) {
        if (phase_ == Phase::off) waitForNextBlink();
        return;
    }
    timer_.cancel();
    phase_ = Phase::off;
    inSecondBlink_ = false;
    blinkImage_.set(std::nullopt);
}

void PetIdleLife::waitForNextBlink() {
    // Read afresh each time, so a changed tuning file counts from the next wait.
    double lo = params_.value("idleBlinkMinSeconds");
    double hi = params_.value("idleBlinkMaxSeconds");
    // Bounds in the wrong order are accepted: 6 and 2 become 2 and 6, and a draw of 0.5 then waits
    // 4 seconds.
    if (lo > hi) std::swap(lo, hi);
    const double wait = lo + (hi - lo) * random_.nextUnit();
    phase_ = Phase::waiting;
    timer_ = loop_.scheduleSharingWakeUp(wait, [this] { startBlink(false); }, kBlinkStartShareSeconds);
}

void PetIdleLife::startBlink(bool isSecond) {
    phase_ = Phase::blinking;
    inSecondBlink_ = isSecond;
    showStep(0);
}

void PetIdleLife::showStep(std::size_t index) {
    const BlinkStep& step = blinkSequence[index];
    blinkImage_.set(step.image ? std::optional<std::string>(std::string(*step.image)) : std::nullopt);
    // The last step has a hold of 0 and ends the blink without a timer, about 0.19 seconds after
    // the first picture (0.04 + 0.09 + 0.06).
    if (index + 1 == blinkSequence.size() || step.holdSeconds <= 0) {
        if (index + 1 < blinkSequence.size()) {
            showStep(index + 1);
        } else {
            blinkEnded();
        }
        return;
    }
    timer_ = loop_.schedule(step.holdSeconds, [this, index] { showStep(index + 1); });
}

void PetIdleLife::blinkEnded() {
    // The flag is tested first, so a second blink never leads to a third.
    if (!inSecondBlink_ && random_.nextUnit() < kDoubleBlinkChance) {
        phase_ = Phase::doublePause;
        timer_ = loop_.schedule(kDoubleBlinkPauseSeconds, [this] { startBlink(true); });
        return;
    }
    waitForNextBlink();
}

}  // namespace nappaw
