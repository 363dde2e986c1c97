/*
 * Answers the bridge questions that need more than a plain forward, reading the idle monitor, wand
 * input, commands and touch handling afresh at every call.
 */
#include "desktop/shell/PlaygroundWorldShellBridge.hpp"

#include "wellness/MacIdleMonitor.hpp"

namespace nappaw {

void PlaygroundWorldShellBridge::setIdleTargetScreenProvider(std::function<std::optional<DesktopScreen>()> provider) {
    world_->idleMonitor().targetScreenProvider = std::move(provider);
}

bool PlaygroundWorldShellBridge::isScreenAsleep() const { return world_->idleMonitor().isScreenAsleep().value(); }
bool PlaygroundWorldShellBridge::isScreenLocked() const { return world_->idleMonitor().isScreenLocked().value(); }

// Active only while the end time lies strictly after the world's clock: with an end at 100, true
// at 99.9 and false at 100. No end time means false.
bool PlaygroundWorldShellBridge::isManualWandActive() const {
    const auto until = world_->manualWandUntil().value();
    return until && *until > world_->now();
}

// The fields are read one after another into a plain copy, so a caller must ask again to see a
// later change.
PlaygroundShellWorld::WandPollState PlaygroundWorldShellBridge::wandPollState() const {
    auto& wand = world_->wandInput();
    return {.isStarted = wand.isStarted(),
            .isSuspended = wand.isSuspended(),
            .hasOwnPollTimer = wand.hasPollTimer(),
            .modifierKey = wand.modifierKey().value(),
            .isModifierHeld = wand.isModifierHeld().value(),
            .modifierPressedSince = wand.modifierPressedSince()};
}

void PlaygroundWorldShellBridge::closeTreeCard() { world_->commandsFamily().closeTreeCard(); }

// The card takes its own clicks; the note and the tree open it; elsewhere it closes.
bool PlaygroundWorldShellBridge::isInteractiveHit(Point p) { return world_->touchFamily().handleSecondaryClick(p); }

}  // namespace nappaw
