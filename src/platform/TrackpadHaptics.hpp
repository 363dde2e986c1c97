#pragma once
// Taps felt on the trackpad. Two ways reach the hardware: straight to the trackpad's
// actuator, and the desktop's standard feedback, which the system may ignore. A machine
// without either says so through available(); callers then simply feel nothing.
#include "platform/MacHapticPattern.hpp"

namespace nappaw {

class TrackpadHaptics {
public:
    virtual ~TrackpadHaptics() = default;

    // False when this machine offers no trackpad feedback at all.
    virtual bool available() const = 0;
    // One tap straight to every trackpad actuator. True when at least one took it; false
    // for strength off, without an actuator, or when every actuation failed. Main actor.
    virtual bool actuate(MacHapticPattern pattern, MacHapticStrength strength) = 0;
    // One tap through the desktop's standard feedback, now. Main actor.
    virtual void performStandard(MacHapticPattern pattern) = 0;
};

}  // namespace nappaw
