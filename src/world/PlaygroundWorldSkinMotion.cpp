// The skin in use taken up again: what was worked out for the previous skin dropped, the
// stage's clips synced with the skin that stands, and a pet resting on its furniture put back
// on its spot (the stretch windows, the tray, the den and the app call it when the desktop or
// the skin changes).
#include "world/PlaygroundWorld.hpp"
#include "world/clips/ClipDirection.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/shadow/ContactShadow.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

}  // namespace

void PlaygroundWorld::refreshSkinMotionState(bool skinChanged) {
    if (skinChanged) {
        // Worked out for the skin that was: built again on first use.
        cachedPetProfile_.reset();
        cachedPostureClips_.reset();
        walksFamily().forgetWalkGait();
    }
    // The stage plays the clips of the skin that stands now (the cat when the chosen skin
    // cannot walk).
    clipDirectionFamily().syncClipCatalogWithSkin();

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
        contactShadowFamily().updateContactShadow();
        return;
    }
    if (seat) {
        resetBodyTransform();
        setPetPos(*seat);
    }
    // The drawn shadow starts afresh where the pet is now.
    contactShadowFamily().forgetContactShadow();
}

}  // namespace nappaw
