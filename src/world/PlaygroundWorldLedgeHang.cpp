// The ledge route and becoming a hanging pet: whether a window top a little too high may be
// caught from below, where the pet jumps from, and the start of a hang (its hold time, the
// hang model, the hang clip or the startled pose standing in for it).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "characters/SkinCatalog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/V5MotionCatalog.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "windows/MacFlowClipCatalog.hpp"
#include "world/PlaygroundWorld.hpp"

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

bool PlaygroundWorld::canUseLedgeHangClip(double fromX, double fromY, Point target, double baseRiseLimitPt) {
    const bool clipReady = hasWindowHangFlowClip() || hasFlowClip(MacFlowClipCatalog::kLedgeHangKickID);
    if (isReduceMotion() || !flowWindowMotionEnabled_.value() || !canPlayCatalogClips() ||
        !petProfile().canLedgeGrab)
        return false;
    if (clipSkinID() != SkinCatalog::kDefaultSkinID || !clipReady) return false;

    const double s = petSize();
    if (!(s > 0)) return false;
    const auto& params = services_.params;
    const double riseLimit = baseRiseLimitPt + params.value("ledgeReachBodies") * s;
    const PetLeapReach reach({.body = s,
                              .maxRiseBodies = riseLimit / s,
                              .maxUpDXBodies = params.value("maxLeapUpDXBodies"),
                              .maxDownDXBodies = params.value("maxLeapDownDXBodies")});
    const auto stoneFrom = [this](Point from, Point to) -> std::optional<Point> {
        const auto stone = steppingStone(from.x, from.y, to.x, to.y);
        return stone ? (*stone)() : std::nullopt;
    };
    return reach.canReachByLeaps({fromX, fromY}, target, stoneFrom);
}

double PlaygroundWorld::ledgeTakeoffPoint(const WindowPerchAnchor& anchor) const {
    const double s = petSize();
    const double width = canvasSize_.value().width;
    const double edge = kLedgeSideMarginBodies * s;
    const double x0 = std::clamp(anchor.windowRect.minX() + anchor.anchorOffsetX, edge, std::max(edge, width - edge));
    const double x = x0 < petPos_.value().x ? x0 + kLedgeTakeoffBodies * s : x0 - kLedgeTakeoffBodies * s;
    const double margin = kLedgeWalkMarginBodies * s;
    return std::max(margin, std::min(x, width - margin));
}

void PlaygroundWorld::startLedgeHang(const WindowPerchAnchor& anchor, double dt) {
    double hold = kLedgeHoldBeforeFlowClimbSeconds;
    if (!(hasWindowHangFlowClip() && canUseFlowWindowClimb())) {
        hold = flowClipDurationSeconds(MacFlowClipCatalog::kLedgeHangKickID).value_or(kLedgeKickClipFallbackSeconds) +
               kLedgeKickExtraSeconds;
    }
    ledgeKickUntil_.set(now() + hold);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", hold);
    eventLog_->append("扒边挂住 " + std::string(seconds) + "s 后爬上去");
    startWindowHang(anchor, true, Point{0, 0}, dt);
}

void PlaygroundWorld::startWindowHang(const WindowPerchAnchor& anchor, bool resuming, Point windowDelta, double dt) {
    lastPerchedWindowMoveAt_ = now();
    // A press that has not become a drag would otherwise pick the pet off the window.
    if (isPetPointerDown_ && !touch_.didExceedDragSlop) {
        isPetPointerDown_ = false;
        dragResetToken_.set(dragResetToken_.value() + 1);
    }
    activeWindowPerch_ = anchor;
    perchedCommittedSpot_.reset();
    windowJumpArc_.reset();
    windowClimbSim_.reset();
    flowWindowClimb_.reset();
    windowPawGesture_.reset();
    if (petGaze_.value() != PetCursorGaze{}) setPetGaze({});
    director_->setPresence(PelkoPresence::awake);

    if (const auto& catalog = clipStage_->catalog()) {
        const auto resolved =
            V5MotionCatalog::resolve(kLedgeHangLoopID, services_.params.motionLibrary(),
                                     catalog->manifest.v5AvailableIDs, services_.pendingReview,
                                     MacFlowClipCatalog::kWindowHangID);
        if (resolved.fallbackLog && V5MotionCatalog::recordFallback(services_.fallbackNotes, *resolved.fallbackLog))
            eventLog_->append(*resolved.fallbackLog);
    }
    bool accepted = false;
    if (const auto loop = hangLoopStep(); loop && canPlayCatalogClips()) {
        const ClipPlanOptions options{
            .underlay = CharacterState::idle, .holdState = std::nullopt, .endsInSit = false, .holdsLastFrame = true};
        // Played at the system priority without the activity gate of ordinary locomotion
        // clips: the pet on a window edge has no leap or walk under way, yet must show the hang.
        accepted = requestClip(Diz77ClipPlan::Kind::locomotion, {ledgeClipStep(*loop, true)}, options,
                               ClipRequestStart::play(SeamlessInterruptPriority::system));
    }
    // Without a hang clip to show, the startled pose tells the user the pet is holding on.
    const bool clipShowsHang = canPlayCatalogClips() && !isReduceMotion() && (accepted || hasWindowHangFlowClip()) &&
                               clipSkinID() == SkinCatalog::kDefaultSkinID;
    if (!clipShowsHang) director_->send(CharacterEvent::simple(CharacterEvent::Kind::poke));

    windowHangSim_ =
        WindowHangSimulator::begin(anchor, resuming, WindowHangSimulator::recentWindowVelocity(windowDelta, dt));
    setActivity(Activity::Kind::windowHanging);
    kickMotionLoop();
}

bool PlaygroundWorld::canUseFlowWindowClimb() const {
    return flowWindowMotionEnabled_.value() && canPlayCatalogClips() && !isReduceMotion() &&
           clipSkinID() == SkinCatalog::kDefaultSkinID && hasFlowClip(MacFlowClipCatalog::kWindowClimbUpID);
}

}  // namespace nappaw
