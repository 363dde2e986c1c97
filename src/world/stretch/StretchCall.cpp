// The stretch windows' call of the pet and the hooks through which the world tells them about
// arrivals (taking the pet off the desktop for a set is the commands').
#include "world/stretch/StretchCall.hpp"

#include <utility>

#include "base/Published.hpp"
#include "world/WorldHub.hpp"
#include "world/commands/Commands.hpp"

namespace nappaw {

StretchCall::StretchCall(WorldHub& hub) : hub_(hub) {}

StretchCall::~StretchCall() = default;

void StretchCall::callPetOver(bool announce) {
    Commands& commands = hub_.commandsFamily();
    if (announce) {
        (void)commands.callPetOver();
        return;
    }
    if (hub_.isPetHere() && !hub_.isWaitingIncomingBeat().value()) {
        // Already here: shown again, without the line.
        if (hub_.isPlaygroundHidden()) commands.revealPlayground();
        commands.closeTreeCard();
        return;
    }
    // The same call without its cue: no player is reachable while it runs.
    struct Muted {
        WorldHub& hub;
        MacHapticPlayer* kept;
        ~Muted() { hub.setHapticPlayer(kept); }
    } muted{hub_, hub_.haptics()};
    hub_.setHapticPlayer(nullptr);
    (void)commands.callPetOver();
}

void StretchCall::arrivalDidSettle() {
    // A copy: the hook may clear or replace itself.
    if (auto hook = onArrivalSettled) hook();
}

void StretchCall::cancelStretchArrivalWait() {
    if (auto hook = onStretchArrivalCancelled) hook();
}

}  // namespace nappaw
