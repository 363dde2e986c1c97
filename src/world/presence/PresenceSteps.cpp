// The per-frame steps of the pet's comings and goings: the walk-in from the screen edge onto the
// tree (the walk-in clip, a ground walk, a leap), the walk home when an entrance cannot go on or
// a trip nobody answered brings the pet back, and the hop down of a walk-out to its stop point
// before the run-off.
#include <cmath>
#include <optional>
#include <vector>

#include "base/Published.hpp"
#include "clips/Diz77ClipManifest.hpp"
#include "clips/Diz77ClipPlan.hpp"
#include "characters/PetMotionSlot.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundLocomotionState.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/PlaygroundTouchState.hpp"
#include "world/WorldHub.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using Leg = PlaygroundMoveLeg;

// The entrance gives up after the walk's own time plus this (seconds), or after the fixed
// time when no gait tells the walk's time.
constexpr double kArrivalSlackSeconds = 12;
constexpr double kArrivalNoGaitSeconds = 29;
// The walk-in clip is waited for at most this long from the start of the entrance (seconds).
constexpr double kEntryClipWaitSeconds = 4.5;
// The walk-in clip needs this much room beyond its own width before the stop point (points).
constexpr double kEntryClipRoomPt = 24;
// Walking straight home without clips (points per second, arrival radius in points).
constexpr double kClimbInSpeed = 520;
constexpr double kFailedClimbSpeed = 420;
constexpr double kArrivalRadiusPt = 12;
// The walk-out hops to its stop point, then runs off the screen edge (points per second;
// arrival radius in points).
constexpr double kHopFallbackSpeed = 560;
constexpr double kHopArrivalRadiusPt = 12;

}  // namespace

// MARK: - Entrance

bool Presence::stepArrival(PetTravelReason reason, double dt, double now) {
    auto& L = hub_.locomotion();
    if (!hub_.canPlayCatalogClips() || hub_.isReduceMotion() || hub_.isPlaygroundHidden() ||
        (L.moveLeg && now - L.arrivalWalkStartedAt > L.arrivalWalkDeadline)) {
        if (L.groundWalk || L.leap) hub_.abortLocomotion(false);
        return false;
    }

    if (!L.moveLeg) {
        L.arrivalWalkStartedAt = now;
        const bool fromLeft = prefersLeftEdge();
        const double stopX = nearEdgeStopPoint().x;
        const double width = hub_.canvasSize().value().width;
        const auto seconds = hub_.walksFamily().walkSeconds(std::abs(stopX - hub_.petPos().value().x));
        L.arrivalWalkDeadline = seconds ? *seconds + kArrivalSlackSeconds : kArrivalNoGaitSeconds;

        const auto& manifest = hub_.clipStage().catalog()->manifest;
        const Diz77ClipInfo* entry = manifest.resolvedClip(PetMotionSlot::walkIn, hub_.services().params,
                                                           hub_.services().fallbackNotes);
        L.arrivalEntryPlaying = false;
        if (entry && entry->loopStart) {
            const double entryWidth = (entry->size.width - entry->anchorX) * hub_.pointsPerClipPixel() * entry->scale;
            const bool room = fromLeft ? stopX > entryWidth + kEntryClipRoomPt
                                       : width - entryWidth - kEntryClipRoomPt > stopX;
            if (room) {
                const Point oldPos = hub_.petPos().value();
                const bool oldFacing = hub_.facingLeft().value();
                hub_.setPetPos({fromLeft ? entryWidth : width - entryWidth, oldPos.y});
                hub_.setFacingLeft(!fromLeft);
                Diz77ClipStep step;
                step.clip = entry->id;
                step.startFrame = 0;
                step.endFrame = *entry->loopStart;
                step.rate = 1.0f;
                L.arrivalEntryPlaying = hub_.requestClip(Diz77ClipPlan::Kind::locomotion, {step},
                                                         {.underlay = CharacterState::idle, .holdState = std::nullopt,
                                                          .endsInSit = false, .holdsLastFrame = true},
                                                         ClipRequestStart::start());
                if (!L.arrivalEntryPlaying) {
                    hub_.setPetPos(oldPos);
                    hub_.setFacingLeft(oldFacing);
                }
            }
        }
        L.moveLeg = L.arrivalEntryPlaying ? Leg::walk : hub_.leapsFamily().walkOrLeapTo(stopX);
        if (hub_.presence().localView().is<LocalPetView::Incoming>()) hub_.presence().bringPetHome();
        return L.moveLeg != Leg::fallback;
    }

    switch (*L.moveLeg) {
        case Leg::walk:
            if (L.arrivalEntryPlaying) {
                // Wait while the stage still plays the walk-in clip, up to its time limit.
                const auto& plan = hub_.clipStage().activePlan();
                const Diz77ClipInfo* entry = hub_.clipStage().catalog()->manifest.resolvedClip(
                    PetMotionSlot::walkIn, hub_.services().params, hub_.services().fallbackNotes);
                const bool entryPlays = plan && entry && !plan->steps.empty() &&
                                        plan->steps.front().clip == entry->id &&
                                        hub_.clipStage().phase().value() != Diz77ClipStage::Phase::holding;
                if (entryPlays && now - L.arrivalWalkStartedAt <= kEntryClipWaitSeconds) return true;
                L.arrivalEntryPlaying = false;
                L.moveLeg = hub_.leapsFamily().walkOrLeapTo(nearEdgeStopPoint().x);
            } else {
                L.moveLeg = hub_.leapsFamily().stepWalkLeg(now);
            }
            break;
        case Leg::leap:
            if (hub_.leapsFamily().stepLeap(dt) != LeapStepResult::flying) {
                hub_.setShowPawLandingMarks(false);
                if (hub_.presence().localView().is<LocalPetView::Incoming>()) hub_.presence().bringPetHome();
                const Point home = hub_.homeSpotPoint();
                hub_.settleAtSpot(K::perchedTop, false, home.x, home.y);
                speakArrivalLine(reason);
            }
            return true;
        case Leg::fallback: break;
    }
    return L.moveLeg != Leg::fallback;
}

// MARK: - The walks home

void Presence::stepClimbInArrival(double dt, double now) {
    const PetTravelReason reason = hub_.activity().value().reason;
    if (stepArrival(reason, dt, now)) return;
    const Point home = hub_.homeSpotPoint();
    if (!hub_.walksFamily().walkToward(home, kClimbInSpeed, kArrivalRadiusPt, dt)) return;
    hub_.setShowPawLandingMarks(false);
    if (hub_.presence().localView().is<LocalPetView::Incoming>()) hub_.presence().confirmArrivalHere();
    hub_.settleAtSpot(K::perchedTop, true, home.x, home.y);
    speakArrivalLine(reason);
}

void Presence::stepReturnFailedClimb(double dt, double now) {
    if (hub_.canPlayCatalogClips() && hub_.walksFamily().currentWalkGait() && hub_.leapsFamily().stepReturnToTree(dt, now)) return;
    const Point home = hub_.homeSpotPoint();
    if (hub_.walksFamily().walkToward(home, kFailedClimbSpeed, kArrivalRadiusPt, dt)) {
        hub_.settleAtSpot(K::perchedTop, true, home.x, home.y);
    }
}

// MARK: - The hop down of a walk-out

void Presence::stepDepartureHop(double dt) {
    const Point target =
        hub_.touch().departingHopLandingOverride.value_or(Point{nearEdgeStopPoint().x, hub_.floorY()});
    if (!hub_.locomotion().moveLeg) {
        const bool started =
            hub_.leapsFamily().startJump(false, std::nullopt, [this, life = hub_.lifetime(), target]() -> std::optional<Point> {
                const auto held = life.lock();
                if (!held || hub_.activity().value().kind != K::departingHopDown) return std::nullopt;
                return target;
            });
        hub_.locomotion().moveLeg = started ? Leg::leap : Leg::fallback;
    }
    if (hub_.locomotion().moveLeg == Leg::leap) {
        switch (hub_.leapsFamily().stepLeap(dt)) {
            case LeapStepResult::flying: return;
            case LeapStepResult::arrived: break;
            case LeapStepResult::stopped: hub_.locomotion().moveLeg = Leg::fallback; return;
        }
    } else {
        if (!hub_.walksFamily().walkToward(target, kHopFallbackSpeed, kHopArrivalRadiusPt, dt)) return;
        hub_.setPetPos(target);
        hub_.pulseSettleSquash();
    }
    hub_.setPetPos(target);
    hub_.setFacingLeft(prefersLeftEdge());
    const PlaygroundActivity a = hub_.activity().value();
    hub_.locomotion().moveLeg.reset();  // the run-off starts its own leg
    hub_.setActivity(PlaygroundActivity::departingRunOff(a.device, a.reason, a.mode));
}

}  // namespace nappaw
