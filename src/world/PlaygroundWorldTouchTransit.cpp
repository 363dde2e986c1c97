// The end of a held fall on the floor: a walk-out paused by a grab runs off from where the pet
// lands (the grabs of a pet walking in or out are the presence family's); and the cancellation
// of every pointer drag at once.
#include "world/PlaygroundWorld.hpp"

#include "base/Defaults.hpp"
#include "world/falls/Falls.hpp"
#include "world/props/Props.hpp"
#include "world/reactions/Reactions.hpp"
#include "world/touch/Touch.hpp"

namespace nappaw {

using K = PlaygroundActivity::Kind;

void PlaygroundWorld::abortFall() {
    if (!touch_.pendingDepartureResume) return;
    const PlaygroundDepartureResume departure = *touch_.pendingDepartureResume;
    touch_.pendingDepartureResume.reset();
    abortLocomotion(false);
    locomotion_.moveLeg.reset();
    fall_.petVelocity = {};
    setSwingTilt(0);
    touch_.swingVelocity = 0;
    fall_.fallLandUntil.reset();
    fall_.fallLandPlayingFullClip = false;
    touch_.fallLandDestination.reset();
    touch_.fallingIgnoredWindowID.reset();
    falls_->dropFallCandidateCache();
    setPetPos({petPos_.value().x, floorY()});
    setFacingLeft(entersFromLeft());
    setActivity(Activity::departingRunOff(departure.target, departure.reason, departure.mode));
    refreshExecutionPowerState();
    kickMotionLoop();
}

// Every pointer drag ends at once: the pet's press or scruff hold, the tree's and the props'.
void PlaygroundWorld::cancelActiveDrag() {
    touchFamily_->cancelHeadPurr();
    touch_.scruffDragHapticTracker = {};
    touch_.hasFiredImmediateReleaseForCurrentHold = false;
    const bool treeDrag = propsFamily_->furnitureDragStartNormalizedX().has_value();
    const bool propDrag = propsFamily_->propDragStart().has_value();
    if (!isPetPointerDown_ && activity_.value().kind != K::scruffHeld && !treeDrag && !propDrag) return;
    dragResetToken_.set(dragResetToken_.value() + 1);
    isPetPointerDown_ = false;
    touch_.didExceedDragSlop = false;
    propsFamily_->dropFurnitureDrags();
    touch_.heldVelocity = {};
    touch_.pendingTransitArrivalReason.reset();
    // The piece stays where its last move put it, and that place is stored now (the moves
    // wrote nothing while the drag was open).
    if (!isBenchMode() && services_.standardDefaults) {
        Defaults& defaults = *services_.standardDefaults;
        if (treeDrag) {
            DefaultsBatch batch(defaults);
            writeTreePositionKeys();
        }
        if (propDrag) props_.value().save(defaults);
    }
    const auto kind = activity_.value().kind;
    if (touch_.pendingDepartureResume && (kind == K::scruffHeld || kind == K::falling)) {
        abortFall();
        return;
    }
    if (kind == K::scruffHeld) {
        setPetPos(homeSpotPoint());
        setSwingTilt(0);
        touch_.swingVelocity = 0;
        setActivity(K::perchedTop);
    }
}

}  // namespace nappaw
