#pragma once
// Plays haptic cues on the trackpad, one at a time: a cue reads the stored strength anew,
// taps its first step at once and the rest on main-loop timers; a newer accepted cue drops
// the unplayed taps of the previous one. Unforced cues closer than 0.08 s to the last
// accepted one are dropped, not queued. The app makes one and hands it to every caller.
#include <cstddef>
#include <optional>
#include <vector>

#include "base/RunLoop.hpp"
#include "world/MacHapticCue.hpp"

namespace nappaw {

class Defaults;
class ReduceMotionSetting;
class TrackpadHaptics;

class MacHapticPlayer {
public:
    // Spacing of unforced cues: closer ones would blur into one buzz.
    static constexpr double kMinSpacingSeconds = 0.08;

    // defaults: where the strength is stored; none plays at the fresh-install strength.
    MacHapticPlayer(RunLoop& runLoop, const Defaults* defaults, const ReduceMotionSetting& reduceMotion,
                    TrackpadHaptics& output);
    ~MacHapticPlayer();
    MacHapticPlayer(const MacHapticPlayer&) = delete;
    MacHapticPlayer& operator=(const MacHapticPlayer&) = delete;

    // force: skips the spacing rule (direct gestures, the strength preview, window buttons).
    void play(MacHapticCue cue, bool force);
    // Drops the unplayed taps of the current cue.
    void cancelCurrent();

    // False when this machine gives no trackpad feedback: every cue is felt as nothing.
    bool isOutputAvailable() const;
    std::optional<double> lastAcceptedAt() const { return lastAcceptedAt_; }  // uptime
    bool hasPendingTaps() const { return pending_.active(); }

private:
    void perform(MacHapticPattern pattern, MacHapticStrength strength);
    void scheduleNext(std::vector<MacHapticStep> steps, std::size_t index, MacHapticStrength strength);

    RunLoop& runLoop_;
    const Defaults* defaults_;
    const ReduceMotionSetting& reduceMotion_;
    TrackpadHaptics& output_;
    std::optional<double> lastAcceptedAt_;
    TimerHandle pending_;
};

}  // namespace nappaw
