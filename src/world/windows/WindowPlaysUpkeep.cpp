// The window perch's upkeep when the canvas changes size: the perched window read afresh,
// the perch kept (moved with the window) or dropped; and the desktop switch the typing latch
// notes.
#include <algorithm>
#include <cmath>

#include "windows/WindowPerchTracker.hpp"
#include "world/PlaygroundWindowMotion.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/IconStroll.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw {

using K = PlaygroundActivity::Kind;

namespace {

// The pet stands 0.44 bodies above the top it sits on.
constexpr double kStandAboveTopBodies = 0.44;
// A window that only left the current desktop keeps the typing perch within this of the switch.
constexpr double kSpaceSwitchLeadSeconds = 0.05;
// Canvas margin of a perched pet placed after a canvas change.
constexpr double kPerchCanvasMarginBodies = 0.46;

}  // namespace

void WindowPlays::resetMotionAfterCanvasChange() {
    hub_.resetMotionForInterrupt();
    hub_.refreshExecutionPowerState();
}

void WindowPlays::revalidateWindowPerch() {
    if (!hub_.activeWindowPerch()) {
        if (hub_.iconStrollFamily().desktopIconSession() || hub_.activity().value().kind == K::desktopIconStroll) {
            hub_.resetMotionForInterrupt();
        }
        return;
    }
    const WindowPerchAnchor old = *hub_.activeWindowPerch();
    const std::uint32_t id = old.windowID;
    const double t = hub_.now();
    const K kind = hub_.activity().value().kind;
    const bool companionIdle =
        kind != K::typingCompanion && !hub_.typingCompanionFamily().isTypingCompanionEngaged();
    const PerchWindowSnapshot snapshot = hub_.perchTracker().windowSnapshot(id, hub_.quartzSpace());
    switch (snapshot.kind) {
        case PerchWindowSnapshot::Kind::occluded: return;  // never read
        case PerchWindowSnapshot::Kind::closedOrHidden:
            // A window the filters leave out (transparent, too small) keeps the perch.
            if (hub_.perchTracker().isWindowListed(id)) return;
            if (!(typingSpaceLatch_.latchedWindowID && *typingSpaceLatch_.latchedWindowID != id)) {
                typingSpaceLatch_.clear();
            }
            resetMotionAfterCanvasChange();
            return;
        case PerchWindowSnapshot::Kind::minimized: {
            if (companionIdle) {
                typingSpaceLatch_.clear();
                resetMotionAfterCanvasChange();
                return;
            }
            auto& latch = typingSpaceLatch_;
            if (latch.isLatchedOffSpace && latch.latchedWindowID == id) return;
            const double sinceSwitch = t - latch.pendingSpaceSwitchAt;
            if (std::isfinite(latch.pendingSpaceSwitchAt) && sinceSwitch >= -kSpaceSwitchLeadSeconds &&
                sinceSwitch <= latch.spaceSwitchGraceSeconds) {
                latch.isLatchedOffSpace = true;
                latch.latchedWindowID = id;
                return;
            }
            latch.clear();
            resetMotionAfterCanvasChange();
            return;
        }
        case PerchWindowSnapshot::Kind::visible: break;
    }

    typingSpaceLatch_.windowBecameFront(id, t);
    WindowPerchAnchor anchor = old;
    anchor.windowRect = snapshot.rect;
    const double s = hub_.petSize();
    anchor.clampAnchorOffset(s);
    if (isHoldableWindowTop(anchor, s, hub_.canvasSize().value())) {
        hub_.setActiveWindowPerch(anchor);
        if (kind == K::windowPerched) {
            const double margin = kPerchCanvasMarginBodies * s;
            const double x = std::clamp(anchor.windowRect.minX() + anchor.anchorOffsetX, margin,
                                        std::max(margin, hub_.canvasSize().value().width - margin));
            const Point spot{x, anchor.windowRect.minY() - kStandAboveTopBodies * s};
            hub_.setPetPos(spot);
            perchedCommittedSpot_ = spot;
        }
        hub_.markHitGeometryDirty();
        return;
    }
    if (!companionIdle) {
        hub_.setActiveWindowPerch(anchor);
        return;
    }
    resetMotionAfterCanvasChange();
}

void WindowPlays::handleSpaceChanged() { typingSpaceLatch_.pendingSpaceSwitchAt = hub_.now(); }

}  // namespace nappaw
