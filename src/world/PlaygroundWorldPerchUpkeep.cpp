// The window perch's upkeep when the canvas changes size: the perched window read afresh,
// the perch kept (moved with the window) or dropped.
#include <algorithm>
#include <cmath>

#include "world/PlaygroundWorldStrollSteps.hpp"
#include "world/typing/TypingCompanion.hpp"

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

void PlaygroundWorldStrollSteps::resetMotionAfterCanvasChange(PlaygroundWorld& w) {
    w.resetMotionForInterrupt();
    w.refreshExecutionPowerState();
}

void PlaygroundWorld::revalidateWindowPerch() {
    using Steps = PlaygroundWorldStrollSteps;
    if (!activeWindowPerch_) {
        if (desktopIconSession_ || activity_.value().kind == K::desktopIconStroll) resetMotionForInterrupt();
        return;
    }
    const WindowPerchAnchor old = *activeWindowPerch_;
    const std::uint32_t id = old.windowID;
    const double t = now();
    const K kind = activity_.value().kind;
    const bool companionIdle = kind != K::typingCompanion && !typing_->isTypingCompanionEngaged();
    const PerchWindowSnapshot snapshot = perchTracker_.windowSnapshot(id, quartzSpace());
    switch (snapshot.kind) {
        case PerchWindowSnapshot::Kind::occluded: return;  // never read
        case PerchWindowSnapshot::Kind::closedOrHidden:
            // A window the filters leave out (transparent, too small) keeps the perch.
            if (perchTracker_.isWindowListed(id)) return;
            if (!(typingSpaceLatch_.latchedWindowID && *typingSpaceLatch_.latchedWindowID != id)) {
                typingSpaceLatch_.clear();
            }
            Steps::resetMotionAfterCanvasChange(*this);
            return;
        case PerchWindowSnapshot::Kind::minimized: {
            if (companionIdle) {
                typingSpaceLatch_.clear();
                Steps::resetMotionAfterCanvasChange(*this);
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
            Steps::resetMotionAfterCanvasChange(*this);
            return;
        }
        case PerchWindowSnapshot::Kind::visible: break;
    }

    typingSpaceLatch_.windowBecameFront(id, t);
    WindowPerchAnchor anchor = old;
    anchor.windowRect = snapshot.rect;
    const double s = petSize();
    anchor.clampAnchorOffset(s);
    if (isHoldableWindowTop(anchor, s, canvasSize_.value())) {
        activeWindowPerch_ = anchor;
        if (kind == K::windowPerched) {
            const double margin = kPerchCanvasMarginBodies * s;
            const double x = std::clamp(anchor.windowRect.minX() + anchor.anchorOffsetX, margin,
                                        std::max(margin, canvasSize_.value().width - margin));
            const Point spot{x, anchor.windowRect.minY() - kStandAboveTopBodies * s};
            setPetPos(spot);
            perchedCommittedSpot_ = spot;
        }
        markHitGeometryDirty();
        return;
    }
    if (!companionIdle) {
        activeWindowPerch_ = anchor;
        return;
    }
    Steps::resetMotionAfterCanvasChange(*this);
}

}  // namespace nappaw
