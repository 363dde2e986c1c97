// The idle behaviour picker's desktop-play starters: each asks its play family, and a play
// that is not registered starts nothing. Interface stepping and the desktop-icon play count
// only when switched on and permitted.
#include <optional>

#include "desktopplay/MacDirectCapabilities.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/webplay/WebPlay.hpp"

namespace nappaw {

namespace {
using F = DirectPlayFamilyKind;
}  // namespace

bool DirectPlayHub::isUiSteppingActive() const {
    const MacDirectCapabilities* capabilities = hub_.directCapabilities();
    return capabilities && capabilities->isUiSteppingActive();
}

bool DirectPlayHub::isDesktopIconPlayActive() const {
    const MacDirectCapabilities* capabilities = hub_.directCapabilities();
    return capabilities && capabilities->isDesktopIconPlayActive();
}

bool DirectPlayHub::tryStartUiStepping() {
    UiSteppingFamily* stepping = directPlayFamilies_.uiStepping();
    return stepping && stepping->tryStartNearby();
}

bool DirectPlayHub::tryStartDesktopHop() {
    UiSteppingFamily* stepping = directPlayFamilies_.uiStepping();
    return stepping && stepping->tryStartDesktopHop();
}

bool DirectPlayHub::tryStartIconPush() {
    DirectPlayFamily* push = directPlayFamilies_.get(F::iconPush);
    return push && push->start(hub_.now(), std::nullopt);
}

bool DirectPlayHub::tryStartWebPlay() {
    // The idle decision offers the web play its trigger (the hub's tick offers the reactions).
    return hub_.webPlayFamily().tickWebPlay();
}

}  // namespace nappaw
