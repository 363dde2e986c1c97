// Hops onto the cat tree's spots, the per-frame step of a hop and what the pet does once it
// arrives.
#include <algorithm>
#include <cmath>

#include "characters/CharacterDirector.hpp"
#include "characters/SkinCatalog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/props/TreeBall.hpp"
#include "world/props/Props.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using Arrival = PlaygroundPerchHopArrival;

// A spot closer than this is taken without a leap (points).
constexpr double kPlaceWithoutLeapPt = 12;

// The point and activity of a tree spot; a middle perch that is not distinct is the top.
std::pair<Point, PlaygroundActivity> treeSpot(const PlaygroundWorld& world, const PlaygroundActivity& spot) {
    if (spot.kind == K::perchedMid) {
        if (world.treeHasDistinctMidPerch()) return {world.treeMidPerchPoint(), spot};
        return {world.homeSpotPoint(), PlaygroundActivity(K::perchedTop)};
    }
    if (spot.kind == K::scratchingPost) return {world.treePostSpotPoint(), spot};
    // Any kind other than the middle perch or the post gets the home point, with its activity
    // passed through unchanged.
    return {world.homeSpotPoint(), spot};
}

}  // namespace

// Puts the pet on a tree spot at once or starts a leap there. When no leap runs, the arrival is
// applied here; otherwise it is stored and stepHopArrival applies it on landing.
void PlaygroundWorld::startPerchHop(const Activity& spotActivity, PerchHopArrival arrival) {
    // The resolved activity can differ from the requested one, so everything below uses the
    // resolved one.
    const auto [spot, activity] = treeSpot(*this, spotActivity);
    const Point pet = petPos_.value();
    // A pet 6 points across and 8 down from the spot is 10 away and is placed directly; at 9 and
    // 12 it is 15 away and leaps. Exactly 12 still leaps, unless Reduce Motion is on.
    if (std::hypot(spot.x - pet.x, spot.y - pet.y) < kPlaceWithoutLeapPt || isReduceMotion()) {
        setActivity(activity);
        setPetPos(spot);
        applyHopArrival(arrival);
        return;
    }
    if (petGaze_.value() != PetCursorGaze{}) setPetGaze({});
    propsFamily_->endPropVisit();
    // Read before hopping replaces it, because the restore record below needs the spot the pet is
    // leaving.
    const Activity old = activity_.value();
    setActivity(K::hopping);
    director_->setPresence(PelkoPresence::awake);
    locomotion_.hopDestination = HopDestination::perch(activity);
    locomotion_.hopArrival = arrival;
    // Only a leap that begins on a tree spot records a place to go back to, paired with the
    // position read before the hop.
    if (old.kind == K::perchedTop || old.kind == K::perchedMid || old.kind == K::scratchingPost) {
        locomotion_.leapMayGiveUpRestore = PlaygroundLeapRestore{old, pet};
    }
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    const Activity wanted = activity;
    // The target is worked out afresh on each call, so a tree that moves is followed. The weak
    // pointer keeps the closure from extending the world's life.
    const bool started = startJump(false, std::nullopt, [weak, wanted]() -> std::optional<Point> {
        auto self = weak.lock();
        if (!self) return std::nullopt;
        return treeSpot(*self, wanted).first;
    });
    if (started) return;
    // No landing will follow, so the destination is cleared and the pet settles on the spot
    // directly.
    locomotion_.hopDestination.reset();
    settleAtSpot(activity, true, spot.x, spot.y);
    applyHopArrival(arrival);
}

void PlaygroundWorld::stepHopArrival(double dt) {
    switch (stepLeap(dt)) {
        case LeapStepResult::flying: return;
        case LeapStepResult::arrived: {
            // Copied before the reset, since the switch still needs it. A missing destination
            // counts as the top perch.
            const HopDestination destination =
                locomotion_.hopDestination.value_or(HopDestination::perch(K::perchedTop));
            locomotion_.hopDestination.reset();
            switch (destination.kind) {
                case HopDestination::Kind::floorThenPause: startGroundPause(destination.pauseSeconds, false); return;
                case HopDestination::Kind::floorThenReturn: startGroundPause(0, true); return;
                case HopDestination::Kind::perch: {
                    // Resolved again on landing: a middle perch that stopped being distinct during
                    // the flight becomes the top.
                    const auto [spot, activity] = treeSpot(*this, destination.perchActivity);
                    settleAtSpot(activity, false, spot.x, spot.y);
                    applyHopArrival(locomotion_.hopArrival);
                    return;
                }
            }
            return;
        }
        // A stopped leap ends at the home spot whatever its target was, and the stored arrival is
        // not applied.
        case LeapStepResult::stopped: {
            const Point home = homeSpotPoint();
            settleAtSpot(K::perchedTop, true, home.x, home.y);
            return;
        }
    }
}

// Cases that break share the gaze update at the end; the tree ball and dozing return before it, so
// they refresh the power state themselves.
void PlaygroundWorld::applyHopArrival(PerchHopArrival arrival) {
    switch (arrival.kind) {
        case Arrival::Kind::awakeFacing:
            director_->setPresence(PelkoPresence::awake);
            setFacingLeft(arrival.facesLeft);
            break;
        case Arrival::Kind::playTreeBall:
            director_->setPresence(PelkoPresence::awake);
            treeBallFamily().playTreeBall(arrival.userInitiated);
            refreshExecutionPowerState();
            return;
        case Arrival::Kind::dozing:
            startSleepWithYawn();
            refreshExecutionPowerState();
            return;
        case Arrival::Kind::awakeHappy:
            director_->setPresence(PelkoPresence::awake);
            director_->send(CharacterEvent::simple(CharacterEvent::Kind::happy));
            pulseSettleSquash();
            break;
        case Arrival::Kind::scratch:
            director_->setPresence(PelkoPresence::awake);
            setFacingLeft(false);
            if (clipSkinID() != SkinCatalog::kDefaultSkinID) {
                director_->send(CharacterEvent::simple(CharacterEvent::Kind::poke));
            }
            break;
        case Arrival::Kind::awake: director_->setPresence(PelkoPresence::awake); break;
    }
    // Polled first, so the gaze uses the pointer position as it stands after the poll.
    wandInput_->poll(true);
    updatePetGaze(wandInput_->mouseScreenLocation);
    refreshExecutionPowerState();
}

}  // namespace nappaw
