// The jump onto another application's window top: the reach plan (a plain jump, the ledge
// route, or the walk to wait for a lift; a leap down or a walk on the floor first when the
// window lies beyond one leap), the idle decision's leap from the floor, and the frame step of
// jumpingToWindow that carries the approach out and lands the pet on the top.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "characters/PetMotionProfile.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "windows/WindowPerchTracker.hpp"
#include "world/PlaygroundGroundWalk.hpp"
#include "world/PlaygroundLocomotionState.hpp"
#include "world/WorldHub.hpp"
#include "world/falls/Falls.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/locomotion/Settling.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/touch/Touch.hpp"
#include "world/windows/WindowPlays.hpp"
#include "world/windows/WindowStroll.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using Approach = PlaygroundWindowApproach;
using MoveLeg = PlaygroundMoveLeg;
using GroundWalkRequest = PlaygroundGroundWalkRequest;
using GroundWalkStep = PlaygroundGroundWalkStep;

// On a window top the pet's centre stands this far (bodies) above the edge.
constexpr double kJumpReachStandAboveBodies = 0.44;
// Walks on the floor keep this far (bodies) from the canvas sides.
constexpr double kJumpReachWalkMarginBodies = 0.48;
// The floor line lies this far above the canvas bottom, never higher than this y.
constexpr double kJumpReachFloorInsetPt = 14;
constexpr double kJumpReachLeastFloorLinePt = 120;
// A pet this close to its floor rest height counts as on the floor.
constexpr double kJumpReachOnFloorTolerancePt = 14;
// A pet off the floor first leaps this far (bodies) toward the window; a walk ends this far
// (bodies) short of the take-off under the window.
constexpr double kJumpReachLeapDownBodies = 1.2;
constexpr double kJumpReachApproachBodies = 1.15;
// The pet's centre is this far (bodies) above the feet; walks keep this far from the canvas
// sides.
constexpr double kJumpWindowFeetBelowBodies = 0.44;
constexpr double kJumpWindowWalkMarginBodies = 0.48;
constexpr double kJumpWindowFloorInsetPt = 14;
constexpr double kJumpWindowLeastFloorLinePt = 120;
// The take-off below a window lies this far (bodies) from the stand point toward the pet.
constexpr double kJumpWindowTakeoffBodies = 1.15;
// A leap onto a window hanging from its edge ends this far (bodies) below the top.
constexpr double kJumpWindowHangBelowBodies = 0.34;
// A window whose top is closer than this (bodies) to the canvas top leaves no room to stand.
constexpr double kJumpWindowHeadroomBodies = 0.86;
// An early leap from the walk: the pet stands on the floor within this much (points).
constexpr double kJumpWindowOnFloorTolerancePt = 14;

}  // namespace

// MARK: - Reaching a window top

void WindowPlays::planWindowReach(const WindowPerchAnchor& anchor) {
    const PlaygroundActivity& a = hub_.activity().value();
    if (!hub_.isPetHere() || hub_.isPlaygroundHidden() || a.hasPayload() || a.kind == K::sedentaryStretchPrep) return;
    if (hub_.isReduceMotion()) {
        hub_.resetWindowMotion(false);
        hub_.touchFamily().clearFallingIgnoredWindow();
        hub_.commitWindowPerch(anchor, true);
        return;
    }

    const double s = hub_.petSize();
    const Size canvas = hub_.canvasSize().value();
    const Point pet = hub_.petPos().value();
    const Point target = windowPerchSpot(anchor);
    const double d = target.x < pet.x ? -1 : 1;
    const double floorRest =
        std::max(canvas.height - kJumpReachFloorInsetPt, kJumpReachLeastFloorLinePt) - kJumpReachStandAboveBodies * s;
    const double referenceY =
        hub_.locomotion().pendingGuidedHandoffTarget ? hub_.locomotion().pendingGuidedHandoffTarget->y : pet.y;
    const bool onFloor = std::abs(referenceY - floorRest) <= kJumpReachOnFloorTolerancePt;
    const auto walkX = [&](double x) {
        const double m = kJumpReachWalkMarginBodies * s;
        return std::clamp(x, m, std::max(canvas.width - m, m));
    };
    const double leapDownX = onFloor ? pet.x : walkX(pet.x + kJumpReachLeapDownBodies * s * d);
    const double approachX = walkX(target.x - kJumpReachApproachBodies * s * d);
    const bool canWalk = hub_.canPlayCatalogClips() && hub_.walksFamily().currentWalkGait().has_value();
    const auto groundApproach = [&] { return onFloor ? Approach::walk() : Approach::leapDown(leapDownX); };

    Point takeoff = pet;
    Approach approach = Approach::leapUp();
    if (canWalk && std::abs(target.x - pet.x) > hub_.leapsFamily().maxLeapDX(pet.y, target.y) &&
        hub_.walksFamily().isWalkableDistance(leapDownX, approachX)) {
        takeoff = {approachX, floorRest};
        approach = groundApproach();
    }

    bool ledge = false;
    bool waitsForLift = false;
    const std::string windowNumber = std::to_string(anchor.windowID);
    if (hub_.leapsFamily().canReachByLeaps(takeoff.x, takeoff.y, target.x, target.y)) {
        // A plain jump.
    } else if (canUseLedgeHangClip(takeoff.x, takeoff.y, target,
                                   hub_.services().params.value("maxLeapRiseBodies") * s)) {
        hub_.eventLog().append("窗口差一点够不着 → 跳到边下扒住爬上去 " + windowNumber);
        ledge = true;
    } else {
        const auto& cooldowns = hub_.settlingFamily().liftWaitCooldownUntil();
        const auto cooldown = cooldowns.find(anchor.windowID);
        const bool coolingDown = cooldown != cooldowns.end() && cooldown->second > hub_.now();
        if (canWalk && !coolingDown && hub_.petProfile().canScruff &&
            hub_.walksFamily().isWalkableDistance(leapDownX, ledgeTakeoffPoint(anchor))) {
            approach = groundApproach();
            waitsForLift = true;
        } else {
            hub_.eventLog().append("窗口太高够不着，放弃这次跳窗 " + windowNumber +
                                   (coolingDown ? "（冷却中）" : ""));
            return;
        }
    }

    hub_.resetWindowMotion(false);
    hub_.touchFamily().clearFallingIgnoredWindow();
    hub_.director().setPresence(PelkoPresence::awake);
    hub_.setActiveWindowPerch(anchor);
    hub_.setActivity(K::jumpingToWindow);
    windowApproach_ = approach;
    windowApproachWaitsForLift_ = waitsForLift;
    windowApproachLedge_ = ledge;
    hub_.kickMotionLoop();
}

void WindowPlays::tryLeapToWindow(bool /*onFreeStretch*/, Point windowTop) {
    // The floor-to-window leap of the idle decision: the window top under that point, reached
    // as any other window.
    if (hub_.isReduceMotion() || !hub_.isPetHere()) return;
    const double s = hub_.petSize();
    for (const WindowPerchAnchor& anchor : hub_.perchTracker().perchAnchors(windowTop.x)) {
        if (std::abs(anchor.windowRect.minY() - windowTop.y) > 0.5) continue;
        WindowPerchAnchor aimed = anchor;
        aimed.anchorOffsetX = windowTop.x - anchor.windowRect.minX();
        aimed.clampAnchorOffset(s);
        planWindowReach(aimed);
        return;
    }
}

// MARK: - The jump onto a window

double WindowPlays::windowTakeoffX(const WindowPerchAnchor& anchor) const {
    const double s = hub_.petSize();
    const double width = hub_.canvasSize().value().width;
    const double x0 = windowPerchSpot(anchor).x;
    const double x =
        x0 < hub_.petPos().value().x ? x0 + kJumpWindowTakeoffBodies * s : x0 - kJumpWindowTakeoffBodies * s;
    const double m = kJumpWindowWalkMarginBodies * s;
    return std::max(m, std::min(x, width - m));
}

std::optional<Point> WindowPlays::windowPerchLandingPoint(bool endsHanging) const {
    const auto& perch = hub_.activeWindowPerch();
    if (!perch) return std::nullopt;
    const double s = hub_.petSize();
    const Point stand = windowPerchSpot(*perch);
    if (!endsHanging) return stand;
    return Point{stand.x, perch->windowRect.minY() + kJumpWindowHangBelowBodies * s};
}

void WindowPlays::stepWindowPerch(double dt) {
    const auto fall = [this] { hub_.fallsFamily().fallOffWindow(false, false, {0, 0}); };
    if (!hub_.activeWindowPerch()) {
        fall();
        return;
    }
    const double s = hub_.petSize();
    const Size canvas = hub_.canvasSize().value();
    const PerchWindowSnapshot snapshot =
        hub_.perchTracker().windowSnapshot(hub_.activeWindowPerch()->windowID, hub_.quartzSpace());
    if (snapshot.kind != PerchWindowSnapshot::Kind::visible) {
        fall();
        return;
    }
    WindowPerchAnchor anchor = *hub_.activeWindowPerch();
    anchor.windowRect = snapshot.rect;
    anchor.clampAnchorOffset(s);
    if (!anchor.isUsable(s, canvas.width, canvas.height) || anchor.windowRect.minY() < kJumpWindowHeadroomBodies * s) {
        fall();
        return;
    }
    hub_.setActiveWindowPerch(anchor);

    auto& L = hub_.locomotion();
    const double groundLine = std::max(canvas.height - kJumpWindowFloorInsetPt, kJumpWindowLeastFloorLinePt);
    const double floorRest = groundLine - kJumpWindowFeetBelowBodies * s;
    if (!windowApproach_) windowApproach_ = Approach::leapUp();

    if (windowApproach_->kind == Approach::Kind::leapDown) {
        if (!L.moveLeg) {
            const Point floorPoint{windowApproach_->leapDownX, floorRest};
            L.moveLeg = hub_.leapsFamily().startLeapTo(floorPoint)
                            ? MoveLeg::leap
                            : MoveLeg::fallback;
        }
        if (L.moveLeg == MoveLeg::leap) {
            if (hub_.leapsFamily().stepLeap(dt) == LeapStepResult::flying) return;
        }
        L.moveLeg.reset();
        windowApproach_ = Approach::walk();
        return;
    }

    if (windowApproach_->kind == Approach::Kind::walk) {
        if (!L.moveLeg) {
            const double x = windowApproachWaitsForLift_ ? ledgeTakeoffPoint(anchor) : windowTakeoffX(anchor);
            GroundWalkRequest request;
            request.targetX = x;
            L.moveLeg = hub_.walksFamily().startGroundWalk(request) ? MoveLeg::walk : MoveLeg::fallback;
        }
        if (L.moveLeg == MoveLeg::walk) {
            const GroundWalkStep step = hub_.walksFamily().stepGroundWalk(hub_.now());
            if (step == GroundWalkStep::running) {
                if (!windowApproachWaitsForLift_ && L.groundWalk &&
                    L.groundWalk->phase == PlaygroundGroundWalk::Phase::walking) {
                    // Where the pet is drawn now (its centre, with the walk clip's offset).
                    const Point drawnCentre = hub_.visibleFootPoint();
                    const double referenceY =
                        L.pendingGuidedHandoffTarget ? L.pendingGuidedHandoffTarget->y : drawnCentre.y;
                    const Point stand = windowPerchSpot(anchor);
                    const bool onFloor = std::abs(referenceY - floorRest) <= kJumpWindowOnFloorTolerancePt;
                    const double rise = drawnCentre.y - stand.y;
                    if (onFloor && rise <= hub_.services().params.value("maxLeapRiseBodies") * s &&
                        std::abs(stand.x - drawnCentre.x) <= hub_.leapsFamily().maxLeapUpDX()) {
                        if (!(drawnCentre == hub_.petPos().value())) hub_.setPetPos(drawnCentre);
                        L.moveLeg.reset();
                        windowApproach_ = Approach::leapUp();
                    }
                }
                return;
            }
        }
        L.moveLeg.reset();
        if (windowApproachWaitsForLift_) {
            hub_.settlingFamily().startLiftWait(anchor.windowID, anchor.windowRect, anchor.anchorOffsetX);
            return;
        }
        windowApproach_ = Approach::leapUp();
        return;
    }

    // leapUp
    if (!L.moveLeg) {
        // The leap's target holds the world weakly (the world owns this family: while the world
        // lives, so does the family).
        std::weak_ptr<const void> world = hub_.lifetime();
        const bool ledge = windowApproachLedge_;
        const bool started = hub_.leapsFamily().startJump(ledge, std::nullopt, [this, world, ledge]() -> std::optional<Point> {
            if (auto alive = world.lock()) return windowPerchLandingPoint(ledge);
            return std::nullopt;
        });
        if (!started) {
            hub_.commitWindowPerch(anchor, true);
            return;
        }
        L.moveLeg = MoveLeg::leap;
    }
    switch (hub_.leapsFamily().stepLeap(dt)) {
        case LeapStepResult::flying:
            if (!L.leapGuidedFullClip) hub_.clampPetIntoCanvas();
            return;
        case LeapStepResult::arrived: {
            L.moveLeg.reset();
            const WindowPerchAnchor landed = hub_.activeWindowPerch().value_or(anchor);
            if (windowApproachLedge_) {
                startLedgeHang(landed, dt);
                return;
            }
            hub_.commitWindowPerch(landed, false);
            const int legs = hub_.settlingFamily().planSettleStroll();
            hub_.settlingFamily().scheduleSettle(hub_.windowStrollFamily().startWindowStroll(legs));
            return;
        }
        case LeapStepResult::stopped:
            L.moveLeg.reset();
            fall();
            return;
    }
}

}  // namespace nappaw
