#pragma once
// The pointer and the wand modifier as the world reads them. This first cut holds the
// polling flags the world sets and the last pointer location it is given; the modifier is
// never held until the pointer issue adds the monitors and the hold timing.
#include <cstdint>
#include <functional>

#include "base/Geometry.hpp"
#include "base/Published.hpp"

namespace nappaw {

class WandInputMonitor {
public:
    enum class ModifierKey : std::uint8_t { option, control, shift, command };

    const Published<ModifierKey>& modifierKey() const { return modifierKey_; }
    const Published<bool>& isModifierHeld() const { return isModifierHeld_; }
    // The last sampled pointer, in screen coordinates.
    Point mouseScreenLocation;
    std::function<void()> onMouseOrFlagsChanged;
    bool isStarted = false;
    bool isSuspended = false;
    bool forcePollMouse = false;
    bool trackCursorGaze = false;

    void start() { started_ = true; }
    void stop() {
        started_ = false;
        isModifierHeld_.set(false);
    }
    bool isRunning() const { return started_; }
    // Counts polls so the world's settles can be checked; samples nothing yet.
    void poll(bool force) {
        if (started_ && !isSuspended) ++polls;
        lastPollForced = force;
    }
    void setPollingState(bool suspended, bool forcePoll, bool trackGaze) {
        isSuspended = suspended;
        forcePollMouse = forcePoll;
        trackCursorGaze = trackGaze;
    }
    void setModifierHeld(bool held) { isModifierHeld_.set(held); }

    int polls = 0;
    bool lastPollForced = false;

private:
    Published<ModifierKey> modifierKey_{ModifierKey::option};
    Published<bool> isModifierHeld_{false};
    bool started_ = false;
};

}  // namespace nappaw
