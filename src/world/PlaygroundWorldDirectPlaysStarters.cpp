// The idle behaviour picker's desktop-play starters: each asks its play family, and a play
// that is not registered starts nothing. Interface stepping and the desktop-icon play count
// only when switched on and permitted.
#include "desktopplay/MacDirectCapabilities.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/webplay/WebPlay.hpp"

namespace nappaw {

namespace {
using F = DirectPlayFamilyKind;
}  // namespace

bool PlaygroundWorld::isUiSteppingActive() const {
    return directCapabilities_ && directCapabilities_->isUiSteppingActive();
}

bool PlaygroundWorld::isDesktopIconPlayActive() const {
    return directCapabilities_ && directCapabilities_->isDesktopIconPlayActive();
}

bool PlaygroundWorld::tryStartUiStepping() {
    UiSteppingFamily* stepping = directPlayFamilies_.uiStepping();
    return stepping && stepping->tryStartNearby();
}

bool PlaygroundWorld::tryStartDesktopHop() {
    UiSteppingFamily* stepping = directPlayFamilies_.uiStepping();
    return stepping && stepping->tryStartDesktopHop();
}

bool PlaygroundWorld::tryStartIconPush() {
    DirectPlayFamily* push = directPlayFamilies_.get(F::iconPush);
    return push && push->start(now(), std::nullopt);
}

bool PlaygroundWorld::tryStartWebPlay() {
    // The idle decision offers the web play its trigger (the hub's tick offers the reactions).
    return webPlay_->tickWebPlay();
}

}  // namespace nappaw
