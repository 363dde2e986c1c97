#pragma once
// The stretch window's view of the desktop playground: the world's own operations, and the
// world's idle monitor for full screen and screen sharing. Main actor only; the world must
// outlive the adapter.
#include "stretch/view/MacStretchWindows.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/commands/Commands.hpp"
#include "world/stretch/StretchCall.hpp"

namespace nappaw {

class WorldStretchAdapter final : public MacStretchWorld {
public:
    explicit WorldStretchAdapter(PlaygroundWorld& world) : world_(world) {}

    // The shared pet as this computer's presence sees it: away at a friend's.
    bool isPetVisitingFriend() const override {
        return world_.presence().localView().is<LocalPetView::VisitingFriend>();
    }
    void callPetOver(bool announce) override { world_.stretchCallFamily().callPetOver(announce); }
    void summonForStretch() override { world_.commandsFamily().summonForStretch(); }
    void clearArrivalSettled() override { world_.stretchCallFamily().onArrivalSettled = nullptr; }

    bool isPlaygroundHidden() const override { return world_.isPlaygroundHidden(); }
    bool isManuallyHidden() const override { return world_.isManuallyHidden().value(); }
    void setManuallyHidden(bool hidden) override { world_.setManuallyHidden(hidden); }
    void setManualOverrideFullscreen(bool on) override { world_.setManualOverrideFullscreen(on); }
    bool isFullscreenOrSharing() const override { return world_.idleMonitor().isFullscreenOrSharing().value(); }
    void interruptPlayForSession() override { world_.commandsFamily().interruptPlayForSession(); }
    void refreshSkinMotionState(bool force) override { world_.refreshSkinMotionState(force); }
    void refreshExecutionPowerState() override { world_.refreshExecutionPowerState(); }

private:
    PlaygroundWorld& world_;
};

}  // namespace nappaw
