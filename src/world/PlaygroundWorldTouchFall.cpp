// The free fall of a dropped pet: gravity, the catches by the cat tree (and by window tops
// once there is a window list), the floor; the fall clip that holds the pose in the air and
// the touchdown with its landing clip, after which the pet settles where it landed.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "characters/PetMarkLog.hpp"
#include "characters/PetMotionSlot.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/props/TreeBall.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using PlanKind = Diz77ClipPlan::Kind;
using Destination = PlaygroundFallLandDestination;

// Gravity (points per second squared) and the share of sideways speed left after a second.
constexpr double kGravity = 1850;
constexpr double kSidewaysKeptPerSecond = 0.65;
// The tilt left after a second of falling.
constexpr double kTiltKeptPerSecond = 0.02;
// A falling pet lands on the tree top within this far of the home spot sideways, and on the
// middle perch within this far; it counts as reaching a perch from up to this far below it.
constexpr double kTreeTopCatchPt = 58;
constexpr double kTreeMidCatchPt = 46;
constexpr double kPerchCatchBelowPt = 12;
constexpr double kTreeLandingImpact = 0.9;
// Only a fall at least this fast catches a window top (points per second).
constexpr double kWindowCatchMinSpeed = 40;
// A skin that cannot be held by the scruff bounces off the floor above this speed, keeping
// this share of it.
constexpr double kBounceMinSpeed = 260;
constexpr double kBounceKept = 0.28;
// A window landing still stands when the window moved at most this much, and the pet stayed
// within this far of the landing point and its sides (points).
constexpr double kWindowLandingDriftPt = 24;
constexpr double kWindowSideSlackPt = 12;
constexpr double kWindowEdgeBodies = 0.46;
// The newer clips' own rates are kept within this range.
constexpr double kMinClipRate = 0.8;
constexpr double kMaxClipRate = 2.5;
// The older landing clips play this fast; a landing lasts at least this long and its clip
// this much longer than its frames (seconds).
constexpr double kOlderLandingRate = 1.45;
constexpr double kMinLandingSeconds = 0.3;
constexpr double kLandingTailSeconds = 0.45;
// The older air clip starts this many frames before its held frame, at this rate; after a
// startle it resumes from this frame, faster.
constexpr std::int64_t kFallAirLeadFrames = 18;
constexpr float kFallAirLeadRate = 1.8f;
constexpr std::int64_t kFallAirResumeFrame = 45;
constexpr float kFallAirResumeRate = 2.2f;

double clipRate(const Diz77ClipInfo& clip) {
    return std::clamp(clip.targetRate.value_or(1.0), kMinClipRate, kMaxClipRate);
}

Diz77ClipStep oneStep(const std::string& clip, std::int64_t start, std::optional<std::int64_t> end, float rate,
                      bool loops = false) {
    Diz77ClipStep step;
    step.clip = clip;
    step.startFrame = start;
    step.endFrame = end;
    step.rate = rate;
    step.loops = loops;
    return step;
}

// The fall's clips stay on their pose in the air; a full landing ends seated, a landing frame
// stays on screen.
constexpr ClipPlanOptions kAirOptions{
    .underlay = CharacterState::idle, .holdState = std::nullopt, .endsInSit = false, .holdsLastFrame = true};
constexpr ClipPlanOptions kLandingOptions{
    .underlay = CharacterState::idle, .holdState = std::nullopt, .endsInSit = true, .holdsLastFrame = false};
constexpr ClipPlanOptions kLandingFrameOptions{
    .underlay = CharacterState::idle, .holdState = std::nullopt, .endsInSit = false, .holdsLastFrame = true};

}  // namespace

// MARK: - The fall step

void PlaygroundWorld::stepFall(double dt, double t) {
    setSwingTilt(swingTilt_.value() * std::pow(kTiltKeptPerSecond, dt));

    // A pet grabbed on its walk-out falls straight to the floor and walks on from there.
    if (touch_.pendingDepartureResume) {
        if (!fall_.fallHoldActive && canPlayCatalogClips()) startFall(false, false);
        integrateFall(dt);
        if (petPos_.value().y >= floorY()) abortFall();
        return;
    }

    if (const auto until = fall_.fallLandUntil) {
        const bool over = fall_.fallLandPlayingFullClip
                              ? clipStage_->phase().value() == Diz77ClipStage::Phase::idle || t >= *until
                              : t >= *until;
        if (!over) return;
        const Destination destination = touch_.fallLandDestination.value_or(Destination::ground());
        fall_.fallLandUntil.reset();
        fall_.fallLandPlayingFullClip = false;
        touch_.fallLandDestination.reset();
        finishFallLanding(destination);
        return;
    }

    if (!fall_.fallHoldActive && canPlayCatalogClips()) startFall(false, false);
    const double previousY = petPos_.value().y;
    integrateFall(dt);
    const Point p = petPos_.value();
    const double vy = fall_.petVelocity.y;

    if (vy >= 0) {
        const auto catchAt = [&](Point spot, double reach, K activity) {
            if (!(std::abs(p.x - spot.x) < reach && previousY <= spot.y + kPerchCatchBelowPt && p.y >= spot.y)) {
                return false;
            }
            locomotion_.pendingShakeOffSulk = false;
            if (!fall_.fallHoldActive) {
                settleAtSpot(activity, true, spot.x, spot.y);
            } else {
                treeBallFamily().applyTreeImpact(spot.x, spot.y, kTreeLandingImpact);
                touchDownFromFall(Destination::spot(activity, spot), spot.x, spot.y, t);
            }
            return true;
        };
        if (catchAt(homeSpotPoint(), kTreeTopCatchPt, K::perchedTop)) return;
        if (treeHasDistinctMidPerch() && catchAt(treeMidPerchPoint(), kTreeMidCatchPt, K::perchedMid)) return;
    }

    if (vy >= kWindowCatchMinSpeed) {
        if (auto window = catchingWindow(p.x, previousY, p.y)) {
            locomotion_.pendingShakeOffSulk = false;
            if (!fall_.fallHoldActive) {
                commitWindowPerch(*window, true);
            } else {
                const double body = petSize();
                const double lo = kWindowEdgeBodies * body;
                const double x = std::clamp(window->windowRect.minX() + window->anchorOffsetX, lo,
                                            std::max(lo, canvasSize_.value().width - lo));
                touchDownFromFall(Destination::windowPerch(*window), x, window->windowRect.minY() - 0.44 * body, t);
            }
            return;
        }
    }

    const double floor = floorY();
    if (p.y < floor) return;
    if (fall_.fallHoldActive) {
        touchDownFromFall(Destination::ground(), p.x, floor, t);
        return;
    }
    setPetPos({p.x, floor});
    if (vy > kBounceMinSpeed && !petProfile().canScruff) {
        fall_.petVelocity.y = vy * -kBounceKept;
        pulseSettleSquash();
        return;
    }
    fall_.petVelocity = {};
    touch_.fallingIgnoredWindowID.reset();
    dropFallCandidateCache();
    pulseSettleSquash();
    startGroundPause(0, true);
}

void PlaygroundWorld::integrateFall(double dt) {
    fall_.petVelocity.y += kGravity * dt;
    fall_.petVelocity.x *= std::pow(kSidewaysKeptPerSecond, dt);
    const Point p = petPos_.value();
    setPetPos({p.x + fall_.petVelocity.x * dt, p.y + fall_.petVelocity.y * dt});
    clampPetIntoCanvas();
}

void PlaygroundWorld::finishFallLanding(const Destination& destination) {
    switch (destination.kind) {
        case Destination::Kind::spot:
            settleAtSpot(destination.spotActivity, false, destination.spotPoint.x, destination.spotPoint.y);
            return;
        case Destination::Kind::windowPerch: {
            // The window is read again: it may have moved or gone during the landing.
            const PerchWindowSnapshot now = perchTracker_.sampleNow(destination.window.windowID);
            if (now.kind == PerchWindowSnapshot::Kind::visible) {
                WindowPerchAnchor anchor = destination.window;
                anchor.windowRect = now.rect;
                anchor.clampAnchorOffset(petSize());
                const Size canvas = canvasSize_.value();
                if (anchor.isUsable(petSize(), canvas.width, canvas.height)) {
                    commitWindowPerch(anchor, false);
                    return;
                }
            }
            // Gone under the pet: it falls on, past that window.
            touch_.fallingIgnoredWindowID = destination.window.windowID;
            snapshotFallCandidates();
            fall_.fallHoldActive = false;
            fall_.petVelocity = {};
            startFall(false, false);
            updateContactShadow();
            return;
        }
        case Destination::Kind::ground: startGroundPause(0, true); return;
    }
}

void PlaygroundWorld::dropFallCandidateCache() { perchTracker_.dropFallCandidates(); }

// MARK: - The fall's clips

const Diz77ClipInfo* PlaygroundWorld::fallHoldClip(const Diz77ClipInfo& clip) const {
    if (!clip.isV5) return &clip;
    const auto& manifest = clipStage_->catalog()->manifest;
    if (const auto* air = manifest.clip("fallair")) return air;
    if (const auto* older = manifest.clip("j06f")) return older;
    return &clip;
}

void PlaygroundWorld::startFall(bool resumeAfterStartle, bool fromHang) {
    if (!canPlayCatalogClips() || activity_.value().kind != K::falling) return;
    // A pet dropping from a hang lets go with the stage's hang-drop clips, when there are any.
    if (fromHang) {
        const auto drops = hangDropSteps();
        if (!drops.empty()) {
            std::vector<Diz77ClipStep> steps;
            for (const auto& drop : drops) {
                steps.push_back(oneStep(drop.clipID, drop.startFrame, drop.endFrame, drop.rate));
            }
            if (steps.back().clip == "fall.air") steps.back().loops = true;
            fall_.fallHoldActive = true;
            if (requestClip(PlanKind::locomotion, steps, kAirOptions, ClipRequestStart::start())) return;
            fall_.fallHoldActive = false;
        }
    }
    const auto& manifest = clipStage_->catalog()->manifest;
    const Diz77ClipInfo* clip =
        manifest.resolvedClip(PetMotionSlot::fallDive, services_.params, services_.fallbackNotes);
    if (!clip) clip = manifest.resolvedClip(PetMotionSlot::fallHold, services_.params, services_.fallbackNotes);
    if (!clip) return;
    if (clip->isV5 && clip->isLoopClip) {
        fall_.fallHoldActive = true;
        if (requestClip(PlanKind::locomotion,
                        {oneStep(clip->id, 0, clip->frames, static_cast<float>(clipRate(*clip)), true)}, kAirOptions,
                        ClipRequestStart::start())) {
            return;
        }
        fall_.fallHoldActive = false;
    }
    const Diz77ClipInfo* hold = fallHoldClip(*clip);
    if (!hold || !hold->holdFrame || *hold->holdFrame >= hold->frames) return;
    const std::int64_t h = *hold->holdFrame;
    std::int64_t start = h;
    float rate = 1.0f;
    if (hold->id == "fallair") {
        if (resumeAfterStartle && h > kFallAirResumeFrame) {
            start = kFallAirResumeFrame;
            rate = kFallAirResumeRate;
        } else if (h >= kFallAirLeadFrames) {
            start = h - kFallAirLeadFrames;
            rate = kFallAirLeadRate;
        }
    }
    fall_.fallHoldActive = true;
    if (!requestClip(PlanKind::locomotion, {oneStep(hold->id, start, h + 1, rate)}, kAirOptions,
                     ClipRequestStart::start())) {
        fall_.fallHoldActive = false;
    }
}

void PlaygroundWorld::touchDownFromFall(const Destination& destination, double x, double y, double t) {
    const double body = petSize();
    setPetPos({x, y});
    fall_.petVelocity = {};
    touch_.fallingIgnoredWindowID.reset();
    dropFallCandidateCache();
    touch_.fallLandDestination = destination;
    char foot[64];
    std::snprintf(foot, sizeof foot, "(%.1f,%.1f)", x, y + 0.44 * body);
    eventLog_->append(std::string("touchdown clip=fall.land foot=") + foot);

    double landing = kMinLandingSeconds;
    fall_.fallLandPlayingFullClip = false;
    // The landing is under way from here: its clip may play even after a fall that held no pose.
    fall_.fallLandUntil = t + landing;
    const auto& manifest = clipStage_->catalog()->manifest;
    const Diz77ClipInfo* clip =
        manifest.resolvedClip(PetMotionSlot::fallLand, services_.params, services_.fallbackNotes);
    if (clip && clip->landFrame) {
        const std::int64_t land = *clip->landFrame;
        if (clip->landEndFrame && *clip->landEndFrame > land + 2) {
            const double rate = clip->isV5 ? clipRate(*clip) : kOlderLandingRate;
            const std::int64_t end = std::min(clip->frames, *clip->landEndFrame);
            fall_.fallLandPlayingFullClip =
                requestClip(PlanKind::locomotion, {oneStep(clip->id, land, end, static_cast<float>(rate))},
                            kLandingOptions, ClipRequestStart::start());
            if (fall_.fallLandPlayingFullClip) {
                landing =
                    std::max(kMinLandingSeconds,
                             static_cast<double>(end - land) / std::max(1.0, rate * clip->fps) + kLandingTailSeconds);
            }
        } else {
            requestClip(PlanKind::locomotion, {oneStep(clip->id, land, land + 1, 1.0f)}, kLandingFrameOptions,
                        ClipRequestStart::start());
        }
    }
    fall_.fallLandUntil = t + landing;
    updateContactShadow(1.0 / 60);
    if (!isContactShadowSettled()) kickMotionLoop();
}

// MARK: - Window tops that catch a falling pet

std::optional<WindowPerchAnchor> PlaygroundWorld::catchingWindow(double x, double y) const {
    return perchTracker_.catchingWindow(x, y);
}

std::optional<WindowPerchAnchor> PlaygroundWorld::catchingWindow(double x, double fromY, double toY) const {
    return perchTracker_.catchingWindow(x, fromY, toY, touch_.fallingIgnoredWindowID);
}

void PlaygroundWorld::snapshotFallCandidates() { perchTracker_.snapshotFallCandidates(); }


}  // namespace nappaw
