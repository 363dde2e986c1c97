#pragma once
// The desk tab's owners in the app: the playground world and the presence store.
#include "den/settings/desk/MacDeskOwners.hpp"

namespace nappaw {

class MacPresenceStore;
class PlaygroundWorld;

class PlaygroundDeskOwners final : public MacDeskOwners {
public:
    // Both outlive this.
    PlaygroundDeskOwners(PlaygroundWorld& world, MacPresenceStore& presence) : world_(world), presence_(presence) {}

    const Published<bool>& isPassThroughModeEnabled() const override;
    void setPassThroughModeEnabled(bool on) override;
    const Published<bool>& isManuallyHidden() const override;
    void setManuallyHidden(bool on) override;
    const Published<bool>& manualOverrideFullscreen() const override;
    void setManualOverrideFullscreen(bool on) override;
    void interruptPlayForSession() override;
    void refreshSkinMotionState() override;
    void refreshExecutionPowerState() override;
    bool isFullscreenOrSharing() const override;
    const Published<MacPetLocation>& location() const override;
    const Published<bool>& autoHideInFullscreen() const override;
    void setAutoHideInFullscreen(bool on) override;
    std::string petName() const override;
    void setPetName(std::string_view name) override;

private:
    PlaygroundWorld& world_;
    MacPresenceStore& presence_;
};

}  // namespace nappaw
