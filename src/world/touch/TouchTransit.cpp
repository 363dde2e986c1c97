// The cancellation of every pointer drag at once: the pet's press or scruff hold, the tree's
// and the props'; a pet grabbed on its walk-out falls and runs off (the falls family's end of
// that fall). And what the window plays let go of: a press not yet a drag, the window a falling
// pet ignores.
#include "base/Defaults.hpp"
#include "props/MacPropSelection.hpp"
#include "world/PlaygroundActivity.hpp"
#include "world/PlaygroundTouchState.hpp"
#include "world/WorldHub.hpp"
#include "world/falls/Falls.hpp"
#include "world/props/Props.hpp"
#include "world/touch/Touch.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

}  // namespace

// Every pointer drag ends at once: the pet's press or scruff hold, the tree's and the props'.
void Touch::cancelActiveDrag() {
    cancelHeadPurr();
    PlaygroundTouchState& touch = hub_.touch();
    touch.scruffDragHapticTracker = {};
    touch.hasFiredImmediateReleaseForCurrentHold = false;
    Props& props = hub_.propsFamily();
    const bool treeDrag = props.furnitureDragStartNormalizedX().has_value();
    const bool propDrag = props.propDragStart().has_value();
    if (!hub_.isPetPointerDown() && hub_.activity().value().kind != K::scruffHeld && !treeDrag && !propDrag) return;
    hub_.bumpDragResetToken();
    hub_.markPetPointerDown(false);
    touch.didExceedDragSlop = false;
    props.dropFurnitureDrags();
    touch.heldVelocity = {};
    touch.pendingTransitArrivalReason.reset();
    // The piece stays where its last move put it, and that place is stored now (the moves
    // wrote nothing while the drag was open).
    if (!hub_.isBenchMode() && hub_.services().standardDefaults) {
        Defaults& defaults = *hub_.services().standardDefaults;
        if (treeDrag) {
            DefaultsBatch batch(defaults);
            hub_.writeTreePositionKeys();
        }
        if (propDrag) hub_.props().value().save(defaults);
    }
    const auto kind = hub_.activity().value().kind;
    if (touch.pendingDepartureResume && (kind == K::scruffHeld || kind == K::falling)) {
        hub_.fallsFamily().abortFall();
        return;
    }
    if (kind == K::scruffHeld) {
        hub_.setPetPos(hub_.homeSpotPoint());
        hub_.setSwingTilt(0);
        touch.swingVelocity = 0;
        hub_.setActivity(K::perchedTop);
    }
}

void Touch::releasePressBeforeDrag() {
    if (hub_.isPetPointerDown() && !hub_.touch().didExceedDragSlop) {
        hub_.markPetPointerDown(false);
        hub_.bumpDragResetToken();
    }
}

void Touch::clearFallingIgnoredWindow() { hub_.touch().fallingIgnoredWindowID.reset(); }

}  // namespace nappaw
