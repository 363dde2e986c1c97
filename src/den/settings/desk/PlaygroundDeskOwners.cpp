#include "den/settings/desk/PlaygroundDeskOwners.hpp"

#include "presence/store/MacPresenceStore.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/commands/Commands.hpp"

namespace nappaw {

const Published<bool>& PlaygroundDeskOwners::isPassThroughModeEnabled() const {
    return world_.isPassThroughModeEnabled();
}
void PlaygroundDeskOwners::setPassThroughModeEnabled(bool on) { world_.setPassThroughModeEnabled(on); }
const Published<bool>& PlaygroundDeskOwners::isManuallyHidden() const { return world_.isManuallyHidden(); }
void PlaygroundDeskOwners::setManuallyHidden(bool on) { world_.setManuallyHidden(on); }
const Published<bool>& PlaygroundDeskOwners::manualOverrideFullscreen() const {
    return world_.manualOverrideFullscreen();
}
void PlaygroundDeskOwners::setManualOverrideFullscreen(bool on) { world_.setManualOverrideFullscreen(on); }
void PlaygroundDeskOwners::interruptPlayForSession() { world_.commandsFamily().interruptPlayForSession(); }
// Windows other than the stretch one pass false: the skin itself did not change.
void PlaygroundDeskOwners::refreshSkinMotionState() { world_.refreshSkinMotionState(false); }
void PlaygroundDeskOwners::refreshExecutionPowerState() { world_.refreshExecutionPowerState(); }
bool PlaygroundDeskOwners::isFullscreenOrSharing() const {
    return world_.idleMonitor().isFullscreenOrSharing().value();
}
const Published<MacPetLocation>& PlaygroundDeskOwners::location() const { return presence_.location(); }
const Published<bool>& PlaygroundDeskOwners::autoHideInFullscreen() const { return presence_.autoHideInFullscreen(); }
void PlaygroundDeskOwners::setAutoHideInFullscreen(bool on) { presence_.setAutoHideInFullscreen(on); }
std::string PlaygroundDeskOwners::petName() const { return presence_.petName().value(); }
void PlaygroundDeskOwners::setPetName(std::string_view name) { presence_.setPetName(name); }

}  // namespace nappaw
