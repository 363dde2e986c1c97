// A leap carried by one recorded clip: the pet's logical position moves from the start to the
// target while a drawing offset follows the clip's own foot travel, so the drawn feet meet the
// target at touchdown. A clip the stage never plays turns into a small procedural hop.
#include <algorithm>
#include <cmath>

#include "base/RandomSource.hpp"
#include "characters/PetMarkLog.hpp"
#include "characters/PetMotionProfile.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundMarkText.hpp"
#include "world/WorldHub.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/desktopplays/UiStepping.hpp"
#include "world/props/TreeBall.hpp"
#include "world/rowperch/RowPerch.hpp"

namespace nappaw {

namespace {

using GuidedFullClip = Diz77LeapKit::GuidedFullClip;
using Curve = GuidedFullClip::Curve;
using K = PlaygroundActivity::Kind;

// Canvas y grows downward, so a target counts as up when its y is more than 4 below the start's:
// from y 100, a target at 95 is up, one at 97 is not. The same limit guards the facing, so a
// nearly vertical hop does not turn the pet.
constexpr double kUpThresholdPt = 4;
// A vault's body rises at least this far above the higher end of its jump (points).
constexpr double kMinVaultApexPt = 12;
// The settle step slides the feet home over this share of its frames.
constexpr double kSettleSlideShare = 0.55;
// A foot track counts for the height only when its dy moves more than this (clip px).
constexpr double kFootTrackMinTravelPx = 1;
// The first two are picked by the clip's curve and apply when touchdown is noticed in flight or at
// the plan's end. The third applies when the settle step is what reports it.
constexpr double kClimbUpLandStrength = 0.85;
constexpr double kStepDownLandStrength = 0.72;
constexpr double kSettleLandStrength = 0.85;

// The result is in clip pixels. Callers either multiply it by clipScale and pointsPerClipPixel or
// use it only in a ratio, where the scale cancels out.
double sampleDY(const Diz77ClipInfo::FootTrack& track, double frame) {
    return Diz77ClipInfo::FootTrack::sample(track.startFrame, track.stride, track.dy, frame);
}

const char* curveWord(Curve curve) {
    switch (curve) {
        case Curve::climbUp: return "小跳上";
        case Curve::stepDown: return "迈下";
    }
    return "小跳上";
}

}  // namespace

// Runs once per motion frame and returns from the first stage that applies, so the order of the
// stages matters. Throughout, the drawn pet is petPos plus leapGuidedRenderedOffset; the two must
// change together or the pet visibly jumps.
LeapStepResult Leaps::stepGuidedLeap(Point target, const GuidedFullClip& clip, const PetLeap& leap) {
    auto& L = hub_.locomotion();
    const double body = hub_.petSize();
    const double k = hub_.pointsPerClipPixel();
    const auto& plan = hub_.clipStage().activePlan();
    const auto phase = hub_.clipStage().phase().value();

    // 1. A hand-off point left by the previous guided leap.
    if (L.pendingGuidedHandoffTarget) {
        // While the next plan is still preparing, the old sit pose is on screen with its offset.
        // Moving the pet now would shift that pose, so the hand-off waits.
        if (plan && phase == Diz77ClipStage::Phase::preparing) return LeapStepResult::flying;
        hub_.setPetPos(*L.pendingGuidedHandoffTarget);
        L.pendingGuidedHandoffTarget.reset();
        L.leapGuidedRenderedOffset = {};
    }

    // 2. The stage never played the clip: a small procedural hop from where the pet is drawn.
    if (!plan) {
        // If a hand-off was just applied the offset is zero and this is simply petPos. Otherwise
        // the offset is folded into the position, so the hop starts where the pet was last seen.
        const Point drawn = hub_.petPos().value() + L.leapGuidedRenderedOffset;
        hub_.setPetPos(drawn);
        hub_.clampPetIntoCanvas();
        L.leapGuidedFullClip.reset();
        L.leapGuidedRenderedOffset = {};
        L.guidedTakeoffRecoilFired = false;
        L.guidedLandRecoilFired = false;
        L.leapTakeoffClipStarted = false;
        L.leapKit = Diz77LeapKit::procedural();
        const auto& params = hub_.services().params;
        const Point from = hub_.petPos().value();
        PetLeap hop;
        hop.phase = PetLeap::Phase::pause();
        hop.start = from;
        // With a vault plan the direction decides, whatever the heights: entering a prop is an up
        // hop, leaving it a step down.
        hop.goesUp = L.leapVaultPlan ? L.leapVaultPlan->direction == MacPropVaultDirection::enter
                                     : target.y < from.y - kUpThresholdPt;
        hop.kind = hop.goesUp ? PetLeap::Kind::smallUp : PetLeap::Kind::stepDown;
        double lo = params.value("jumpSmallPauseMinSeconds");
        double hi = params.value("jumpSmallPauseMaxSeconds");
        // The two limits are separate settings and may be stored the wrong way round; 0.3 and 0.1
        // still give a pause between 0.1 and 0.3 seconds.
        if (hi < lo) std::swap(lo, hi);
        hop.preJumpSeconds = lo + (hi - lo) * hub_.services().random.nextUnit();
        hop.mayGiveUp = false;
        hop.settleSeconds = leap.settleSeconds;
        hop.facingLeft = std::abs(target.x - from.x) > kUpThresholdPt ? target.x < from.x : leap.facingLeft;
        const auto& landing = hop.goesUp ? L.leapKit.landingUp : L.leapKit.landingDown;
        if (const auto* sink = std::get_if<Diz77LeapKit::SinkLanding>(&landing)) hop.landingSink = sink->points;
        hop.allowProceduralSquash = hub_.petProfile().settleSquash;
        if (L.leapVaultPlan) hop.vaultApexY = L.leapVaultPlan->apexPetCenterY;
        L.leap = hop;
        return LeapStepResult::flying;
    }

    // 3. Facing, and a plain body.
    const auto head = hub_.clipStage().visiblePlayhead();
    if (head) {
        // A step before the leap clip may need its own facing, recorded under its clip name. The
        // leap clip itself, and a step with no record, use the leap's facing.
        const auto recorded = L.leapPreStepFacing.find(head->clipID);
        const bool wanted = head->clipID != clip.clip && recorded != L.leapPreStepFacing.end() ? recorded->second
                                                                                                : leap.facingLeft;
        if (wanted != hub_.facingLeft().value()) hub_.setFacingLeft(wanted);
    }
    hub_.setPerchProceduralScale({1, 1});
    hub_.setPerchProceduralTilt(0);

    const double foot = 0.44 * body;
    // Reached from the plan's end, the settle step and the flight, and sharing its flag with
    // handleGuidedLandRecoil. The first to notice touchdown wins and sets the strength; later
    // calls do nothing, so a skipped frame cannot lose or double the impact.
    const auto landRecoil = [&](double strength) {
        if (L.guidedLandRecoilFired) return;
        L.guidedLandRecoilFired = true;
        hub_.eventLog().append(markText("touchdown clip=%s foot=(%.1f,%.1f)", clip.clip.c_str(), target.x, target.y + foot));
        if (L.leapVaultPlan && L.leapVaultPlan->direction == MacPropVaultDirection::enter) {
            hub_.treeBallFamily().applyPropRecoil(L.leapVaultPlan->propID);
            hub_.treeBallFamily().wiggleOccupiedProp(L.leapVaultPlan->propID, !hub_.facingLeft().value());
        } else {
            hub_.treeBallFamily().applyTreeImpact(target.x, target.y, strength);
        }
        // A stepping stone is not the end of the trip, so the row perch is left alone while a
        // final target is still set.
        if (!L.leapFinalTarget) hub_.rowPerchFamily().stepRowPerch(hub_.now());
        // The element under the paws of an interface step reacts from this moment.
        hub_.uiSteppingFamily().fireUiStepTouchdown(hub_.now());
    };
    const double curveStrength = clip.curve == Curve::climbUp ? kClimbUpLandStrength : kStepDownLandStrength;

    // 4. Finished: the stage holds the plan's last step.
    const std::string& lastClip = plan->steps.empty() ? clip.clip : plan->steps.back().clip;
    if (phase == Diz77ClipStage::Phase::holding && head && head->clipID == lastClip) {
        landRecoil(curveStrength);
        const K activity = hub_.activity().value().kind;
        // Must be worked out before the cleanup below, because it reads leapVaultPlan, which is
        // reset there.
        const bool followUpDue = L.leapFinalTarget || activity == K::returningToTree ||
                                 (activity == K::propVisit && L.leapVaultPlan);
        if (clip.endsInSit && hub_.canPlayCatalogClips() && !hub_.isReduceMotion() && followUpDue) {
            // The sit pose stays on screen until the next move takes over from it.
            L.pendingGuidedHandoffTarget = target;
        } else {
            // The position takes over the offset in the same frame, so the feet stay on the target
            // when the clip goes away.
            hub_.stopPlannedClips();
            hub_.setPetPos(target);
            L.leapGuidedRenderedOffset = {};
        }
        L.guidedTakeoffRecoilFired = false;
        L.guidedLandRecoilFired = false;
        if (const auto& vault = L.leapVaultPlan) {
            hub_.eventLog().append(markText("propVaultPhase: phase=%s state=end prop=%s rimY=%.2f actualX=%.2f "
                                       "actualY=%.2f clip=%s",
                                       caseName(vault->direction), vault->propID.c_str(), vault->rimCanvasY, target.x,
                                       target.y + foot, clip.clip.c_str()));
        }
        L.leap.reset();
        L.leapTarget = nullptr;
        L.leapGuidedFullClip.reset();
        L.leapVaultPlan.reset();
        L.leapPreStepFacing.clear();
        L.leapMayGiveUpRestore.reset();
        hub_.resetBodyTransform();
        hub_.eventLog().append(markText("%s 落定 (%.0f,%.0f)", curveWord(clip.curve), target.x, target.y));
        if (L.leapFinalTarget) return followUpLeap();
        return LeapStepResult::arrived;
    }

    // 5. The settle step on screen slides the feet onto the target.
    if (clip.settleStep && head && head->clipID == clip.settleStep->clip) {
        landRecoil(kSettleLandStrength);
        const auto& settle = *clip.settleStep;
        // For frames 10 to 30 the span is 0.55 * 20 = 11, so frame 15.5 gives a share of 0.5 and a
        // start offset of 20 points is down to 10. The floor of 1 avoids dividing by zero for a
        // one-frame step.
        const double span = std::max(kSettleSlideShare * static_cast<double>(settle.endFrame - settle.startFrame), 1.0);
        const double share = std::clamp((head->frame - static_cast<double>(settle.startFrame)) / span, 0.0, 1.0);
        const double o = settle.startOffsetX.mirroredOffset(leap.facingLeft, k) * (1 - share);
        hub_.setPetPos({target.x - o, target.y});
        L.leapGuidedRenderedOffset = {o, 0};
        return LeapStepResult::flying;
    }

    // 6. In flight.
    const double f = head && head->clipID == clip.clip ? head->frame : static_cast<double>(clip.startFrame);
    if (clip.takeoffRecoilFrame && !L.guidedTakeoffRecoilFired && f >= *clip.takeoffRecoilFrame) {
        L.guidedTakeoffRecoilFired = true;
        hub_.treeBallFamily().applyBallImpactOnTree(leap.start.x, leap.start.y);
    }
    if (f >= clip.landRecoilFrame) landRecoil(curveStrength);

    const double liftoff = static_cast<double>(clip.liftoffFrame);
    // At least one frame of flight keeps the division below valid. With liftoff 12 and touchdown
    // 20, frame 15 gives u = 0.375.
    const double touchdown = std::max(static_cast<double>(clip.touchdownFrame), liftoff + 1);
    const double s = (f - liftoff) / (touchdown - liftoff);
    const double u = std::clamp(s, 0.0, 1.0);
    const double E = clip.endOffsetX.mirroredOffset(leap.facingLeft, k);
    const double H = clip.endOffsetY * k;
    const Point start = leap.start;

    // The foot track's height, when it has samples and moves.
    const double trackScale = clip.clipScale * k;
    const auto* track = clip.footTrack && !clip.footTrack->dy.empty() ? &*clip.footTrack : nullptr;

    if (!L.leapVaultPlan) {
        // Halfway through, a climb has covered 0.75 of the height and a step down 0.25: rising
        // happens early, falling late.
        double v = clip.curve == Curve::climbUp ? (2 - u) * u : u * u;
        if (track) {
            const double from = sampleDY(*track, liftoff);
            const double to = sampleDY(*track, touchdown);
            if (std::abs(to - from) > kFootTrackMinTravelPx) {
                // Uses the track's own timing as a fraction: from 0 to -40, a sample of -30 gives
                // 0.75. The clamp stops a track that overshoots from carrying the pet past the
                // target height.
                v = std::clamp((sampleDY(*track, f) - from) / (to - from), 0.0, 1.0);
            }
        }
        // The clip's own travel E is taken out of the position and given back as offset. From x
        // 100 to 160 with E 20, u = 0.5 gives position 120 plus offset 10, drawn at 130; at u = 1
        // it is 140 plus 20, exactly the target.
        hub_.setPetPos({start.x + u * (target.x - start.x - E), start.y + v * (target.y - start.y - H)});
        L.leapGuidedRenderedOffset = {u * E, v * H};
        return LeapStepResult::flying;
    }

    // Into or out of a prop: the body follows a parabola over the plan's apex.
    const bool usesTrack = track && trackScale > 0;
    const auto dyAt = [&](double frame) { return usesTrack ? sampleDY(*track, frame) * trackScale : 0.0; };
    if (f <= liftoff) {
        hub_.setPetPos(start);
        L.leapGuidedRenderedOffset = {0, dyAt(f)};
    } else if (f >= touchdown) {
        hub_.setPetPos({target.x - E, target.y - H});
        L.leapGuidedRenderedOffset = {E, H};
    } else {
        // The arc starts from the drawn height at liftoff, including the track's offset, so it
        // joins the crouch without a step.
        const double y0 = start.y + dyAt(liftoff);
        const double y1 = target.y;
        const double top = std::min(y0, y1);
        // The smaller y is the higher end. With ends at 200 and 160 and a planned apex of 130 the
        // arc peaks at 130; a planned apex of 155 is raised to 148.
        const double apex = top - std::max(top - L.leapVaultPlan->apexPetCenterY, kMinVaultApexPt);
        const double d = y1 - y0;
        // Solves for the A whose parabola peaks exactly at apex while still passing through y0 and
        // y1. For level ends at 200 and apex 170, t = 480 and A = 30, so u = 0.5 gives y = 170.
        // The larger root puts the peak between takeoff and touchdown.
        const double t = 16 * (y0 - apex) + 8 * d;
        const double A = (t + std::sqrt(std::max(t * t - 64 * d * d, 0.0))) / 32;
        const double y = y0 + u * d - 4 * A * u * (1 - u);
        const double o = usesTrack ? dyAt(f) : u * H;
        // The parabola describes the drawn height, so the offset is subtracted here and added back
        // when drawing.
        hub_.setPetPos({start.x + u * (target.x - start.x - E), y - o});
        L.leapGuidedRenderedOffset = {u * E, o};
    }
    return LeapStepResult::flying;
}

// Unlike the hand-off in stepGuidedLeap, this does not wait for a preparing plan. With nothing
// pending it changes nothing, so repeated calls are harmless.
void Leaps::snapToGuidedHandoff() {
    auto& L = hub_.locomotion();
    if (!L.pendingGuidedHandoffTarget) return;
    const Point target = *L.pendingGuidedHandoffTarget;
    L.pendingGuidedHandoffTarget.reset();
    hub_.setPetPos(target);
    L.leapGuidedRenderedOffset = {};
}

// Applies the facing rule of stepGuidedLeap before the step is seen, not on the next motion frame.
// Here a clip that is neither the leap clip nor recorded leaves the facing as it is.
void Leaps::handleLeapTakeoffFacing(std::string_view clipID) {
    const auto& L = hub_.locomotion();
    if (!L.leapGuidedFullClip || !L.leap) return;
    std::optional<bool> wanted;
    if (clipID == L.leapGuidedFullClip->clip) {
        wanted = L.leap->facingLeft;
    } else if (const auto found = L.leapPreStepFacing.find(clipID); found != L.leapPreStepFacing.end()) {
        wanted = found->second;
    }
    if (wanted && *wanted != hub_.facingLeft().value()) hub_.setFacingLeft(*wanted);
}

void Leaps::handleGuidedLandRecoil(std::string_view clipID) {
    auto& L = hub_.locomotion();
    const auto& guided = L.leapGuidedFullClip;
    if (!guided || !guided->settleStep || clipID != guided->settleStep->clip) return;
    // The target is asked again because it may have moved during the flight; without one the pet
    // stays where it is.
    const std::optional<Point> target = L.leapTarget ? L.leapTarget() : std::nullopt;
    if (!target) return;
    if (!L.guidedLandRecoilFired) {
        // Setting the flag here keeps stepGuidedLeap from repeating the impact when it sees the
        // settle step.
        L.guidedLandRecoilFired = true;
        hub_.treeBallFamily().applyTreeImpact(target->x, target->y, kSettleLandStrength);
        if (!L.leapFinalTarget) hub_.rowPerchFamily().stepRowPerch(hub_.now());
        hub_.uiSteppingFamily().fireUiStepTouchdown(hub_.now());
    }
    const bool facing = L.leap ? L.leap->facingLeft : hub_.facingLeft().value();
    // This is the settle slide at share 0, the full start offset. It places the pet for the step's
    // first picture; stepGuidedLeap then shrinks the offset to zero.
    const double o = guided->settleStep->startOffsetX.mirroredOffset(facing, hub_.pointsPerClipPixel());
    hub_.setPetPos({target->x - o, target->y});
    L.leapGuidedRenderedOffset = {o, 0};
}

}  // namespace nappaw
