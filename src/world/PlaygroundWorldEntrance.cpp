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
#include "world/PlaygroundWorld.hpp"
#include "world/presence/Presence.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/props/Props.hpp"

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
constexpr double kCanvasMarginBodies = 0.48;
// Walking straight home without clips (points per second, arrival radius in points).
constexpr double kReturnSpeed = 340;
constexpr double kReturnRadiusPt = 10;
constexpr double kFaceDeadZonePt = 4;

}  // namespace

double PlaygroundWorld::treeTakeoffX(double x, double /*y*/) const {
    // Only a tree style knows the stand in front of its trunk; the placeholder furniture has
    // none, so the pet leaps from where it is.
    const auto tree = resolvedTreeFurniture();
    if (!tree) return x;
    return macPropEntryStandX(*tree, x, homeSpotPoint().x, catTreeRect(), petSize(), canvasSize_.value().width)
        .value_or(x);
}

// MARK: - Legs

bool PlaygroundWorld::startTreeLeap() {
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    return startJump(false, std::nullopt, [weak]() -> std::optional<Point> {
        if (auto self = weak.lock()) return self->homeSpotPoint();
        return std::nullopt;
    });
}

bool PlaygroundWorld::leapEarlyOntoTree() {
    const double body = petSize();
    const Point at = locomotion_.pendingGuidedHandoffTarget.value_or(petPos_.value());
    const double width = canvasSize_.value().width;
    if (std::abs(at.y - floorY()) > kEarlyLeapFloorBandPt || at.x < kEarlyLeapInsetBodies * body ||
        at.x > width - kEarlyLeapInsetBodies * body || !canLeapOntoTree(at.x, at.y)) {
        return false;
    }
    const Point drawn = visibleFootPoint();
    if (!(drawn == petPos_.value())) setPetPos(drawn);
    const Point pet = petPos_.value();
    return canLeapOntoTree(pet.x, pet.y) && startTreeLeap();
}

Leg PlaygroundWorld::walkOrLeapTo(double x) {
    PlaygroundGroundWalkRequest walk;  // no sit-down at the end, rate 1
    walk.targetX = x;
    if (startGroundWalk(walk)) return Leg::walk;
    if (startTreeLeap()) return Leg::leap;
    return Leg::fallback;
}

Leg PlaygroundWorld::stepWalkLeg(double now) {
    switch (stepGroundWalk(now)) {
        case WalkStep::finished: return startTreeLeap() ? Leg::leap : Leg::fallback;
        case WalkStep::gone: return Leg::fallback;
        case WalkStep::running: return leapEarlyOntoTree() ? Leg::leap : Leg::walk;
    }
    return Leg::fallback;
}

// MARK: - Return to the tree

bool PlaygroundWorld::stepReturnToTree(double dt, double now) {
    auto& L = locomotion_;
    if (!canPlayCatalogClips() || isReduceMotion()) {
        if (L.groundWalk || L.leap) abortLocomotion(false);
        return false;
    }

    if (!L.moveLeg) {
        const double body = petSize();
        const double floor = floorY();
        const Point perch = treeHasDistinctMidPerch() ? treeMidPerchPoint() : homeSpotPoint();
        const Point pet = petPos_.value();
        const Point at = L.pendingGuidedHandoffTarget.value_or(pet);
        const bool nearFloor = std::abs(at.y - floor) <= kEarlyLeapFloorBandPt ||
                               (floor - at.y >= 0 && floor - at.y <= kReturnAboveFloorPt);
        if (!nearFloor && !L.groundWalk) return false;

        // The floor point to leave from.
        const Rect tree = catTreeRect();
        const bool fromLeft = entersFromLeft();
        const bool onEntrySide = fromLeft ? pet.x < tree.minX() : pet.x > tree.maxX();
        Point from = onEntrySide
                         ? Point{presenceFamily().nearEdgeStopPoint().x, floor}
                         : propsFamily_->floorSpotBesideFurniture(activity_.value().kind == K::perchedMid, false, pet);
        if (services_.params.motionLibrary() == MotionLibraryVersion::v5 &&
            furnitureKind() == MacFurnitureKind::catTree &&
            (std::abs(from.x - perch.x) > kTakeoffBesidePerchBodies * body ||
             (pet.x - perch.x) * (from.x - perch.x) < 0)) {
            const double margin = kCanvasMarginBodies * body;
            const double x = pet.x >= perch.x ? perch.x + body : perch.x - body;
            from = {std::clamp(x, margin, std::max(margin, canvasSize_.value().width - margin)), floor};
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
                const Point home = homeSpotPoint();
                settleAtSpot(K::perchedTop, false, home.x, home.y);
            }
            return true;
        case Leg::fallback: return false;
    }
    return false;
}

// MARK: - The inline steps that drive them

bool PlaygroundWorld::walkToward(Point target, double speed, double arrivalRadius, double dt) {
    const Point p = petPos_.value();
    const Point d = target - p;
    if (std::abs(d.x) > kFaceDeadZonePt) setFacingLeft(d.x < 0);
    const double distance = std::hypot(d.x, d.y);
    if (distance < arrivalRadius) return true;
    const double step = std::min(distance, speed * dt);
    setPetPos({p.x + d.x / distance * step, p.y + d.y / distance * step});
    return false;
}

void PlaygroundWorld::stepReturningToTree(double dt, double now) {
    // The companion leaving the keys waits for the pet to get back.
    MacTypingCompanion& companion = typing_->typingCompanion();
    if (companion.phase() == MacTypingPhase::leaving) companion.noteStageProgress(now);
    setSwingTilt(swingTilt_.value() * std::pow(0.02, dt));
    if (stepReturnToTree(dt, now)) return;
    const Point home = homeSpotPoint();
    if (walkToward(home, kReturnSpeed, kReturnRadiusPt, dt)) settleAtSpot(K::perchedTop, true, home.x, home.y);
}

}  // namespace nappaw
