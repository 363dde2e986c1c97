// Posture transitions: the stand-up before a walk (with the newer library's turn), the
// sit-down after one, the sideways shift a sit-down leaves behind, and the plain sit-down
// that behaviours use to come to rest, and the walks the wand chase and the run-off walk with.
#include "world/locomotion/Walks.hpp"

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "characters/CharacterState.hpp"
#include "clips/ClipMath.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/V5MotionCatalog.hpp"
#include "motion/SeamlessMotionDirector.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/ClipRequest.hpp"
#include "world/PlaygroundLocomotionState.hpp"
#include "world/WorldHub.hpp"

namespace nappaw {

using P = SeamlessInterruptPriority;

namespace {

// The older sit-to-stand movie carries trailing frames after the pet stands.
constexpr std::int64_t kSitToStandLastFrames = 342;
constexpr std::string_view kSitToStandR = "tr.sitToStandR";
constexpr std::string_view kTurnR2L = "tr.turnR2L";

int asFrame(std::int64_t frame) { return static_cast<int>(std::clamp<std::int64_t>(frame, INT_MIN, INT_MAX)); }

std::optional<std::vector<int>> exitFrames(const Diz77ClipInfo& clip) {
    if (!clip.exits) return std::nullopt;
    std::vector<int> exits;
    for (const std::int64_t e : *clip.exits) exits.push_back(asFrame(e));
    return exits;
}

// A v5 clip's own rate: its target rate within 0.8 … 2.5, 1.0 without one.
float ownRate(const Diz77ClipInfo& clip) {
    return clip.targetRate ? static_cast<float>(clipmath::clampDouble(*clip.targetRate, 0.8, 2.5)) : 1.0f;
}

// A caller's rate for an older clip.
float olderRate(double rate) { return static_cast<float>(clipmath::clampDouble(rate, 1.0, 2.0)); }

// The clip's timeline: its active part within the frames, the end never before the start.
std::pair<std::int64_t, std::int64_t> timeline(const Diz77ClipInfo& clip) {
    const std::int64_t frames = std::max<std::int64_t>(clip.frames, 1);
    const std::int64_t start = clipmath::clampInt(clip.activeStart.value_or(0), 0, frames - 1);
    const std::int64_t end = clip.activeEnd && *clip.activeEnd < frames - 1 ? *clip.activeEnd : frames - 1;
    return {start, std::max(end, start)};
}

// One past the active end of a v5 clip, within its frames.
std::int64_t v5DefaultEnd(const Diz77ClipInfo& clip) {
    return std::min(clipmath::satAdd(clip.activeEnd.value_or(clip.frames - 1), 1), clip.frames);
}

// The v5 end cut at the clip's settled exit when the motion catalog tables one.
std::int64_t v5SettledEnd(const Diz77ClipInfo& clip) {
    return V5MotionCatalog::settledExitEndFrame(clip.id, asFrame(v5DefaultEnd(clip)),
                                                exitFrames(clip).value_or(std::vector<int>{}));
}

Diz77ClipStep stepOf(std::string clip, std::int64_t start, std::int64_t end, float rate) {
    Diz77ClipStep step;
    step.clip = std::move(clip);
    step.startFrame = start;
    step.endFrame = end;
    step.rate = rate;
    return step;
}

}  // namespace

std::optional<Diz77PostureClips::SitDownSelection> Walks::sitDownTransitionClip(
    bool facingLeft, const Diz77ClipCatalog& catalog, const Diz77PostureClips& clips, double rate) {
    const auto pick = clips.sitDownClip(facingLeft, catalog);
    if (!pick) return std::nullopt;
    const Diz77ClipInfo& clip = *pick->clip;
    Diz77PostureClips::SitDownSelection selection;
    selection.clipID = clip.id;
    if (clip.isV5) {
        selection.startFrame = clip.activeStart.value_or(0);
        selection.endFrame = std::max(v5DefaultEnd(clip), clipmath::satAdd(selection.startFrame, 1));
        selection.rate = ownRate(clip);
        // The left-standing sit-down is drawn facing left already.
        selection.stageFacingLeft = clip.id == "tr.standLToSit" ? false : facingLeft;
        selection.isRightDedicated = !facingLeft;
    } else {
        const auto [start, end] = timeline(clip);
        selection.startFrame = start;
        selection.endFrame = std::min(end + 1, clip.frames);
        selection.rate = olderRate(rate);
        selection.stageFacingLeft = !facingLeft && !pick->isRightDedicated;
        selection.isRightDedicated = pick->isRightDedicated;
    }
    return selection;
}

std::optional<Diz77PostureClips::StandUpSelection> Walks::standUpTransitionClip(
    bool facingLeft, const Diz77ClipCatalog& catalog, const Diz77PostureClips& clips, double rate) {
    if (!clips.standUp || clips.standUp->empty()) return std::nullopt;
    const Diz77ClipInfo* clip = catalog.clip(*clips.standUp);
    if (!clip) return std::nullopt;
    Diz77PostureClips::StandUpSelection selection;
    selection.clipID = clip->id;
    if (clip->isV5) {
        selection.startFrame = clip->activeStart.value_or(0);
        selection.endFrame = std::max<std::int64_t>(v5SettledEnd(*clip), clipmath::satAdd(selection.startFrame, 1));
        selection.rate = ownRate(*clip);
        selection.stageFacingLeft = facingLeft;
    } else {
        const auto [start, end] = timeline(*clip);
        selection.startFrame = start;
        std::int64_t last = std::min(end + 1, clip->frames);
        if (clip->id == "sittostand" && !clip->activeEnd) last = std::min(clip->frames, kSitToStandLastFrames);
        selection.endFrame = std::max(last, start + 1);
        selection.rate = olderRate(rate);
        selection.stageFacingLeft = !facingLeft;
    }
    return selection;
}

std::optional<Walks::PosturePlan> Walks::standUpPlan(bool walkLeftward, bool currentFacingLeft) const {
    const auto& catalog = *hub_.clipStage().catalog();
    const auto selection = standUpTransitionClip(walkLeftward, catalog, hub_.postureClips(),
                                                 hub_.services().params.value("postureStandUpRate"));
    if (!selection) return std::nullopt;
    PosturePlan posture;
    posture.plan.kind = Diz77ClipPlan::Kind::locomotion;
    posture.plan.underlay = CharacterState::idle;
    posture.plan.holdsLastFrame = true;
    posture.plan.steps.push_back(
        stepOf(selection->clipID, selection->startFrame, selection->endFrame, selection->rate));
    posture.facingLeft = selection->stageFacingLeft;
    // The newer stand-up rises facing right; walking away from the side the pet faces adds
    // the turn, and the whole plan is then drawn from the pet's current facing.
    const Diz77ClipInfo* standUp = catalog.clip(selection->clipID);
    const Diz77ClipInfo* turn = catalog.clip(kTurnR2L);
    if (selection->clipID == kSitToStandR && standUp && standUp->isV5 && walkLeftward != currentFacingLeft && turn &&
        turn->isV5) {
        const std::int64_t start = turn->activeStart.value_or(0);
        const std::int64_t end = std::max<std::int64_t>(v5SettledEnd(*turn), clipmath::satAdd(start, 1));
        const auto rate = static_cast<float>(V5MotionCatalog::targetRate(kTurnR2L, turn->targetRate, 1.0));
        posture.plan.steps.push_back(stepOf(turn->id, start, end, rate));
        posture.facingLeft = currentFacingLeft;
    }
    return posture;
}

std::optional<Walks::PosturePlan> Walks::sitDownPlan(bool facingLeft) const {
    const auto selection = sitDownTransitionClip(facingLeft, *hub_.clipStage().catalog(), hub_.postureClips(),
                                                 hub_.services().params.value("postureSitDownRate"));
    if (!selection) return std::nullopt;
    PosturePlan posture;
    posture.plan.kind = Diz77ClipPlan::Kind::locomotion;
    posture.plan.endsInSit = true;
    posture.plan.steps.push_back(
        stepOf(selection->clipID, selection->startFrame, selection->endFrame, selection->rate));
    posture.facingLeft = selection->stageFacingLeft;
    return posture;
}

double Walks::sitDownEndShift(bool enabled, bool facingLeft, double k) const {
    if (!enabled) return 0;
    const auto& catalog = *hub_.clipStage().catalog();
    const auto selection = sitDownTransitionClip(facingLeft, catalog, hub_.postureClips(),
                                                 hub_.services().params.value("postureSitDownRate"));
    if (!selection) return 0;
    const Diz77ClipInfo* clip = catalog.clip(selection->clipID);
    if (!clip || !selection->clipID.starts_with("tr.") || !clip->fullEndOffsetX || *clip->fullEndOffsetX == 0) return 0;
    const double shift = *clip->fullEndOffsetX * clip->scale * k;
    return selection->stageFacingLeft ? -shift : shift;
}

void Walks::playSitDown(bool facingLeftNow) {
    const auto sitDown = sitDownPlan(facingLeftNow);
    const auto giveUp = [this] {
        hub_.stopPlannedClips();
        hub_.locomotion().isSettlingSitDown = false;
    };
    if (!sitDown || !hub_.clipStage().canPlay(sitDown->plan)) {
        giveUp();
        return;
    }
    const Diz77ClipPlan& plan = sitDown->plan;
    hub_.locomotion().isSettlingSitDown = true;
    hub_.setFacingLeft(sitDown->facingLeft);
    if (!hub_.requestClip(plan.kind, plan.steps, {plan.underlay, plan.holdState, plan.endsInSit, plan.holdsLastFrame},
                          ClipRequestStart::play(P::user), {sitDown->facingLeft})) {
        hub_.locomotion().isSettlingSitDown = false;
        hub_.stopPlannedClips();
    }
}

std::optional<Diz77PostureClips::SitDownSelection> Walks::sitDownSelection(bool facingLeft, double rate) const {
    return sitDownTransitionClip(facingLeft, *hub_.clipStage().catalog(), hub_.postureClips(), rate);
}

// MARK: - The walks the wand chase and the run-off walk with

bool Walks::playPostureTransition(bool leftward, bool keepsY, bool walkExisted, float rateMultiplier, bool run) {
    GroundWalkRequest request;
    request.leftwardWhenNoTarget = leftward;
    request.keepsY = keepsY;
    request.skipStandUp = walkExisted;
    request.rateMultiplier = rateMultiplier;
    // The default walk length asks for the trot while the chase runs.
    request.defaultDistance = run;
    return startGroundWalk(request);
}

int Walks::returnToRestPose(double t) {
    switch (stepGroundWalk(t)) {
        case GroundWalkStep::running: return 0;
        case GroundWalkStep::finished: return 1;
        case GroundWalkStep::gone: return 2;
    }
    return 2;
}

}  // namespace nappaw
