// The free fall of a dropped pet: gravity, the catches by the cat tree (and by window tops
// once there is a window list), the floor; the fall clip that holds the pose in the air and
// the touchdown with its landing clip, after which the pet settles where it landed.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "characters/PetMarkLog.hpp"
#include "characters/PetMotionProfile.hpp"
#include "characters/PetMotionSlot.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "windows/WindowPerchTracker.hpp"
#include "world/PlaygroundActivity.hpp"
#include "world/PlaygroundLocomotionState.hpp"
#include "world/PlaygroundTouchState.hpp"
#include "world/ClipSteps.hpp"
#include "world/WorldHub.hpp"
#include "world/clips/FlowClips.hpp"
#include "world/falls/Falls.hpp"
#include "world/locomotion/Settling.hpp"
#include "world/props/TreeBall.hpp"
#include "world/shadow/ContactShadow.hpp"
#include "world/presence/Presence.hpp"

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

// The fall's clips stay on their pose in the air; a full landing ends seated, a landing frame
// stays on screen.
constexpr const ClipPlanOptions& kAirOptions = kHoldLastFramePlan;
constexpr const ClipPlanOptions& kLandingOptions = kEndsSeatedPlan;
constexpr const ClipPlanOptions& kLandingFrameOptions = kHoldLastFramePlan;

}  // namespace

Falls::Falls(WorldHub& hub) : hub_(hub) {}

Falls::~Falls() = default;

// MARK: - The fall step

void Falls::stepFall(double dt, double t) {
    hub_.setSwingTilt(hub_.swingTilt().value() * std::pow(kTiltKeptPerSecond, dt));

    // A pet grabbed on its walk-out falls straight to the floor and walks on from there.
    if (hub_.touch().pendingDepartureResume) {
        if (!hub_.fall().fallHoldActive && hub_.canPlayCatalogClips()) startFall(false, false);
        integrateFall(dt);
        if (hub_.petPos().value().y >= hub_.floorY()) abortFall();
        return;
    }

    if (const auto until = hub_.fall().fallLandUntil) {
        const bool over = hub_.fall().fallLandPlayingFullClip
                              ? hub_.clipStage().phase().value() == Diz77ClipStage::Phase::idle || t >= *until
                              : t >= *until;
        if (!over) return;
        const Destination destination = hub_.touch().fallLandDestination.value_or(Destination::ground());
        hub_.fall().fallLandUntil.reset();
        hub_.fall().fallLandPlayingFullClip = false;
        hub_.touch().fallLandDestination.reset();
        finishFallLanding(destination);
        return;
    }

    if (!hub_.fall().fallHoldActive && hub_.canPlayCatalogClips()) startFall(false, false);
    const double previousY = hub_.petPos().value().y;
    integrateFall(dt);
    const Point p = hub_.petPos().value();
    const double vy = hub_.fall().petVelocity.y;

    if (vy >= 0) {
        const auto catchAt = [&](Point spot, double reach, K activity) {
            if (!(std::abs(p.x - spot.x) < reach && previousY <= spot.y + kPerchCatchBelowPt && p.y >= spot.y)) {
                return false;
            }
            hub_.locomotion().pendingShakeOffSulk = false;
            if (!hub_.fall().fallHoldActive) {
                hub_.settleAtSpot(activity, true, spot.x, spot.y);
            } else {
                hub_.treeBallFamily().applyTreeImpact(spot.x, spot.y, kTreeLandingImpact);
                touchDownFromFall(Destination::spot(activity, spot), spot.x, spot.y, t);
            }
            return true;
        };
        if (catchAt(hub_.homeSpotPoint(), kTreeTopCatchPt, K::perchedTop)) return;
        if (hub_.treeHasDistinctMidPerch() && catchAt(hub_.treeMidPerchPoint(), kTreeMidCatchPt, K::perchedMid)) return;
    }

    if (vy >= kWindowCatchMinSpeed) {
        if (auto window = catchingWindow(p.x, previousY, p.y)) {
            hub_.locomotion().pendingShakeOffSulk = false;
            if (!hub_.fall().fallHoldActive) {
                hub_.commitWindowPerch(*window, true);
            } else {
                const double body = hub_.petSize();
                const double lo = kWindowEdgeBodies * body;
                const double x = std::clamp(window->windowRect.minX() + window->anchorOffsetX, lo,
                                            std::max(lo, hub_.canvasSize().value().width - lo));
                touchDownFromFall(Destination::windowPerch(*window), x, window->windowRect.minY() - 0.44 * body, t);
            }
            return;
        }
    }

    const double floor = hub_.floorY();
    if (p.y < floor) return;
    if (hub_.fall().fallHoldActive) {
        touchDownFromFall(Destination::ground(), p.x, floor, t);
        return;
    }
    hub_.setPetPos({p.x, floor});
    if (vy > kBounceMinSpeed && !hub_.petProfile().canScruff) {
        hub_.fall().petVelocity.y = vy * -kBounceKept;
        hub_.pulseSettleSquash();
        return;
    }
    hub_.fall().petVelocity = {};
    hub_.touch().fallingIgnoredWindowID.reset();
    dropFallCandidateCache();
    hub_.pulseSettleSquash();
    hub_.settlingFamily().startGroundPause(0, true);
}

void Falls::integrateFall(double dt) {
    hub_.fall().petVelocity.y += kGravity * dt;
    hub_.fall().petVelocity.x *= std::pow(kSidewaysKeptPerSecond, dt);
    const Point p = hub_.petPos().value();
    hub_.setPetPos({p.x + hub_.fall().petVelocity.x * dt, p.y + hub_.fall().petVelocity.y * dt});
    hub_.clampPetIntoCanvas();
}

void Falls::finishFallLanding(const Destination& destination) {
    switch (destination.kind) {
        case Destination::Kind::spot:
            hub_.settleAtSpot(destination.spotActivity, false, destination.spotPoint.x, destination.spotPoint.y);
            return;
        case Destination::Kind::windowPerch: {
            // The window is read again: it may have moved or gone during the landing.
            const PerchWindowSnapshot now = hub_.perchTracker().sampleNow(destination.window.windowID);
            if (now.kind == PerchWindowSnapshot::Kind::visible) {
                WindowPerchAnchor anchor = destination.window;
                anchor.windowRect = now.rect;
                anchor.clampAnchorOffset(hub_.petSize());
                const Size canvas = hub_.canvasSize().value();
                if (anchor.isUsable(hub_.petSize(), canvas.width, canvas.height)) {
                    hub_.commitWindowPerch(anchor, false);
                    return;
                }
            }
            // Gone under the pet: it falls on, past that window.
            hub_.touch().fallingIgnoredWindowID = destination.window.windowID;
            snapshotFallCandidates();
            hub_.fall().fallHoldActive = false;
            hub_.fall().petVelocity = {};
            startFall(false, false);
            hub_.contactShadowFamily().updateContactShadow(1.0 / 60);
            return;
        }
        case Destination::Kind::ground: hub_.settlingFamily().startGroundPause(0, true); return;
    }
}

// A walk-out paused by a grab runs off from where the pet lands on the floor.
void Falls::abortFall() {
    if (!hub_.touch().pendingDepartureResume) return;
    const PlaygroundDepartureResume departure = *hub_.touch().pendingDepartureResume;
    hub_.touch().pendingDepartureResume.reset();
    hub_.abortLocomotion(false);
    hub_.locomotion().moveLeg.reset();
    hub_.fall().petVelocity = {};
    hub_.setSwingTilt(0);
    hub_.touch().swingVelocity = 0;
    hub_.fall().fallLandUntil.reset();
    hub_.fall().fallLandPlayingFullClip = false;
    hub_.touch().fallLandDestination.reset();
    hub_.touch().fallingIgnoredWindowID.reset();
    dropFallCandidateCache();
    hub_.setPetPos({hub_.petPos().value().x, hub_.floorY()});
    hub_.setFacingLeft(hub_.presenceFamily().prefersLeftEdge());
    hub_.setActivity(PlaygroundActivity::departingRunOff(departure.target, departure.reason, departure.mode));
    hub_.refreshExecutionPowerState();
    hub_.kickMotionLoop();
}

void Falls::dropFallCandidateCache() { hub_.perchTracker().dropFallCandidates(); }

// MARK: - The fall's clips

const Diz77ClipInfo* Falls::fallHoldClip(const Diz77ClipInfo& clip) const {
    if (!clip.isV5) return &clip;
    const auto& manifest = hub_.clipStage().catalog()->manifest;
    if (const auto* air = manifest.clip("fallair")) return air;
    if (const auto* older = manifest.clip("j06f")) return older;
    return &clip;
}

void Falls::startFall(bool resumeAfterStartle, bool fromHang) {
    if (!hub_.canPlayCatalogClips() || hub_.activity().value().kind != K::falling) return;
    // A pet dropping from a hang lets go with the stage's hang-drop clips, when there are any.
    if (fromHang) {
        const auto drops = hub_.flowClipsFamily().hangDropSteps();
        if (!drops.empty()) {
            std::vector<Diz77ClipStep> steps;
            for (const auto& drop : drops) {
                steps.push_back(clipStep(drop.clipID, drop.startFrame, drop.endFrame, drop.rate));
            }
            if (steps.back().clip == "fall.air") steps.back().loops = true;
            hub_.fall().fallHoldActive = true;
            if (hub_.requestClip(PlanKind::locomotion, steps, kAirOptions, ClipRequestStart::start())) return;
            hub_.fall().fallHoldActive = false;
        }
    }
    const auto& manifest = hub_.clipStage().catalog()->manifest;
    const Diz77ClipInfo* clip =
        manifest.resolvedClip(PetMotionSlot::fallDive, hub_.services().params, hub_.services().fallbackNotes);
    if (!clip) {
        clip = manifest.resolvedClip(PetMotionSlot::fallHold, hub_.services().params, hub_.services().fallbackNotes);
    }
    if (!clip) return;
    if (clip->isV5 && clip->isLoopClip) {
        hub_.fall().fallHoldActive = true;
        if (hub_.requestClip(PlanKind::locomotion,
                        {clipStep(clip->id, 0, clip->frames, static_cast<float>(clipRate(*clip)), true)}, kAirOptions,
                        ClipRequestStart::start())) {
            return;
        }
        hub_.fall().fallHoldActive = false;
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
    hub_.fall().fallHoldActive = true;
    if (!hub_.requestClip(PlanKind::locomotion, {clipStep(hold->id, start, h + 1, rate)}, kAirOptions,
                     ClipRequestStart::start())) {
        hub_.fall().fallHoldActive = false;
    }
}

void Falls::touchDownFromFall(const Destination& destination, double x, double y, double t) {
    const double body = hub_.petSize();
    hub_.setPetPos({x, y});
    hub_.fall().petVelocity = {};
    hub_.touch().fallingIgnoredWindowID.reset();
    dropFallCandidateCache();
    hub_.touch().fallLandDestination = destination;
    char foot[64];
    std::snprintf(foot, sizeof foot, "(%.1f,%.1f)", x, y + 0.44 * body);
    hub_.eventLog().append(std::string("touchdown clip=fall.land foot=") + foot);

    double landing = kMinLandingSeconds;
    hub_.fall().fallLandPlayingFullClip = false;
    // The landing is under way from here: its clip may play even after a fall that held no pose.
    hub_.fall().fallLandUntil = t + landing;
    const auto& manifest = hub_.clipStage().catalog()->manifest;
    const Diz77ClipInfo* clip =
        manifest.resolvedClip(PetMotionSlot::fallLand, hub_.services().params, hub_.services().fallbackNotes);
    if (clip && clip->landFrame) {
        const std::int64_t land = *clip->landFrame;
        if (clip->landEndFrame && *clip->landEndFrame > land + 2) {
            const double rate = clip->isV5 ? clipRate(*clip) : kOlderLandingRate;
            const std::int64_t end = std::min(clip->frames, *clip->landEndFrame);
            hub_.fall().fallLandPlayingFullClip =
                hub_.requestClip(PlanKind::locomotion, {clipStep(clip->id, land, end, static_cast<float>(rate))},
                            kLandingOptions, ClipRequestStart::start());
            if (hub_.fall().fallLandPlayingFullClip) {
                landing =
                    std::max(kMinLandingSeconds,
                             static_cast<double>(end - land) / std::max(1.0, rate * clip->fps) + kLandingTailSeconds);
            }
        } else {
            hub_.requestClip(PlanKind::locomotion, {clipStep(clip->id, land, land + 1, 1.0f)}, kLandingFrameOptions,
                        ClipRequestStart::start());
        }
    }
    hub_.fall().fallLandUntil = t + landing;
    hub_.contactShadowFamily().updateContactShadow(1.0 / 60);
    if (!hub_.contactShadowFamily().isContactShadowSettled()) hub_.kickMotionLoop();
}

// MARK: - Window tops that catch a falling pet

std::optional<WindowPerchAnchor> Falls::catchingWindow(double x, double y) const {
    return hub_.perchTracker().catchingWindow(x, y);
}

std::optional<WindowPerchAnchor> Falls::catchingWindow(double x, double fromY, double toY) const {
    return hub_.perchTracker().catchingWindow(x, fromY, toY, hub_.touch().fallingIgnoredWindowID);
}

void Falls::snapshotFallCandidates() { hub_.perchTracker().snapshotFallCandidates(); }

}  // namespace nappaw
