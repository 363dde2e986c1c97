// The trips that end on the cat tree: the legs of the entrance from a screen edge (the presence
// family's walk-in steps them) and the way back to the tree from the floor (a leap when the tree
// is in reach, else a walk to a take-off point and a leap). Both run a leg at a time from the
// inline steps of the per-frame step, which walk the pet straight home when a trip cannot go on.
#include <algorithm>
#include <cmath>

#include "base/Text.hpp"
#include "characters/CharacterDirector.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "props/MacPropEntryStand.hpp"
#include "props/MacPropStyle.hpp"
#include "typing/MacTypingCompanion.hpp"
#include "world/WorldHub.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/presence/Presence.hpp"
#include "world/props/Props.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using Leg = PlaygroundMoveLeg;
using WalkStep = PlaygroundGroundWalkStep;

// The early leap onto the tree: the pet on the floor within this band (points), inside the
// canvas by this share of a body.
constexpr double kEarlyLeapFloorBandPt = 14;
constexpr double kEarlyLeapInsetBodies = 0.5;
// The return starts from the floor, or from at most this far above it (points).
constexpr double kReturnAboveFloorPt = 40;
// The take-off point of the newer clips stands one body beside the perch, and moves there
// when it lies farther than this (bodies) or on the other side.
constexpr double kTakeoffBesidePerchBodies = 1.18;
// Walking straight home without clips (points per second, arrival radius in points).
constexpr double kReturnSpeed = 340;
constexpr double kReturnRadiusPt = 10;

}  // namespace

double Leaps::treeTakeoffX(double x, double /*y*/) const {
    // Only a tree style knows the stand in front of its trunk; the placeholder furniture has
    // none, so the pet leaps from where it is.
    const auto tree = hub_.resolvedTreeFurniture();
    if (!tree) return x;
    return macPropEntryStandX(*tree, x, hub_.homeSpotPoint().x, hub_.catTreeRect(), hub_.petSize(), hub_.canvasSize().value().width)
        .value_or(x);
}

// MARK: - Legs

bool Leaps::startTreeLeap() {
    std::weak_ptr<const void> world = hub_.lifetime();
    return startJump(false, std::nullopt, [this, world]() -> std::optional<Point> {
        if (auto alive = world.lock()) return hub_.homeSpotPoint();
        return std::nullopt;
    });
}

bool Leaps::leapEarlyOntoTree() {
    const double body = hub_.petSize();
    const Point at = hub_.locomotion().pendingGuidedHandoffTarget.value_or(hub_.petPos().value());
    const double width = hub_.canvasSize().value().width;
    if (std::abs(at.y - hub_.floorY()) > kEarlyLeapFloorBandPt || at.x < kEarlyLeapInsetBodies * body ||
        at.x > width - kEarlyLeapInsetBodies * body || !canLeapOntoTree(at.x, at.y)) {
        return false;
    }
    const Point drawn = hub_.visibleFootPoint();
    if (!(drawn == hub_.petPos().value())) hub_.setPetPos(drawn);
    const Point pet = hub_.petPos().value();
    return canLeapOntoTree(pet.x, pet.y) && startTreeLeap();
}

Leg Leaps::walkOrLeapTo(double x) {
    PlaygroundGroundWalkRequest walk;  // no sit-down at the end, rate 1
    walk.targetX = x;
    if (hub_.walksFamily().startGroundWalk(walk)) return Leg::walk;
    if (startTreeLeap()) return Leg::leap;
    return Leg::fallback;
}

Leg Leaps::stepWalkLeg(double now) {
    switch (hub_.walksFamily().stepGroundWalk(now)) {
        case WalkStep::finished: return startTreeLeap() ? Leg::leap : Leg::fallback;
        case WalkStep::gone: return Leg::fallback;
        case WalkStep::running: return leapEarlyOntoTree() ? Leg::leap : Leg::walk;
    }
    return Leg::fallback;
}

// MARK: - Return to the tree

bool Leaps::stepReturnToTree(double dt, double now) {
    auto& L = hub_.locomotion();
    if (!hub_.canPlayCatalogClips() || hub_.isReduceMotion()) {
        if (L.groundWalk || L.leap) hub_.abortLocomotion(false);
        return false;
    }

    if (!L.moveLeg) {
        const double body = hub_.petSize();
        const double floor = hub_.floorY();
        const Point perch = hub_.treeHasDistinctMidPerch() ? hub_.treeMidPerchPoint() : hub_.homeSpotPoint();
        const Point pet = hub_.petPos().value();
        const Point at = L.pendingGuidedHandoffTarget.value_or(pet);
        const bool nearFloor = std::abs(at.y - floor) <= kEarlyLeapFloorBandPt ||
                               (floor - at.y >= 0 && floor - at.y <= kReturnAboveFloorPt);
        if (!nearFloor && !L.groundWalk) return false;

        // The floor point to leave from.
        const Rect tree = hub_.catTreeRect();
        const bool fromLeft = hub_.presenceFamily().prefersLeftEdge();
        const bool onEntrySide = fromLeft ? pet.x < tree.minX() : pet.x > tree.maxX();
        Point from = onEntrySide ? Point{hub_.presenceFamily().nearEdgeStopPoint().x, floor}
                                 : hub_.propsFamily().floorSpotBesideFurniture(hub_.activity().value().kind == K::perchedMid, false, pet);
        if (hub_.services().params.motionLibrary() == MotionLibraryVersion::v5 &&
            hub_.furnitureKind() == MacFurnitureKind::catTree &&
            (std::abs(from.x - perch.x) > kTakeoffBesidePerchBodies * body ||
             (pet.x - perch.x) * (from.x - perch.x) < 0)) {
            const double margin = WorldLayout::kCanvasMarginBodies * body;
            const double x = pet.x >= perch.x ? perch.x + body : perch.x - body;
            from = {std::clamp(x, margin, std::max(margin, hub_.canvasSize().value().width - margin)), floor};
        }
        const double takeoffX = treeTakeoffX(from.x, from.y);
        if (canLeapOntoTree(pet.x, pet.y) && startTreeLeap()) {
            L.moveLeg = Leg::leap;
        } else {
            L.moveLeg = walkOrLeapTo(takeoffX);
        }
        return L.moveLeg != Leg::fallback;
    }

    switch (*L.moveLeg) {
        case Leg::walk:
            L.moveLeg = stepWalkLeg(now);
            return L.moveLeg != Leg::fallback;
        case Leg::leap:
            if (stepLeap(dt) != LeapStepResult::flying) {
                const Point home = hub_.homeSpotPoint();
                hub_.settleAtSpot(K::perchedTop, false, home.x, home.y);
            }
            return true;
        case Leg::fallback: return false;
    }
    return false;
}

// MARK: - The inline step that drives the return

void Leaps::stepReturningToTree(double dt, double now) {
    // The companion leaving the keys waits for the pet to get back.
    MacTypingCompanion& companion = hub_.typingCompanionFamily().typingCompanion();
    if (companion.phase() == MacTypingPhase::leaving) companion.noteStageProgress(now);
    hub_.setSwingTilt(hub_.swingTilt().value() * std::pow(0.02, dt));
    if (stepReturnToTree(dt, now)) return;
    const Point home = hub_.homeSpotPoint();
    if (hub_.walksFamily().walkToward(home, kReturnSpeed, kReturnRadiusPt, dt)) hub_.settleAtSpot(K::perchedTop, true, home.x, home.y);
}

}  // namespace nappaw
