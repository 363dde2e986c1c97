// What the stretch window asks of the world: the quiet or announced call, putting the pet back
// on its furniture when the desktop comes back, and the two hooks through which the world tells
// the stretch windows about arrivals (taking the pet off the desktop for a set is the commands').
#include <utility>

#include "world/PlaygroundWorld.hpp"
#include "world/clips/ClipDirection.hpp"
#include "world/commands/Commands.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/shadow/ContactShadow.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

}  // namespace

void PlaygroundWorld::callPetOver(bool announce) {
    if (announce) {
        (void)commands_->callPetOver();
        return;
    }
    if (isPetHere() && !isWaitingIncomingBeat_.value()) {
        // Already here: shown again, without the line.
        if (isPlaygroundHidden()) commands_->revealPlayground();
        commands_->closeTreeCard();
        return;
    }
    // The same call without its cue: no player is reachable while it runs.
    struct Muted {
        MacHapticPlayer*& slot;
        MacHapticPlayer* kept;
        ~Muted() { slot = kept; }
    } muted{haptics_, std::exchange(haptics_, nullptr)};
    (void)commands_->callPetOver();
}

void PlaygroundWorld::refreshSkinMotionState(bool skinChanged) {
    if (skinChanged) {
        // Worked out for the skin that was: built again on first use.
        cachedPetProfile_.reset();
        cachedPostureClips_.reset();
        walks_->forgetWalkGait();
    }
    // The stage plays the clips of the skin that stands now (the cat when the chosen skin
    // cannot walk).
    clipDirection_->syncClipCatalogWithSkin();

    // A stretch before the walk to the watch rests on the spot it was prepared on.
    const bool inStretchPrep = activity_.value().kind == K::sedentaryStretchPrep;
    const K spot = inStretchPrep ? sedentaryPrepSpot_.kind : activity_.value().kind;
    const bool catTree = furnitureKind() == MacFurnitureKind::catTree;
    std::optional<Point> seat;
    bool spotWithdrawn = false;
    switch (spot) {
        case K::perchedTop: seat = homeSpotPoint(); break;
        case K::perchedMid:
            if (treeHasDistinctMidPerch()) {
                seat = treeMidPerchPoint();
            } else {
                spotWithdrawn = true;
            }
            break;
        case K::scratchingPost:
            if (catTree) {
                seat = treePostSpotPoint();
            } else {
                spotWithdrawn = true;
            }
            break;
        default: break;
    }
    if (spotWithdrawn) {
        // The furniture of this skin has no such spot: the pet rests on top instead.
        if (inStretchPrep) {
            sedentaryPrepSpot_ = K::perchedTop;
        } else {
            setActivity(K::perchedTop);
        }
        resetBodyTransform();
        setPetPos(homeSpotPoint());
        // The shadow follows the pet to its new spot at once.
        contactShadow_->updateContactShadow();
        return;
    }
    if (seat) {
        resetBodyTransform();
        setPetPos(*seat);
    }
    // The drawn shadow starts afresh where the pet is now.
    contactShadow_->forgetContactShadow();
}

void PlaygroundWorld::arrivalDidSettle() {
    // A copy: the hook may clear or replace itself.
    if (auto hook = onArrivalSettled) hook();
}

void PlaygroundWorld::cancelStretchArrivalWait() {
    if (auto hook = onStretchArrivalCancelled) hook();
}

}  // namespace nappaw
