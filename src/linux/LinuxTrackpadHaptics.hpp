#pragma once
// Trackpad taps on Linux: the desktop gives applications neither a trackpad actuator nor a
// standard haptic feedback, so this backend reports itself unavailable and taps nothing.
#include "platform/TrackpadHaptics.hpp"

namespace nappaw {

class LinuxTrackpadHaptics final : public TrackpadHaptics {
public:
    bool available() const override { return false; }
    bool actuate(MacHapticPattern pattern, MacHapticStrength strength) override;
    void performStandard(MacHapticPattern pattern) override;
};

}  // namespace nappaw
