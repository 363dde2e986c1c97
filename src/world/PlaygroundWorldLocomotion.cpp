// The locomotion the world keeps for every family: clip geometry in points, the abort of
// every locomotion (walks and leaps at once) and the point where the pet is drawn.
#include "clips/Diz77ClipManifest.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/presence/DepartureRunOff.hpp"

namespace nappaw {

using K = PlaygroundActivity::Kind;
using PlanKind = Diz77ClipPlan::Kind;
using Phase = Diz77ClipStage::Phase;
using WalkPhase = PlaygroundGroundWalk::Phase;

// MARK: - Clip geometry

double PlaygroundWorld::pointsPerClipPixel() const {
    return clipStage_->catalog()->manifest.pointsPerClipPixel(petSize());
}

// MARK: - Abort and visible point

void PlaygroundWorld::abortLocomotion(bool keepGuidedHandoff) {
    auto& loco = locomotion_;
    const bool wasMoving = loco.groundWalk || loco.leap;
    loco.leapMayGiveUpRestore.reset();
    fall_.fallHoldActive = false;
    loco.groundWalk.reset();
    loco.leap.reset();
    loco.leapTarget = nullptr;
    loco.leapFinalTarget = nullptr;
    loco.hopDestination.reset();
    // A guided clip drew the pet away from its logical point: it stays where it was seen.
    if (!loco.pendingGuidedHandoffTarget && loco.leapGuidedFullClip) {
        const Point offset = loco.leapGuidedRenderedOffset;
        if (offset.x != 0 || offset.y != 0) {
            const Point p = petPos_.value();
            setPetPos({p.x + offset.x, p.y + offset.y});
        }
        clampPetIntoCanvas();
    }
    loco.leapEndsHanging = false;
    loco.leapAnticipatingLanding = false;
    loco.leapAnticipateOffsetApplied = false;
    loco.leapGuidedFullClip.reset();
    loco.leapVaultPlan.reset();
    loco.leapPreStepFacing.clear();
    if (!keepGuidedHandoff) {
        if (loco.pendingGuidedHandoffTarget) {
            const Point target = *loco.pendingGuidedHandoffTarget;
            loco.pendingGuidedHandoffTarget.reset();
            setPetPos(target);
        }
        loco.pendingGuidedHandoffCallerTakeover = false;
        loco.leapGuidedRenderedOffset = {};
    }
    loco.guidedTakeoffRecoilFired = false;
    loco.guidedLandRecoilFired = false;
    departureRunOffFamily().dropWalkOutClip();
    loco.arrivalEntryPlaying = false;
    const K kind = activity_.value().kind;
    const bool held = kind == K::scruffHeld || kind == K::falling;
    // A sit-down already under way, or an exit the stage is bringing in, finishes on its own.
    const bool sitKeepsPlaying = clipStage_->pendingInterrupt() ||
                                 (loco.isSettlingSitDown && clipStage_->phase().value() != Phase::idle);
    if (held || !sitKeepsPlaying) {
        loco.isSettlingSitDown = false;
        const auto& plan = clipStage_->activePlan();
        if (!keepGuidedHandoff && plan && plan->kind == PlanKind::locomotion) stopPlannedClips();
    }
    if (wasMoving) resetBodyTransform();
}

Point PlaygroundWorld::visibleFootPoint() const {
    const Point p = petPos_.value();
    const auto& loco = locomotion_;
    if (loco.leapGuidedFullClip) return {p.x + loco.leapGuidedRenderedOffset.x, p.y + loco.leapGuidedRenderedOffset.y};
    if (!loco.groundWalk || loco.groundWalk->phase != WalkPhase::walking) return p;
    const auto head = clipStage_->visiblePlayhead();
    if (!head || head->clipID != loco.groundWalk->gait.clipID) return p;
    const Diz77ClipInfo* clip = clipStage_->catalog()->clip(head->clipID);
    if (!clip || !clip->footTrack || clip->footTrack->dx.empty()) return p;
    const auto& track = *clip->footTrack;
    const double k = pointsPerClipPixel() * clip->scale;
    double dx = Diz77ClipInfo::FootTrack::sample(track.startFrame, track.stride, track.dx, head->frame) * k;
    const double dy = Diz77ClipInfo::FootTrack::sample(track.startFrame, track.stride, track.dy, head->frame) * k;
    if (clip->nativeFacingLeft != facingLeft_.value()) dx = -dx;
    return {p.x + dx, p.y + dy};
}

}  // namespace nappaw
