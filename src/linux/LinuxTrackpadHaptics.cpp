/*
 * Declines every tap: actuate returns false and performStandard does nothing.
 */
#include "linux/LinuxTrackpadHaptics.hpp"

namespace nappaw {

bool LinuxTrackpadHaptics::actuate(MacHapticPattern, MacHapticStrength) { return false; }

void LinuxTrackpadHaptics::performStandard(MacHapticPattern) {}

}  // namespace nappaw
