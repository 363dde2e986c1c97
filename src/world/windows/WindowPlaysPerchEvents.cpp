// What the window the pet sits on does to it: the tracker reports every change of the perched
// window, and the pet follows it, loses its footing and hangs, or falls; a typing companion on
// the window is sent away first.
#include <algorithm>
#include <cmath>

#include "typing/MacTypingSpaceLatch.hpp"
#include "windows/InPlaceWindowShrink.hpp"
#include "windows/WindowPerchTracker.hpp"
#include "world/WorldHub.hpp"
#include "world/falls/Falls.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using EventKind = WindowPerchTracker::PerchEvent::Kind;

// A report without the mouse that grows the window by no more than this (points) may be a
// jump or a collapse of the window rather than a drag.
constexpr double kPerchEventJumpGrowthLimitPt = 2;
// Shrinks that mean the window collapsed (points): one side by this much, or both by this.
constexpr double kPerchEventCollapseOneSidePt = 16;
constexpr double kPerchEventCollapseBothSidesPt = 6;
// A window whose corner jumps this far in one report without the mouse drops the pet.
constexpr double kPerchEventJumpDistancePt = 48;
// A move of at least this much (points) counts as a move for the pointer test.
constexpr double kPerchEventMoveNoticePt = 0.5;
// The pet keeps its committed spot while the window drifts less than this (points), and is
// redrawn only for changes of this much or more.
constexpr double kPerchEventFollowSlackPt = 1.5;
constexpr double kPerchEventRedrawChangePt = 0.05;
// A window top must stay this many bodies below the canvas top for the pet to stay on it.
constexpr double kPerchEventHeadroomBodies = 0.86;
// A drag of the window under the typing companion this fast (points per second) flings the pet;
// the shortest time a report's speed and fling are measured over (seconds).
constexpr double kPerchEventFlingSpeed = 1800;
constexpr double kPerchEventLeastSpeedSeconds = 0.004;
constexpr double kPerchEventLeastFlingSeconds = 0.008;
// The fling keeps this share of the window's horizontal speed, within ±kPerchEventFlingMaxSpeed, and
// throws the pet up this fast.
constexpr double kPerchEventFlingShare = 0.25;
constexpr double kPerchEventFlingMaxSpeed = 420;
constexpr double kPerchEventFlingUpSpeed = -60;

}  // namespace

void WindowPlays::handlePerchEvent(const PerchEvent& event) {
    const K kind = hub_.activity().value().kind;
    if ((kind != K::windowPerched && kind != K::typingCompanion) || !hub_.activeWindowPerch()) return;

    const WindowPerchAnchor old = *hub_.activeWindowPerch();
    const std::uint32_t windowID = old.windowID;
    const double s = hub_.petSize();
    const Size canvas = hub_.canvasSize().value();
    const double t = hub_.now();
    const Point committed = perchedCommittedSpot_.value_or(hub_.petPos().value());
    // The typing companion is sent away only while it has a hand in the pet.
    const auto sendAwayIfTyping = [&](std::string_view reason) {
        TypingCompanion& typing = hub_.typingCompanionFamily();
        if (hub_.activity().value().kind == K::typingCompanion || typing.isTypingCompanionEngaged()) {
            typing.sendTypingCompanionAway(reason);
        }
    };
    const auto reanchor = [&](const Rect& newRect) {
        WindowPerchAnchor anchor{old.windowID, newRect, old.anchorOffsetX, old.restPosture};
        anchor.clampAnchorOffset(s);
        return anchor;
    };
    const auto usable = [&](const WindowPerchAnchor& anchor) {
        return anchor.isUsable(s, canvas.width, canvas.height);
    };
    const auto commitFollow = [&](const WindowPerchAnchor& anchor) {
        hub_.setActiveWindowPerch(anchor);
        const Point spot = windowPerchSpot(anchor);
        hub_.setPetPos(spot);
        perchedCommittedSpot_ = spot;
        setPreHangOrigin(std::nullopt, 0);
    };

    switch (event.kind) {
        case EventKind::occluded: return;

        case EventKind::restoredVisible: {
            typingSpaceLatch_.windowBecameFront(windowID, t);
            const WindowPerchAnchor anchor = reanchor(event.newRect);
            if (!usable(anchor)) return;
            hub_.setActiveWindowPerch(anchor);
            const Point spot = windowPerchSpot(anchor);
            hub_.setPetPos(spot);
            perchedCommittedSpot_ = spot;
            return;
        }

        case EventKind::minimized: {
            if (kind == K::typingCompanion) {
                // A window that vanishes right after a desktop change is on another desktop.
                if (typingSpaceLatch_.disposition(windowID, t) ==
                    MacTypingSpaceLatch::MinimizedDisposition::latchedOffSpace) {
                    return;
                }
                typingSpaceLatch_.clear();
            } else {
                typingSpaceLatch_.clear();
                // The typing stage has no phase of its own yet: only the companion can hold on.
                if (!hub_.typingCompanionFamily().isTypingCompanionEngaged()) {
                    hub_.fallsFamily().abortWindowMotionToFall();
                    return;
                }
            }
            hub_.typingCompanionFamily().sendTypingCompanionAway("perch-minimized");
            hub_.fallsFamily().abortWindowMotionToFall();
            return;
        }

        case EventKind::closedOrHidden: {
            if (!typingSpaceLatch_.latchedWindowID || *typingSpaceLatch_.latchedWindowID == windowID) {
                typingSpaceLatch_.clear();
            }
            sendAwayIfTyping("perch-lost");
            fallOffWindow();
            return;
        }

        case EventKind::movedOrResized: break;
    }

    // movedOrResized
    const Rect newRect = event.newRect;
    const bool mouseDown = isLeftMouseDown();
    const double dw = newRect.width() - old.windowRect.width();
    const double dh = newRect.height() - old.windowRect.height();
    if (!mouseDown && dw <= kPerchEventJumpGrowthLimitPt && dh <= kPerchEventJumpGrowthLimitPt &&
        !isInPlaceWindowShrink(false, old.windowRect, newRect)) {
        const bool shrank = dw <= -kPerchEventCollapseOneSidePt ||
                            (dw <= -kPerchEventCollapseBothSidesPt && dh <= -kPerchEventCollapseBothSidesPt) ||
                            dh <= -kPerchEventCollapseOneSidePt;
        const double jump = std::hypot(newRect.minX() - old.windowRect.minX(), newRect.minY() - old.windowRect.minY());
        if (shrank || jump >= kPerchEventJumpDistancePt) {
            sendAwayIfTyping("perch-minimized");
            hub_.setPetPos(committed);
            hub_.fallsFamily().abortWindowMotionToFall();
            return;
        }
    }

    const WindowPerchAnchor anchor = reanchor(newRect);
    if (std::abs(event.delta.x) >= kPerchEventMoveNoticePt || std::abs(event.delta.y) >= kPerchEventMoveNoticePt) {
        setLastPerchedWindowMoveAt(t);
    }

    if (!usable(anchor)) {
        sendAwayIfTyping("perch-offscreen");
        fallOffWindow();
        return;
    }

    if (kind == K::typingCompanion) {
        typingSpaceLatch_.windowBecameFront(windowID, t);
        if (mouseDown) {
            const double speed =
                std::hypot(event.delta.x, event.delta.y) / std::max(event.dt, kPerchEventLeastSpeedSeconds);
            const bool shaking = typingPerchShakeDetector_.ingest(t, event.delta.x, event.dt);
            if (shaking || speed >= kPerchEventFlingSpeed) {
                typingPerchShakeDetector_ = {};
                hub_.typingCompanionFamily().sendTypingCompanionAway("perch-shaken");
                const double vx =
                    std::clamp(event.delta.x / std::max(event.dt, kPerchEventLeastFlingSeconds) * kPerchEventFlingShare,
                               -kPerchEventFlingMaxSpeed, kPerchEventFlingMaxSpeed);
                hub_.fallsFamily().fallOffWindow(true, false, {vx, kPerchEventFlingUpSpeed});
                return;
            }
        } else {
            typingPerchShakeDetector_ = {};
        }
        commitFollow(anchor);
        return;
    }

    // windowPerched
    if (isInPlaceWindowShrink(mouseDown, old.windowRect, newRect)) {
        if (newRect.minY() >= kPerchEventHeadroomBodies * s) {
            commitFollow(anchor);
            return;
        }
        sendAwayIfTyping("perch-shrunk");
        fallOffWindow();
        return;
    }

    const Point spot = windowPerchSpot(anchor);
    if (std::hypot(spot.x - committed.x, spot.y - committed.y) < kPerchEventFollowSlackPt) {
        hub_.setActiveWindowPerch(anchor);
        const Point p = hub_.petPos().value();
        if (std::hypot(spot.x - p.x, spot.y - p.y) >= kPerchEventRedrawChangePt) hub_.setPetPos(spot);
        return;
    }

    if (!hub_.isReduceMotion()) {
        if (mouseDown) {
            setPreHangOrigin(std::nullopt, 0);
        } else {
            setPreHangOrigin(committed, t);
        }
        sendAwayIfTyping("perch-moved");
        startWindowHang(anchor, false, event.delta, event.dt);
        return;
    }

    if (newRect.minY() >= kPerchEventHeadroomBodies * s) {
        hub_.setActiveWindowPerch(anchor);
        hub_.setPetPos(spot);
        perchedCommittedSpot_ = spot;
        return;
    }
    sendAwayIfTyping("perch-no-headroom");
    fallOffWindow();
}

}  // namespace nappaw
