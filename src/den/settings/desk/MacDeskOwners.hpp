#pragma once
// What the desk tab reads and changes of the world and the presence store: the pass-through
// mode, the user's hiding of the pet and its full-screen override, the pet's place and
// name, and the full-screen hiding switch. The section owns none of these; the app hands it
// the world and the store through PlaygroundDeskOwners, tests a fake. Main actor only.
#include <string>
#include <string_view>

#include "base/Published.hpp"
#include "world/PlaygroundPresence.hpp"

namespace nappaw {

class MacDeskOwners {
public:
    virtual ~MacDeskOwners() = default;

    // --- the world ---
    virtual const Published<bool>& isPassThroughModeEnabled() const = 0;
    // Stores the mode as the world does for its hot key.
    virtual void setPassThroughModeEnabled(bool on) = 0;
    virtual const Published<bool>& isManuallyHidden() const = 0;
    virtual void setManuallyHidden(bool on) = 0;
    virtual const Published<bool>& manualOverrideFullscreen() const = 0;
    virtual void setManualOverrideFullscreen(bool on) = 0;
    // Brings the pet out of what it does and hides it (clears the full-screen override).
    virtual void interruptPlayForSession() = 0;
    virtual void refreshSkinMotionState() = 0;
    virtual void refreshExecutionPowerState() = 0;
    // The idle monitor's full-screen-or-screen-share flag.
    virtual bool isFullscreenOrSharing() const = 0;

    // --- the presence store ---
    virtual const Published<MacPetLocation>& location() const = 0;
    virtual const Published<bool>& autoHideInFullscreen() const = 0;
    virtual void setAutoHideInFullscreen(bool on) = 0;
    virtual std::string petName() const = 0;
    // The store normalises and keeps the name; petName() answers what it kept.
    virtual void setPetName(std::string_view name) = 0;
};

}  // namespace nappaw
