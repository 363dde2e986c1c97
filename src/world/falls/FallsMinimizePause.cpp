// The startled pause before a fall off a minimised window: the pet stops where it is, looks
// startled in the air for a moment and then falls (the surfaces it lands on and the loss of the
// window are in FallsWindow.cpp).
#include <algorithm>
#include <cmath>
#include <string>

#include "base/Text.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/PetMotionSlot.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "props/MacPropCatalog.hpp"
#include "props/MacPropPlacement.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "windows/WindowPerchTracker.hpp"
#include "world/ClipSteps.hpp"
#include "world/PlaygroundLocomotionState.hpp"
#include "world/PlaygroundTouchState.hpp"
#include "world/WorldHub.hpp"
#include "world/falls/Falls.hpp"
#include "world/shadow/ContactShadow.hpp"
#include "world/windows/WindowPlays.hpp"
#include "world/windows/WindowStroll.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using PlanKind = Diz77ClipPlan::Kind;

// The startled pause before a fall off a minimised window (seconds).
constexpr double kWindowFallMinimizePauseSeconds = 0.38;
// The air clip of the startle stops at this frame (hold frames beyond it) at this rate.
constexpr std::int64_t kWindowFallStartleAirEndFrame = 46;
constexpr std::int64_t kWindowFallStartleAirLongHold = 44;
constexpr float kWindowFallStartleAirRate = 1.8f;
// Newer clips' own rates are kept within this range.
constexpr double kWindowFallMinClipRate = 0.8;
constexpr double kWindowFallMaxClipRate = 2.5;

// The startle's clips stay on their last frame until the fall takes over; the airplane clip,
// played where no dive clip holds a frame, ends seated.
constexpr const ClipPlanOptions& kWindowFallStartleOptions = kHoldLastFramePlan;
constexpr const ClipPlanOptions& kWindowFallAirplaneOptions = kEndsSeatedPlan;

}  // namespace

// MARK: - The minimise pause

void Falls::abortWindowMotionToFall() {
    if (hub_.isReduceMotion()) {
        fallOffWindow(false, false, {0, 0});
        return;
    }
    if (minimizePauseTask_.active() || hub_.isPetPointerDown()) return;

    hub_.abortLocomotion(false);
    hub_.windowPlaysFamily().dropWindowHolds();
    hub_.windowStrollFamily().dropRemainingLegs();
    hub_.resetBodyTransform();
    hub_.setPetGaze({});
    hub_.setSwingTilt(0);
    hub_.touch().swingVelocity = 0;

    const std::uint64_t generation = ++minimizePauseGeneration_;
    minimizePauseTask_ = hub_.services().runLoop.schedule(
        kWindowFallMinimizePauseSeconds, [world = hub_.lifetime(), this, generation] {
            if (world.lock()) finishMinimizePause(generation);
        });
    hub_.locomotion().minimizePauseActive = true;

    hub_.setActivity(K::windowPerched);
    hub_.perchTracker().setMode(WindowPerchTracker::TrackingMode::inactive(), std::nullopt);
    hub_.director().setPresence(PelkoPresence::awake);

    if (hub_.canPlayCatalogClips()) {
        const auto& manifest = hub_.clipStage().catalog()->manifest;
        const Diz77ClipInfo* dive = manifest.resolvedClip(PetMotionSlot::fallDive, hub_.services().params,
                                                          hub_.services().fallbackNotes);
        if (dive && dive->holdFrame && *dive->holdFrame < dive->frames) {
            const std::int64_t h = *dive->holdFrame;
            const bool air = dive->id == "fallair";
            const std::int64_t end = air ? (h > kWindowFallStartleAirLongHold ? kWindowFallStartleAirEndFrame : h + 1)
                                         : std::max<std::int64_t>(1, h + 1);
            hub_.requestClip(PlanKind::locomotion,
                             {clipStep(dive->id, 0, end, air ? kWindowFallStartleAirRate : 1.0f)},
                             kWindowFallStartleOptions, ClipRequestStart::start());
            hub_.contactShadowFamily().updateContactShadow(1.0 / 60);
            if (!hub_.contactShadowFamily().isContactShadowSettled()) hub_.kickMotionLoop();
            return;
        }
        if (const Diz77ClipInfo* airplane = hub_.catalogClipInfo("act.airplane", "airplane")) {
            const double rate = airplane->isV5 ? std::clamp(airplane->targetRate.value_or(1.0), kWindowFallMinClipRate,
                                                            kWindowFallMaxClipRate)
                                               : 1.0;
            hub_.requestClip(PlanKind::ambient,
                             {clipStep(airplane->id, 0, airplane->frames, static_cast<float>(rate))},
                             kWindowFallAirplaneOptions, ClipRequestStart::start());
        }
    }
    hub_.contactShadowFamily().updateContactShadow(1.0 / 60);
    if (!hub_.contactShadowFamily().isContactShadowSettled()) hub_.kickMotionLoop();
}

void Falls::finishMinimizePause(std::uint64_t generation) {
    if (minimizePauseGeneration_ != generation) return;
    minimizePauseTask_ = {};
    hub_.locomotion().minimizePauseActive = false;
    hub_.setSwingTilt(0);
    hub_.touch().swingVelocity = 0;
    hub_.setPetGaze({});
    if (!hub_.isPetPointerDown()) fallOffWindow(false, true, {0, 0});
}

void Falls::cancelMinimizePause(bool resetSwingTilt) {
    ++minimizePauseGeneration_;
    const bool hadTask = minimizePauseTask_.active();
    minimizePauseTask_.cancel();
    hub_.locomotion().minimizePauseActive = false;
    if (!hadTask) return;
    if (resetSwingTilt) hub_.setSwingTilt(0);
    hub_.contactShadowFamily().updateContactShadow(1.0 / 60);
    if (!hub_.contactShadowFamily().isContactShadowSettled()) hub_.kickMotionLoop();
}

}  // namespace nappaw
