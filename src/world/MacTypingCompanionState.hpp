#pragma once
// What the world's reminders read of the typing companion. The companion itself comes with the
// typing issue; until then it stays off and nothing holds a reminder back.
#include <cstdint>
#include <limits>

namespace nappaw {

enum class MacTypingPhase : std::uint8_t { off, approach, settle, keys, mouse, rest, switching, leaving, cooldown };

struct MacTypingCompanionState {
    MacTypingPhase phase = MacTypingPhase::off;
    // The companion's own state is a session (or switching between its props): reminders wait.
    bool inSession = false;
    // The user forced the session.
    bool forced = false;
    // Since when a reminder waits (uptime seconds); NaN when none does.
    double reminderSince = std::numeric_limits<double>::quiet_NaN();
};

}  // namespace nappaw
