#include "desktop/shell/PlaygroundWorldShellBridge.hpp"

#include <algorithm>

#include "wellness/MacIdleMonitor.hpp"

namespace nappaw {

bool PlaygroundWorldShellBridge::isScreenAsleep() const { return world_->idleMonitor().isScreenAsleep().value(); }
bool PlaygroundWorldShellBridge::isScreenLocked() const { return world_->idleMonitor().isScreenLocked().value(); }

bool PlaygroundWorldShellBridge::isManualWandActive() const {
    const auto until = world_->manualWandUntil().value();
    return until && *until > world_->now();
}

std::vector<Rect> PlaygroundWorldShellBridge::overlayRects() const {
    std::vector<Rect> rects;
    for (const auto* rect : {&world_->tutorialSlipRenderedRect(), &world_->awayNoteRenderedRect(),
                             &world_->treeCardRenderedRect()}) {
        if (rect->value()) rects.push_back(*rect->value());
    }
    return rects;
}

std::vector<Rect> PlaygroundWorldShellBridge::interactiveRects() const {
    if (world_->isPlaygroundHidden()) return {};
    std::vector<Rect> rects;
    if (view_.interactiveRects) {
        rects = view_.interactiveRects();
    } else {
        if (world_->isPetHittable()) rects.push_back(world_->petHitRect());
        rects.push_back(world_->catTreeRect());
    }
    const auto overlays = overlayRects();
    rects.insert(rects.end(), overlays.begin(), overlays.end());
    return rects;
}

bool PlaygroundWorldShellBridge::petHitTest(Point p) const {
    if (!world_->isPetHittable() || !world_->petHitRect().contains(p)) return false;
    return !view_.hitTest || view_.hitTest(p);
}

bool PlaygroundWorldShellBridge::catTreeHitTest(Point p) const {
    if (!world_->catTreeRect().contains(p)) return false;
    return !view_.hitTest || view_.hitTest(p);
}

bool PlaygroundWorldShellBridge::awayNoteHitTest(Point p) const {
    const auto rect = world_->awayNoteRenderedRect().value();
    return rect && rect->contains(p);
}

bool PlaygroundWorldShellBridge::hitTest(Point p) const {
    if (world_->isPlaygroundHidden()) return false;
    if (view_.hitTest ? view_.hitTest(p) : (petHitTest(p) || catTreeHitTest(p))) return true;
    const auto overlays = overlayRects();
    return std::ranges::any_of(overlays, [&](const Rect& r) { return r.contains(p); });
}

PlaygroundShellWorld::WandPollState PlaygroundWorldShellBridge::wandPollState() const {
    auto& wand = world_->wandInput();
    return {.isStarted = wand.isStarted(),
            .isSuspended = wand.isSuspended(),
            .hasOwnPollTimer = wand.hasPollTimer(),
            .modifierKey = wand.modifierKey().value(),
            .isModifierHeld = wand.isModifierHeld().value(),
            .modifierPressedSince = wand.modifierPressedSince()};
}

void PlaygroundWorldShellBridge::closeTreeCard() { world_->closeTreeCard(); }

// The card takes its own clicks; the note and the tree open it; elsewhere it closes.
bool PlaygroundWorldShellBridge::isInteractiveHit(Point p) { return world_->handleSecondaryClick(p); }

}  // namespace nappaw
