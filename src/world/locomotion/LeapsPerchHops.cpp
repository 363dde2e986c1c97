// Hops onto the cat tree's spots, the per-frame step of a hop and what the pet does once it
// arrives.
#include <algorithm>
#include <cmath>

#include "characters/CharacterDirector.hpp"
#include "characters/SkinCatalog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "world/WandInputMonitor.hpp"
#include "world/WorldHub.hpp"
#include "world/gaze/Gaze.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/locomotion/Settling.hpp"
#include "world/props/Props.hpp"
#include "world/props/TreeBall.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using Arrival = PlaygroundPerchHopArrival;

// A spot closer than this is taken without a leap (points).
constexpr double kPlaceWithoutLeapPt = 12;

// The point and activity of a tree spot; a middle perch that is not distinct is the top.
std::pair<Point, PlaygroundActivity> treeSpot(const WorldHub& world, const PlaygroundActivity& spot) {
    // When the tree has no separate middle level, point and activity change together: the pet goes
    // to the home point and is recorded as perchedTop, so the two cannot disagree.
    if (spot.kind == K::perchedMid) {
        if (world.treeHasDistinctMidPerch()) return {world.treeMidPerchPoint(), spot};
        return {world.homeSpotPoint(), PlaygroundActivity(K::perchedTop)};
    }
    if (spot.kind == K::scratchingPost) return {world.treePostSpotPoint(), spot};
    return {world.homeSpotPoint(), spot};
}

}  // namespace

// Starts a hop to a tree spot, or puts the pet there at once when it is near, when motion is
// reduced or when startJump refuses. The arrival is applied here in those cases; after a completed
// flight stepHopArrival applies the stored one.
void Leaps::startPerchHop(const Activity& spotActivity, PerchHopArrival arrival) {
    const auto [spot, activity] = treeSpot(hub_, spotActivity);
    const Point pet = hub_.petPos().value();
    // A pet 6 points right of and 8 below the spot is 10 away, under the limit of 12, and is
    // placed directly.
    if (std::hypot(spot.x - pet.x, spot.y - pet.y) < kPlaceWithoutLeapPt || hub_.isReduceMotion()) {
        hub_.setActivity(activity);
        hub_.setPetPos(spot);
        applyHopArrival(arrival);
        return;
    }
    if (hub_.petGaze().value() != PetCursorGaze{}) hub_.setPetGaze({});
    hub_.propsFamily().endPropVisit();
    // Read before hopping overwrites it, because the restore below needs the activity the pet is
    // leaving.
    const Activity old = hub_.activity().value();
    hub_.setActivity(K::hopping);
    hub_.director().setPresence(PelkoPresence::awake);
    // Destination and arrival are stored before the leap starts; stepHopArrival reads them when
    // the pet lands.
    hub_.locomotion().hopDestination = HopDestination::perch(activity);
    hub_.locomotion().hopArrival = arrival;
    // Only a pet that leaves a tree spot gets a restore point. It must be set before startJump,
    // which derives mayGiveUp from it.
    if (old.kind == K::perchedTop || old.kind == K::perchedMid || old.kind == K::scratchingPost) {
        hub_.locomotion().leapMayGiveUpRestore = PlaygroundLeapRestore{old, pet};
    }
    std::weak_ptr<const void> world = hub_.lifetime();
    const Activity wanted = activity;
    // Each call works out the spot afresh, so a point that has moved since the start is picked up.
    // The lifetime handle keeps the callback from using hub_ once the world is gone; it then gives
    // nullopt.
    const bool started = startJump(false, std::nullopt, [this, world, wanted]() -> std::optional<Point> {
        auto alive = world.lock();
        if (!alive) return std::nullopt;
        return treeSpot(hub_, wanted).first;
    });
    if (started) return;
    // No leap is running, so the destination is cleared and cannot be mistaken for that of a later
    // landing.
    hub_.locomotion().hopDestination.reset();
    hub_.settleAtSpot(activity, true, spot.x, spot.y);
    applyHopArrival(arrival);
}

void Leaps::stepHopArrival(double dt) {
    switch (stepLeap(dt)) {
        case LeapStepResult::flying: return;
        case LeapStepResult::arrived: {
            // Copied before the reset, as the cases below still need it. A landing with no stored
            // destination counts as the top perch.
            const HopDestination destination =
                hub_.locomotion().hopDestination.value_or(HopDestination::perch(K::perchedTop));
            hub_.locomotion().hopDestination.reset();
            switch (destination.kind) {
                case HopDestination::Kind::floorThenPause: hub_.settlingFamily().startGroundPause(destination.pauseSeconds, false); return;
                case HopDestination::Kind::floorThenReturn: hub_.settlingFamily().startGroundPause(0, true); return;
                case HopDestination::Kind::perch: {
                    // Resolved again on landing, since the middle perch may no longer be a level
                    // of its own by then.
                    const auto [spot, activity] = treeSpot(hub_, destination.perchActivity);
                    hub_.settleAtSpot(activity, false, spot.x, spot.y);
                    applyHopArrival(hub_.locomotion().hopArrival);
                    return;
                }
            }
            return;
        }
        case LeapStepResult::stopped: {
            // A stopped leap ends on the top perch whatever spot was asked for, and the stored
            // arrival is not applied.
            const Point home = hub_.homeSpotPoint();
            hub_.settleAtSpot(K::perchedTop, true, home.x, home.y);
            return;
        }
    }
}

// The cases that break share the wand poll, gaze update and power refresh at the end. playTreeBall
// and dozing return early with the power refresh alone, so they leave the gaze untouched.
void Leaps::applyHopArrival(PerchHopArrival arrival) {
    switch (arrival.kind) {
        case Arrival::Kind::awakeFacing:
            hub_.director().setPresence(PelkoPresence::awake);
            hub_.setFacingLeft(arrival.facesLeft);
            break;
        case Arrival::Kind::playTreeBall:
            hub_.director().setPresence(PelkoPresence::awake);
            hub_.treeBallFamily().playTreeBall(arrival.userInitiated);
            hub_.refreshExecutionPowerState();
            return;
        case Arrival::Kind::dozing:
            hub_.settlingFamily().startSleepWithYawn();
            hub_.refreshExecutionPowerState();
            return;
        case Arrival::Kind::awakeHappy:
            hub_.director().setPresence(PelkoPresence::awake);
            hub_.director().send(CharacterEvent::simple(CharacterEvent::Kind::happy));
            hub_.pulseSettleSquash();
            break;
        case Arrival::Kind::scratch:
            hub_.director().setPresence(PelkoPresence::awake);
            hub_.setFacingLeft(false);
            // The poke event goes only to skins other than the default one.
            if (hub_.clipSkinID() != SkinCatalog::kDefaultSkinID) {
                hub_.director().send(CharacterEvent::simple(CharacterEvent::Kind::poke));
            }
            break;
        case Arrival::Kind::awake: hub_.director().setPresence(PelkoPresence::awake); break;
    }
    // The poll comes first because the gaze update reads the mouse location from the same monitor.
    hub_.wandInput().poll(true);
    hub_.gazeFamily().updatePetGaze(hub_.wandInput().mouseScreenLocation);
    hub_.refreshExecutionPowerState();
}

}  // namespace nappaw
