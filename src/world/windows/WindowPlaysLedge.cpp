// The ledge route and becoming a hanging pet: whether a window top a little too high may be
// caught from below, where the pet jumps from, and the start of a hang (its hold time, the
// hang model, the hang clip or the startled pose standing in for it).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "characters/PetMotionProfile.hpp"
#include "characters/SkinCatalog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/V5MotionCatalog.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "windows/MacFlowClipCatalog.hpp"
#include "world/PetLeapReach.hpp"
#include "world/WorldHub.hpp"
#include "world/clips/FlowClips.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/touch/Touch.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw {

namespace {

// On a window the pet's x stays this far (bodies) inside the canvas sides; the take-off
// this far from the canvas sides.
constexpr double kLedgeSideMarginBodies = 0.46;
constexpr double kLedgeWalkMarginBodies = 0.48;
// The ledge leap starts this close (bodies) below the catching point: a short, steep jump.
constexpr double kLedgeTakeoffBodies = 0.6;
// The hold before the climb: short when the recorded hang and climb carry the catch; else
// the kick clip's length plus a breath, 3.4 s standing in for a missing kick clip.
constexpr double kLedgeHoldBeforeFlowClimbSeconds = 1.2;
constexpr double kLedgeKickExtraSeconds = 0.4;
constexpr double kLedgeKickClipFallbackSeconds = 3.4;
constexpr std::string_view kLedgeHangLoopID = "hang.loop";

// The plan step of a hub transition step, looping or not.
Diz77ClipStep ledgeClipStep(const Diz77PostureClips::HubTransitionStep& hub, bool loops) {
    Diz77ClipStep step;
    step.clip = hub.clipID;
    step.startFrame = hub.startFrame;
    step.endFrame = hub.endFrame;
    step.rate = hub.rate;
    step.loops = loops;
    return step;
}

}  // namespace

bool WindowPlays::canUseLedgeHangClip(double fromX, double fromY, Point target, double baseRiseLimitPt) {
    const FlowClips& flow = hub_.flowClipsFamily();
    const bool clipReady = flow.hasWindowHangFlowClip() || flow.hasFlowClip(MacFlowClipCatalog::kLedgeHangKickID);
    if (hub_.isReduceMotion() || !hub_.flowWindowMotionEnabled().value() || !hub_.canPlayCatalogClips() ||
        !hub_.petProfile().canLedgeGrab)
        return false;
    if (hub_.clipSkinID() != SkinCatalog::kDefaultSkinID || !clipReady) return false;

    const double s = hub_.petSize();
    if (!(s > 0)) return false;
    const auto& params = hub_.services().params;
    const double riseLimit = baseRiseLimitPt + params.value("ledgeReachBodies") * s;
    const PetLeapReach reach({.body = s,
                              .maxRiseBodies = riseLimit / s,
                              .maxUpDXBodies = params.value("maxLeapUpDXBodies"),
                              .maxDownDXBodies = params.value("maxLeapDownDXBodies")});
    const auto stoneFrom = [this](Point from, Point to) -> std::optional<Point> {
        const auto stone = hub_.leapsFamily().steppingStone(from.x, from.y, to.x, to.y);
        return stone ? (*stone)() : std::nullopt;
    };
    return reach.canReachByLeaps({fromX, fromY}, target, stoneFrom);
}

double WindowPlays::ledgeTakeoffPoint(const WindowPerchAnchor& anchor) const {
    const double s = hub_.petSize();
    const double width = hub_.canvasSize().value().width;
    const double edge = kLedgeSideMarginBodies * s;
    const double x0 = std::clamp(anchor.windowRect.minX() + anchor.anchorOffsetX, edge, std::max(edge, width - edge));
    const double x = x0 < hub_.petPos().value().x ? x0 + kLedgeTakeoffBodies * s : x0 - kLedgeTakeoffBodies * s;
    const double margin = kLedgeWalkMarginBodies * s;
    return std::max(margin, std::min(x, width - margin));
}

void WindowPlays::startLedgeHang(const WindowPerchAnchor& anchor, double dt) {
    double hold = kLedgeHoldBeforeFlowClimbSeconds;
    if (!(hub_.flowClipsFamily().hasWindowHangFlowClip() && canUseFlowWindowClimb())) {
        hold = hub_.flowClipsFamily().flowClipDurationSeconds(MacFlowClipCatalog::kLedgeHangKickID)
                   .value_or(kLedgeKickClipFallbackSeconds) +
               kLedgeKickExtraSeconds;
    }
    ledgeKickUntil_.set(hub_.now() + hold);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", hold);
    hub_.eventLog().append("扒边挂住 " + std::string(seconds) + "s 后爬上去");
    startWindowHang(anchor, true, Point{0, 0}, dt);
}

void WindowPlays::startWindowHang(const WindowPerchAnchor& anchor, bool resuming, Point windowDelta, double dt) {
    lastPerchedWindowMoveAt_ = hub_.now();
    // A press that has not become a drag would otherwise pick the pet off the window.
    hub_.touchFamily().releasePressBeforeDrag();
    hub_.setActiveWindowPerch(anchor);
    perchedCommittedSpot_.reset();
    windowJumpArc_.reset();
    windowClimbSim_.reset();
    flowWindowClimb_.reset();
    windowPawGesture_.reset();
    hub_.clearPetGaze();
    hub_.director().setPresence(PelkoPresence::awake);

    if (const auto& catalog = hub_.clipStage().catalog()) {
        const auto resolved =
            V5MotionCatalog::resolve(kLedgeHangLoopID, hub_.services().params.motionLibrary(),
                                     catalog->manifest.v5AvailableIDs, hub_.services().pendingReview,
                                     MacFlowClipCatalog::kWindowHangID);
        if (resolved.fallbackLog &&
            V5MotionCatalog::recordFallback(hub_.services().fallbackNotes, *resolved.fallbackLog))
            hub_.eventLog().append(*resolved.fallbackLog);
    }
    bool accepted = false;
    if (const auto loop = hub_.flowClipsFamily().hangLoopStep(); loop && hub_.canPlayCatalogClips()) {
        const ClipPlanOptions options{
            .underlay = CharacterState::idle, .holdState = std::nullopt, .endsInSit = false, .holdsLastFrame = true};
        // Played at the system priority without the activity gate of ordinary locomotion
        // clips: the pet on a window edge has no leap or walk under way, yet must show the hang.
        accepted = hub_.requestClip(Diz77ClipPlan::Kind::locomotion, {ledgeClipStep(*loop, true)}, options,
                                    ClipRequestStart::play(SeamlessInterruptPriority::system));
    }
    // Without a hang clip to show, the startled pose tells the user the pet is holding on.
    const bool clipShowsHang = hub_.canPlayCatalogClips() && !hub_.isReduceMotion() &&
                               (accepted || hub_.flowClipsFamily().hasWindowHangFlowClip()) &&
                               hub_.clipSkinID() == SkinCatalog::kDefaultSkinID;
    if (!clipShowsHang) hub_.director().send(CharacterEvent::simple(CharacterEvent::Kind::poke));

    windowHangSim_ =
        WindowHangSimulator::begin(anchor, resuming, WindowHangSimulator::recentWindowVelocity(windowDelta, dt));
    hub_.setActivity(PlaygroundActivity::Kind::windowHanging);
    hub_.kickMotionLoop();
}

bool WindowPlays::canUseFlowWindowClimb() const {
    return hub_.flowWindowMotionEnabled().value() && hub_.canPlayCatalogClips() && !hub_.isReduceMotion() &&
           hub_.clipSkinID() == SkinCatalog::kDefaultSkinID &&
           hub_.flowClipsFamily().hasFlowClip(MacFlowClipCatalog::kWindowClimbUpID);
}

}  // namespace nappaw
