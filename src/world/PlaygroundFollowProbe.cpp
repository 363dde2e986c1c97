#include "world/PlaygroundFollowProbe.hpp"

#include <algorithm>

namespace nappaw {

std::int64_t PlaygroundFollowProbe::activityScore(const Inputs& in) {
    const bool working = !in.coarse && !in.screenAsleep && !in.screenLocked && !in.fullscreenOrSharing &&
                         in.continuousActiveSeconds >= kActiveThresholdSeconds;
    return working ? kActiveScore : kIdleScore;
}

PlaygroundFollowProbe::Outcome PlaygroundFollowProbe::step(ComputerFollowGate& gate, const Inputs& in) {
    if (in.viewIsHere) {
        gate.wasHereOnThisComputer = true;
        gate.needsIdleRearm = false;
        gate.sawAwayOrIdleSinceLock = false;
        gate.lastAttemptedVersion.reset();
        return Outcome::idleBehaviours;
    }
    if (gate.wasHereOnThisComputer) {
        // The pet has just gone: it is not called back until the user has been away.
        gate.wasHereOnThisComputer = false;
        gate.needsIdleRearm = true;
        gate.sawAwayOrIdleSinceLock = false;
    }
    const bool awake = !in.screenAsleep && !in.screenLocked;
    const bool blocked = in.fullscreenOrSharing || in.playgroundHidden;
    if (gate.needsIdleRearm) {
        if (!awake || (in.idleSeconds >= kAwayIdleSeconds && !in.coarse)) {
            gate.sawAwayOrIdleSinceLock = true;
            return Outcome::idleBehaviours;
        }
        if (!(gate.sawAwayOrIdleSinceLock && !in.coarse && in.idleSeconds < kBackIdleSeconds)) {
            return Outcome::idleBehaviours;
        }
        // The user came back.
        gate.needsIdleRearm = false;
        gate.sawAwayOrIdleSinceLock = false;
    }
    if (!awake || blocked || in.coarse || !in.followYouEnabled) return Outcome::idleBehaviours;
    const bool settledRecently =
        in.secondsSinceLastArrival && *in.secondsSinceLastArrival < kRecentArrivalSeconds;
    if (in.continuousActiveSeconds < kActiveThresholdSeconds || !in.viewIsWindow || settledRecently) {
        return Outcome::idleBehaviours;
    }
    if (gate.lastAttemptedVersion == in.stateVersion) return Outcome::idleBehaviours;
    gate.lastAttemptedVersion = in.stateVersion;
    if (!in.locationIsHere && !in.travelingOrLeaving && !in.waitingIncomingBeat && in.activityAllowsFollow) {
        return Outcome::requestFollow;
    }
    gate.lastAttemptedVersion.reset();
    return Outcome::endTick;
}

double PlaygroundFollowProbe::remainingHysteresis(bool followYouEnabled, std::optional<double> secondsSinceLastArrival,
                                                  std::optional<double> secondsSinceLeftHere) {
    if (!followYouEnabled) return 0;
    const double hold = PetPresence::kHysteresisSeconds;
    double remaining = 0;
    for (const auto& since : {secondsSinceLastArrival, secondsSinceLeftHere}) {
        // A date ahead of this clock counts as just now: the hold never exceeds its length.
        if (since && *since < hold) remaining = std::max(remaining, hold - std::max(*since, 0.0));
    }
    return remaining;
}

}  // namespace nappaw
