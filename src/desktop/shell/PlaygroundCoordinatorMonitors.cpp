// The pointer events of the whole desktop (global monitor) and of this application's own
// windows (local monitor): each runs the hit check at once instead of waiting for the
// timer, and presses and releases drive a few direct reactions of the world.
#include "desktop/shell/PlaygroundCoordinator.hpp"

namespace nappaw {

using Kind = LocalPointerEvent::Kind;

void PlaygroundCoordinator::installPointerMonitors() {
    if (!globalMonitor_) {
        std::weak_ptr<PlaygroundCoordinator> weak = weak_from_this();
        globalMonitor_ = services_.globalPointer.addMonitor([weak](const GlobalPointerEvent& event) {
            if (auto self = weak.lock()) self->handleGlobalPointerEvent(event);
        });
    }
    localMonitorInstalled_ = true;
}

void PlaygroundCoordinator::removePointerMonitors() {
    globalMonitor_.reset();
    localMonitorInstalled_ = false;
}

void PlaygroundCoordinator::handleGlobalPointerEvent(const GlobalPointerEvent& event) {
    using G = GlobalPointerEvent::Kind;
    const bool press =
        event.kind == G::press && (event.button == PointerButton::left || event.button == PointerButton::right);
    const bool release = event.kind == G::release && event.button == PointerButton::left;
    // A press in another application closes the card on the cat tree. The monitor may look
    // where the pointer is only after the panel took the press and stopped taking presses
    // there (the tree's card opened, the tree recoiled); the server time tells it apart.
    const bool ownPress = event.serverTime != 0 && event.serverTime == lastOwnPressServerTime_;
    if (press && !ownPress) world_.closeTreeCard();
    if (release) {
        isLeftMouseCapturedByPanel_ = false;
        world_.cancelHeadPurr();
        world_.fireImmediateScruffRelease();
    }
    // Modifier changes go to whichever window has the keyboard, never the panel, so the
    // pass-through key is seen here.
    hitCheckTick();
}

bool PlaygroundCoordinator::handleLocalPointerEvent(const LocalPointerEvent& event) {
    bool consumed = false;
    if (event.kind == Kind::keyDown) {
        if (!event.isEscapeKey) return false;
        if (world_.isManualWandActive()) {
            world_.stopManualWand();
            return true;
        }
        if (world_.isShowingTreeCard()) {
            world_.closeTreeCard();
            return true;
        }
        return false;
    }

    if ((event.kind == Kind::leftDown || event.kind == Kind::rightDown || event.kind == Kind::otherDown) &&
        event.serverTime != 0) {
        lastOwnPressServerTime_ = event.serverTime;
    }
    const bool panelTakes = panel_ && !panel_->ignoresMouseEvents() && event.onPanel;
    const Rect frame = panel_ ? panel_->frame() : Rect{};
    const Point p = event.locationInWindow;
    const bool inside = p.x >= 0 && p.x <= frame.width() && p.y >= 0 && p.y <= frame.height();
    const bool controlHeld = (event.modifiers & pointer::kControl) != 0;
    const bool secondary = event.kind == Kind::rightDown || (event.kind == Kind::leftDown && controlHeld);
    const bool primary = event.kind == Kind::leftDown && !controlHeld;

    bool handledPress = false;
    if (secondary && panelTakes) {
        if (inside && world_.isInteractiveHit(p)) consumed = true;
        handledPress = true;
    } else if (primary && panelTakes) {
        isLeftMouseCapturedByPanel_ = true;
        if (inside) {
            if (world_.isShowingTreeCard() && !world_.hangTagHitTest(p) && !world_.awayNoteHitTest(p) &&
                (world_.petHitTest(p) || !world_.catTreeHitTest(p))) {
                world_.closeTreeCard();
            }
            world_.handleMouseDown(p);
        }
        handledPress = true;
    }
    if (!handledPress) {
        if ((event.kind == Kind::leftDown || event.kind == Kind::rightDown) && !event.onPanel) world_.closeTreeCard();
        // The hit check may have taken a press for the panel's before its event came.
        if (event.kind == Kind::leftDown && !event.onPanel) isLeftMouseCapturedByPanel_ = false;
        if (event.kind == Kind::leftUp) {
            isLeftMouseCapturedByPanel_ = false;
            world_.cancelHeadPurr();
            world_.fireImmediateScruffRelease();
        }
    }
    hitCheckTick();
    return consumed;
}

}  // namespace nappaw
