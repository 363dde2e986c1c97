// The trips that end on the cat tree: the entrance from a screen edge when the pet arrives
// (walk-in clip, ground walk, leap onto the tree) and the way back to the tree from the floor
// (a leap when the tree is in reach, else a walk to a take-off point and a leap). Both run a
// leg at a time from the inline steps of the per-frame step, which walk the pet straight home
// when a trip cannot go on.
#include <algorithm>
#include <cmath>

#include "base/Text.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/PetMotionSlot.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "props/MacPropEntryStand.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/PlaygroundWorldPresenceFamily.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using Leg = PlaygroundMoveLeg;
using WalkStep = PlaygroundGroundWalkStep;

// The entrance gives up after the walk's own time plus this (seconds), or after the fixed
// time when no gait tells the walk's time.
constexpr double kArrivalSlackSeconds = 12;
constexpr double kArrivalNoGaitSeconds = 29;
// The walk-in clip is waited for at most this long from the start of the entrance (seconds).
constexpr double kEntryClipWaitSeconds = 4.5;
// The walk-in clip needs this much room beyond its own width before the stop point (points).
constexpr double kEntryClipRoomPt = 24;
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
constexpr double kClimbInSpeed = 520;
constexpr double kFailedClimbSpeed = 420;
constexpr double kReturnSpeed = 340;
constexpr double kArrivalRadiusPt = 12;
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

// MARK: - Entrance

bool PlaygroundWorld::stepArrival(PetTravelReason reason, double dt, double now) {
    auto& L = locomotion_;
    if (!canPlayCatalogClips() || isReduceMotion() || isPlaygroundHidden() ||
        (L.moveLeg && now - L.arrivalWalkStartedAt > L.arrivalWalkDeadline)) {
        if (L.groundWalk || L.leap) abortLocomotion(false);
        return false;
    }

    if (!L.moveLeg) {
        L.arrivalWalkStartedAt = now;
        const bool fromLeft = entersFromLeft();
        const double stopX = nearEdgeStopX();
        const double width = canvasSize_.value().width;
        const auto seconds = walkSeconds(std::abs(stopX - petPos_.value().x));
        L.arrivalWalkDeadline = seconds ? *seconds + kArrivalSlackSeconds : kArrivalNoGaitSeconds;

        const auto& manifest = clipStage_->catalog()->manifest;
        const Diz77ClipInfo* entry = manifest.resolvedClip(PetMotionSlot::walkIn, services_.params,
                                                           services_.fallbackNotes);
        L.arrivalEntryPlaying = false;
        if (entry && entry->loopStart) {
            const double entryWidth = (entry->size.width - entry->anchorX) * pointsPerClipPixel() * entry->scale;
            const bool room = fromLeft ? stopX > entryWidth + kEntryClipRoomPt
                                       : width - entryWidth - kEntryClipRoomPt > stopX;
            if (room) {
                const Point oldPos = petPos_.value();
                const bool oldFacing = facingLeft_.value();
                setPetPos({fromLeft ? entryWidth : width - entryWidth, oldPos.y});
                setFacingLeft(!fromLeft);
                Diz77ClipStep step;
                step.clip = entry->id;
                step.startFrame = 0;
                step.endFrame = *entry->loopStart;
                step.rate = 1.0f;
                L.arrivalEntryPlaying = requestClip(Diz77ClipPlan::Kind::locomotion, {step},
                                                    {.underlay = CharacterState::idle, .holdState = std::nullopt,
                                                     .endsInSit = false, .holdsLastFrame = true},
                                                    ClipRequestStart::start());
                if (!L.arrivalEntryPlaying) {
                    setPetPos(oldPos);
                    setFacingLeft(oldFacing);
                }
            }
        }
        L.moveLeg = L.arrivalEntryPlaying ? Leg::walk : walkOrLeapTo(stopX);
        if (presence_->localView().is<LocalPetView::Incoming>()) presence_->bringPetHome();
        return L.moveLeg != Leg::fallback;
    }

    switch (*L.moveLeg) {
        case Leg::walk:
            if (L.arrivalEntryPlaying) {
                // Wait while the stage still plays the walk-in clip, up to its time limit.
                const auto& plan = clipStage_->activePlan();
                const Diz77ClipInfo* entry = clipStage_->catalog()->manifest.resolvedClip(
                    PetMotionSlot::walkIn, services_.params, services_.fallbackNotes);
                const bool entryPlays = plan && entry && !plan->steps.empty() &&
                                        plan->steps.front().clip == entry->id &&
                                        clipStage_->phase().value() != Diz77ClipStage::Phase::holding;
                if (entryPlays && now - L.arrivalWalkStartedAt <= kEntryClipWaitSeconds) return true;
                L.arrivalEntryPlaying = false;
                L.moveLeg = walkOrLeapTo(nearEdgeStopX());
            } else {
                L.moveLeg = stepWalkLeg(now);
            }
            break;
        case Leg::leap:
            if (stepLeap(dt) != LeapStepResult::flying) {
                setShowPawLandingMarks(false);
                if (presence_->localView().is<LocalPetView::Incoming>()) presence_->bringPetHome();
                const Point home = homeSpotPoint();
                settleAtSpot(K::perchedTop, false, home.x, home.y);
                presenceFamily().speakArrivalLine(reason);
            }
            return true;
        case Leg::fallback: break;
    }
    return L.moveLeg != Leg::fallback;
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
        Point from = onEntrySide ? Point{nearEdgeStopX(), floor}
                                 : floorSpotBesideFurniture(activity_.value().kind == K::perchedMid, false, pet);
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

void PlaygroundWorld::stepClimbInArrival(double dt, double now) {
    const PetTravelReason reason = activity_.value().reason;
    if (stepArrival(reason, dt, now)) return;
    const Point home = homeSpotPoint();
    if (!walkToward(home, kClimbInSpeed, kArrivalRadiusPt, dt)) return;
    setShowPawLandingMarks(false);
    if (presence_->localView().is<LocalPetView::Incoming>()) presence_->confirmArrivalHere();
    settleAtSpot(K::perchedTop, true, home.x, home.y);
    presenceFamily().speakArrivalLine(reason);
}

void PlaygroundWorld::stepReturnFailedClimb(double dt, double now) {
    if (canPlayCatalogClips() && currentWalkGait() && stepReturnToTree(dt, now)) return;
    const Point home = homeSpotPoint();
    if (walkToward(home, kFailedClimbSpeed, kArrivalRadiusPt, dt)) settleAtSpot(K::perchedTop, true, home.x, home.y);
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
