// The prerecorded window clips: which one matches the live state, the window it is aligned
// to, whether its movie on screen stands for the pet, and the stage's own hang clips.
#include <cmath>

#include "characters/SkinCatalog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "props/MacPropStyle.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "windows/Diz77HangClipSteps.hpp"
#include "windows/MacFlowClipCatalog.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw {

namespace {

using FlowK = PlaygroundActivity::Kind;

// A wand pounce this close to the home spot still counts as resting on the tree top.
constexpr double kFlowRimHomeSlackPt = 18;

// Strolling on a window and falling from one are left out, so flowWindowRect gives no window for
// them even while a perch is still recorded.
bool flowHoldsWindow(FlowK kind) {
    return kind == FlowK::jumpingToWindow || kind == FlowK::windowPerched || kind == FlowK::windowPawingEdge ||
           kind == FlowK::windowHanging || kind == FlowK::windowClimbingUp;
}

}  // namespace

// A null catalog is allowed: flowClips then answers with an empty one. Replacing the catalog drops
// this owner's share of the old one, so a reference taken earlier from flowClips must not be kept
// across this call.
void PlaygroundWorld::installFlowClips(std::shared_ptr<const MacFlowClipCatalog> catalog) {
    flowClips_ = std::move(catalog);
}

const MacFlowClipCatalog& PlaygroundWorld::flowClips() const {
    static const MacFlowClipCatalog kNone;
    return flowClips_ ? *flowClips_ : kNone;
}

void PlaygroundWorld::setFlowOverlayReadyClipID(std::optional<std::string> clipID) {
    flowOverlayReadyClipID_.set(std::move(clipID));
}

// Doubles as the gate for the window clips: liveFlowClipID names nothing unless a rect comes back.
// A recorded perch alone is not enough; the activity must also be one that holds the window.
std::optional<Rect> PlaygroundWorld::flowWindowRect() const {
    if (!flowWindowMotionEnabled_.value() || !canPlayCatalogClips()) return std::nullopt;
    if (clipSkinID() != SkinCatalog::kDefaultSkinID || !isPetHere() || isPlaygroundHidden()) return std::nullopt;
    const FlowK kind = activity_.value().kind;
    const auto& perch = activeWindowPerch_;
    if (perch && flowHoldsWindow(kind)) return perch->windowRect;
    // A fall from a window keeps its clip aligned to the window it left (set by the falls).
    return std::nullopt;
}

std::optional<std::string> PlaygroundWorld::liveFlowClipID() const {
    if (!flowWindowRect()) return std::nullopt;
    const FlowK kind = activity_.value().kind;
    const bool hangOrClimb = kind == FlowK::windowHanging || kind == FlowK::windowClimbingUp;
    if (hangOrClimb && canUseStageHangClips()) return std::nullopt;
    std::string_view id;
    if (kind == FlowK::windowClimbingUp) {
        id = MacFlowClipCatalog::kWindowClimbUpID;
    } else if (kind == FlowK::windowHanging) {
        // The ledge kick plays its own clip first.
        if (windowPlays_->ledgeKickUntil().value()) {
            // Only the presence of the kick time is tested, not its value against the clock, so
            // the kick clip stays chosen until that value is cleared.
            id = MacFlowClipCatalog::kLedgeHangKickID;
        } else if (hasWindowHangFlowClip()) {
            id = MacFlowClipCatalog::kWindowHangID;
        } else {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    // The choice above is final: with no movie for the kick, the answer is nullopt and not the
    // plain hang clip.
    if (!flowClips().firstClipHasMovie(id)) return std::nullopt;
    return std::string(id);
}

// A ready clip counts only while some clip is live, so a leftover ready ID cannot stand for the
// pet once the hang is over. With the hang movie ready and the climb live, the answer is still
// true if both are window clips, which spans the time until the climb movie is ready.
bool PlaygroundWorld::isFlowOverlayCovering() const {
    const auto live = liveFlowClipID();
    if (!live) return false;
    const auto& ready = flowOverlayReadyClipID_.value();
    if (!ready) return false;
    // While one window clip hands over to another, the one still on screen stands for the pet.
    return *ready == *live || (MacFlowClipCatalog::isWindowClip(*ready) && MacFlowClipCatalog::isWindowClip(*live));
}

bool PlaygroundWorld::isFlowClimbOverlayReady() const { return isFlowOverlayCovering(); }

bool PlaygroundWorld::showsTreeTopFrontRim() const {
    const Activity& a = activity_.value();
    bool atHome = a.kind == FlowK::perchedTop || (a.kind == FlowK::sedentaryStretchPrep &&
                                                  sedentaryPrepSpot_.kind == FlowK::perchedTop);
    if (a.kind == FlowK::wandPouncePrep) {
        const Point home = homeSpotPoint();
        const Point at = petPos_.value();
        // An offset of 10 by 12 points is about 15.6 away and still counts as home; 15 by 15 is
        // about 21.2 and does not.
        atHome = std::hypot(at.x - home.x, at.y - home.y) <= kFlowRimHomeSlackPt;
    }
    if (!atHome || furnitureKind() != MacFurnitureKind::catTree) return false;
    const auto tree = resolvedTreeFurniture();
    if (!tree || !tree->topRimFrontAssetName) return false;
    if (!isPetBodilyHere() || isFlowOverlayCovering() || locomotion_.leap) return false;
    const auto& plan = clipStage_->activePlan();
    return !plan || plan->kind != Diz77ClipPlan::Kind::locomotion;
}

// Asks for both steps because liveFlowClipID gives up the overlay for the hang and the climb
// together on this answer. If one step were enough, the other half could be left with neither a
// stage clip nor an overlay.
bool PlaygroundWorld::canUseStageHangClips() const {
    if (!canPlayCatalogClips() || isReduceMotion() || clipSkinID() != SkinCatalog::kDefaultSkinID) return false;
    return hangLoopStep().has_value() && hangClimbStep().has_value();
}

bool PlaygroundWorld::hasFlowClip(std::string_view clipID) const { return flowClips().hasClipWithMovie(clipID); }

// The namespace prefix is needed: an unqualified name would find this member, which takes no
// argument.
bool PlaygroundWorld::hasWindowHangFlowClip() const { return nappaw::hasWindowHangFlowClip(flowClips()); }

// A duration comes back whether or not the clip has a movie, so it does not show that the clip can
// play.
std::optional<double> PlaygroundWorld::flowClipDurationSeconds(std::string_view clipID) const {
    const MacFlowClipCatalog::Clip* clip = flowClips().firstClip(clipID);
    if (!clip) return std::nullopt;
    return clip->durationSeconds;
}

std::optional<Diz77PostureClips::HubTransitionStep> PlaygroundWorld::hangLoopStep() const {
    const auto& catalog = clipStage_->catalog();
    if (!catalog) return std::nullopt;
    return Diz77HangClipSteps::hangLoopStep(*catalog, services_.params.motionLibrary(), services_.pendingReview);
}

std::optional<Diz77PostureClips::HubTransitionStep> PlaygroundWorld::hangClimbStep() const {
    const auto& catalog = clipStage_->catalog();
    if (!catalog) return std::nullopt;
    return Diz77HangClipSteps::hangClimbStep(*catalog, services_.params.motionLibrary(), services_.pendingReview);
}

std::vector<Diz77PostureClips::HubTransitionStep> PlaygroundWorld::hangDropSteps() const {
    const auto& catalog = clipStage_->catalog();
    if (!catalog) return {};
    return Diz77HangClipSteps::hangDropSteps(*catalog, services_.params.motionLibrary(), services_.pendingReview);
}

}  // namespace nappaw
