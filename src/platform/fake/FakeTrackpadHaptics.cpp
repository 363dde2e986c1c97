/*
 * Appends direct and standard taps to one list, so their order can be compared. actuate counts
 * calls it refuses as well, while performStandard leaves no trace when unavailable.
 */
#include "platform/fake/FakeTrackpadHaptics.hpp"

#include "base/RunLoop.hpp"

namespace nappaw {

bool FakeTrackpadHaptics::actuate(MacHapticPattern pattern, MacHapticStrength strength) {
    ++actuateCalls;
    if (!isAvailable || !actuatorTakesTaps || strength == MacHapticStrength::off) return false;
    taps.push_back({Path::actuator, pattern, strength, stamp()});
    return true;
}

void FakeTrackpadHaptics::performStandard(MacHapticPattern pattern) {
    if (!isAvailable) return;
    taps.push_back({Path::standard, pattern, MacHapticStrength::off, stamp()});
}

double FakeTrackpadHaptics::stamp() const { return loop_ ? loop_->uptimeSeconds() : 0; }

}  // namespace nappaw
