// The prerecorded window clips: which one matches the live state, the window it is aligned
// to, whether its movie on screen stands for the pet, and the stage's own hang clips.
#include <cmath>

#include "characters/SkinCatalog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "props/MacPropStyle.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "windows/Diz77HangClipSteps.hpp"
#include "windows/MacFlowClipCatalog.hpp"
#include "world/WorldHub.hpp"
#include "world/clips/FlowClips.hpp"
#include "world/presence/Presence.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw {

namespace {

using FlowK = PlaygroundActivity::Kind;

// A wand pounce this close to the home spot still counts as resting on the tree top.
constexpr double kFlowRimHomeSlackPt = 18;

// Being in one of these states is only half the condition: flowWindowRect also needs an active
// perch. The jump, the perch and the edge pawing get a window here although liveFlowClipID picks a
// clip only for the hang and the climb.
bool flowHoldsWindow(FlowK kind) {
    return kind == FlowK::jumpingToWindow || kind == FlowK::windowPerched || kind == FlowK::windowPawingEdge ||
           kind == FlowK::windowHanging || kind == FlowK::windowClimbingUp;
}

}  // namespace

FlowClips::FlowClips(WorldHub& hub) : hub_(hub) {}

FlowClips::~FlowClips() = default;

// Passing null puts the family back on the empty catalog that flowClips() falls back to.
void FlowClips::installFlowClips(std::shared_ptr<const MacFlowClipCatalog> catalog) {
    flowClips_ = std::move(catalog);
}

// The reference points into the installed catalog, so don't keep it across another
// installFlowClips, which may release that catalog. The static fallback lives until exit and
// spares callers a null check.
const MacFlowClipCatalog& FlowClips::flowClips() const {
    static const MacFlowClipCatalog kNone;
    return flowClips_ ? *flowClips_ : kNone;
}

void FlowClips::setFlowOverlayReadyClipID(std::optional<std::string> clipID) {
    flowOverlayReadyClipID_.set(std::move(clipID));
}

std::optional<Rect> FlowClips::flowWindowRect() const {
    if (!hub_.flowWindowMotionEnabled().value() || !hub_.canPlayCatalogClips()) return std::nullopt;
    if (hub_.clipSkinID() != SkinCatalog::kDefaultSkinID || !hub_.isPetHere() || hub_.isPlaygroundHidden()) {
        return std::nullopt;
    }
    const FlowK kind = hub_.activity().value().kind;
    const auto& perch = hub_.activeWindowPerch();
    if (perch && flowHoldsWindow(kind)) return perch->windowRect;
    // A fall from a window keeps its clip aligned to the window it left (set by the falls).
    return std::nullopt;
}

// A returned id implies that flowWindowRect had a window at that moment, so the overlay has
// something to align to.
std::optional<std::string> FlowClips::liveFlowClipID() const {
    if (!flowWindowRect()) return std::nullopt;
    const FlowK kind = hub_.activity().value().kind;
    const bool hangOrClimb = kind == FlowK::windowHanging || kind == FlowK::windowClimbingUp;
    // The stage's own clips win for the hang and the climb alike, and this comes before the ledge
    // kick test, so a kick gets no flow clip either while they can play.
    if (hangOrClimb && canUseStageHangClips()) return std::nullopt;
    std::string_view id;
    if (kind == FlowK::windowClimbingUp) {
        id = MacFlowClipCatalog::kWindowClimbUpID;
    } else if (kind == FlowK::windowHanging) {
        // The ledge kick plays its own clip first.
        if (hub_.windowPlaysFamily().ledgeKickUntil().value()) {
            id = MacFlowClipCatalog::kLedgeHangKickID;
        } else if (hasWindowHangFlowClip()) {
            id = MacFlowClipCatalog::kWindowHangID;
        } else {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    // The check runs on the one id already chosen: a ledge kick without a movie gives no clip at
    // all and does not drop back to the hang clip.
    if (!flowClips().firstClipHasMovie(id)) return std::nullopt;
    return std::string(id);
}

bool FlowClips::isFlowOverlayCovering() const {
    const auto live = liveFlowClipID();
    if (!live) return false;
    const auto& ready = flowOverlayReadyClipID_.value();
    if (!ready) return false;
    // While one window clip hands over to another, the one still on screen stands for the pet.
    return *ready == *live || (MacFlowClipCatalog::isWindowClip(*ready) && MacFlowClipCatalog::isWindowClip(*live));
}

bool FlowClips::isFlowClimbOverlayReady() const { return isFlowOverlayCovering(); }

bool FlowClips::showsTreeTopFrontRim() const {
    const PlaygroundActivity& a = hub_.activity().value();
    bool atHome = a.kind == FlowK::perchedTop ||
                  (a.kind == FlowK::sedentaryStretchPrep && hub_.sedentaryPrepSpot().kind == FlowK::perchedTop);
    if (a.kind == FlowK::wandPouncePrep) {
        const Point home = hub_.homeSpotPoint();
        const Point at = hub_.petPos().value();
        // Offsets of 10 and 14 pt give about 17.2 and count as home; 12 and 14 give about 18.4 and
        // do not.
        atHome = std::hypot(at.x - home.x, at.y - home.y) <= kFlowRimHomeSlackPt;
    }
    if (!atHome || hub_.furnitureKind() != MacFurnitureKind::catTree) return false;
    const auto tree = hub_.resolvedTreeFurniture();
    if (!tree || !tree->topRimFrontAssetName) return false;
    if (!hub_.presenceFamily().isPetOnDesk() || isFlowOverlayCovering() || hub_.locomotion().leap) return false;
    const auto& plan = hub_.clipStage().activePlan();
    // No active plan passes; a locomotion plan hides the rim even while the activity still says
    // the pet is at home.
    return !plan || plan->kind != Diz77ClipPlan::Kind::locomotion;
}

bool FlowClips::canUseStageHangClips() const {
    if (!hub_.canPlayCatalogClips() || hub_.isReduceMotion() || hub_.clipSkinID() != SkinCatalog::kDefaultSkinID) {
        return false;
    }
    // Both steps are required because liveFlowClipID gives up the flow clips for hang and climb
    // together on this answer; with only the loop present, the climb would be left without either.
    return hangLoopStep().has_value() && hangClimbStep().has_value();
}

bool FlowClips::hasFlowClip(std::string_view clipID) const { return flowClips().hasClipWithMovie(clipID); }

// The qualified name is needed: the member hides the free function of the same name, and an
// unqualified call would not compile.
bool FlowClips::hasWindowHangFlowClip() const { return nappaw::hasWindowHangFlowClip(flowClips()); }

// A length says nothing about the movie, which is not checked here; hasFlowClip answers that.
std::optional<double> FlowClips::flowClipDurationSeconds(std::string_view clipID) const {
    const MacFlowClipCatalog::Clip* clip = flowClips().firstClip(clipID);
    if (!clip) return std::nullopt;
    return clip->durationSeconds;
}

// This reads the stage's clip catalog, not the installed flow clips, and looks the step up afresh
// on each call, so a changed stage catalog takes effect at once.
std::optional<Diz77PostureClips::HubTransitionStep> FlowClips::hangLoopStep() const {
    const auto& catalog = hub_.clipStage().catalog();
    if (!catalog) return std::nullopt;
    const auto& services = hub_.services();
    return Diz77HangClipSteps::hangLoopStep(*catalog, services.params.motionLibrary(), services.pendingReview);
}

std::optional<Diz77PostureClips::HubTransitionStep> FlowClips::hangClimbStep() const {
    const auto& catalog = hub_.clipStage().catalog();
    if (!catalog) return std::nullopt;
    const auto& services = hub_.services();
    return Diz77HangClipSteps::hangClimbStep(*catalog, services.params.motionLibrary(), services.pendingReview);
}

// Without a stage catalog the list is empty, so a caller that loops over it does nothing.
std::vector<Diz77PostureClips::HubTransitionStep> FlowClips::hangDropSteps() const {
    const auto& catalog = hub_.clipStage().catalog();
    if (!catalog) return {};
    const auto& services = hub_.services();
    return Diz77HangClipSteps::hangDropSteps(*catalog, services.params.motionLibrary(), services.pendingReview);
}

}  // namespace nappaw
