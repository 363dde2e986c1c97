#include "world/MacHapticPlayer.hpp"

#include <cmath>
#include <utility>

#include "platform/ReduceMotionSetting.hpp"
#include "platform/TrackpadHaptics.hpp"
#include "world/MacHapticPreferences.hpp"

namespace nappaw {

namespace {

// Uptime differences carry rounding noise; a cue exactly the spacing apart still plays.
constexpr double kClockSlackSeconds = 1e-6;

}  // namespace

MacHapticPlayer::MacHapticPlayer(RunLoop& runLoop, const Defaults* defaults, const ReduceMotionSetting& reduceMotion,
                                 TrackpadHaptics& output)
    : runLoop_(runLoop), defaults_(defaults), reduceMotion_(reduceMotion), output_(output) {}

MacHapticPlayer::~MacHapticPlayer() = default;

bool MacHapticPlayer::isOutputAvailable() const { return output_.available(); }

void MacHapticPlayer::play(MacHapticCue cue, bool force) {
    // The strength is read anew for every cue, so a change made anywhere counts at once.
    const MacHapticStrength strength = MacHapticPreferences::loadStrength(defaults_);
    const double now = runLoop_.uptimeSeconds();
    if (strength == MacHapticStrength::off) return;
    if (!force && lastAcceptedAt_ && now - *lastAcceptedAt_ < kMinSpacingSeconds - kClockSlackSeconds) return;
    lastAcceptedAt_ = now;
    std::vector<MacHapticStep> steps =
        MacHapticCues::stepsToPlay(cue, strength, reduceMotion_.reduceMotion().value());
    pending_.cancel();
    if (steps.empty()) return;
    // The first tap goes at once, whatever its delay.
    perform(steps.front().pattern, strength);
    if (steps.size() > 1) scheduleNext(std::move(steps), 1, strength);
}

void MacHapticPlayer::cancelCurrent() { pending_.cancel(); }

void MacHapticPlayer::perform(MacHapticPattern pattern, MacHapticStrength strength) {
    if (!output_.actuate(pattern, strength)) output_.performStandard(pattern);
}

void MacHapticPlayer::scheduleNext(std::vector<MacHapticStep> steps, std::size_t index, MacHapticStrength strength) {
    // Each wait runs from the previous tap, in whole milliseconds (halves away from zero).
    const double gap = steps[index].delaySeconds - steps[index - 1].delaySeconds;
    if (!(gap > 0)) {
        perform(steps[index].pattern, strength);
        if (index + 1 < steps.size()) {
            scheduleNext(std::move(steps), index + 1, strength);
        } else {
            pending_.cancel();
        }
        return;
    }
    const double wait = std::round(gap * 1000) / 1000;
    // The timer belongs to pending_, which goes (and cancels it) before the player does.
    pending_ = runLoop_.schedule(wait, [this, steps = std::move(steps), index, strength]() mutable {
        perform(steps[index].pattern, strength);
        if (index + 1 < steps.size()) {
            scheduleNext(std::move(steps), index + 1, strength);
        } else {
            pending_.cancel();
        }
    });
}

}  // namespace nappaw
