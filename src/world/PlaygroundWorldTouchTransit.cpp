// The end of a held fall on the floor: a walk-out paused by a grab runs off from where the pet
// lands (the grabs of a pet walking in or out are the presence family's).
#include "world/PlaygroundWorld.hpp"
#include "world/falls/Falls.hpp"
#include "world/reactions/Reactions.hpp"

namespace nappaw {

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

}  // namespace nappaw
