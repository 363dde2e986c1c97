// The startled pause before a fall off a minimised window; the surfaces a falling pet lands on
// and the loss of a window perch are the falls family's (world/falls/), which the world's hub
// members forward to, and the approach and leap onto a window top the window plays'
// (world/windows/).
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
#include "world/ClipSteps.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/falls/Falls.hpp"
#include "world/shadow/ContactShadow.hpp"
#include "world/windows/WindowPlays.hpp"
#include "world/windows/WindowStroll.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using PlanKind = Diz77ClipPlan::Kind;

// The pet's centre is this far (bodies) above the feet; on a window it stays this far inside
// the canvas sides.
constexpr double kWindowFallFeetBelowBodies = 0.44;
constexpr double kWindowFallSideMarginBodies = 0.46;
constexpr double kWindowFallFloorInsetPt = 14;
constexpr double kWindowFallLeastFloorLinePt = 120;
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

// MARK: - Falls, the falls family's

std::vector<InteractionSurface> PlaygroundWorld::fallLandingSurfaces() const { return falls_->fallLandingSurfaces(); }

void PlaygroundWorld::fallOffWindow(bool shakenOff, bool continueFallClip, Point velocity) {
    falls_->fallOffWindow(shakenOff, continueFallClip, velocity);
}

// MARK: - The minimise pause

void PlaygroundWorld::abortWindowMotionToFall() {
    if (isReduceMotion()) {
        fallOffWindow(false, false, {0, 0});
        return;
    }
    if (minimizePauseTask_.active() || isPetPointerDown_) return;

    abortLocomotion(false);
    windowPlays_->dropWindowHolds();
    windowStroll_->dropRemainingLegs();
    resetBodyTransform();
    setPetGaze({});
    setSwingTilt(0);
    touch_.swingVelocity = 0;

    const std::uint64_t generation = ++minimizePauseGeneration_;
    minimizePauseTask_ = services_.runLoop.schedule(
        kWindowFallMinimizePauseSeconds,
        weakly([generation](PlaygroundWorld& self) { self.finishMinimizePause(generation); }));
    locomotion_.minimizePauseActive = true;

    setActivity(K::windowPerched);
    perchTracker_.setMode(WindowPerchTracker::TrackingMode::inactive(), std::nullopt);
    director_->setPresence(PelkoPresence::awake);

    if (canPlayCatalogClips()) {
        const auto& manifest = clipStage_->catalog()->manifest;
        const Diz77ClipInfo* dive =
            manifest.resolvedClip(PetMotionSlot::fallDive, services_.params, services_.fallbackNotes);
        if (dive && dive->holdFrame && *dive->holdFrame < dive->frames) {
            const std::int64_t h = *dive->holdFrame;
            const bool air = dive->id == "fallair";
            const std::int64_t end = air ? (h > kWindowFallStartleAirLongHold ? kWindowFallStartleAirEndFrame : h + 1)
                                         : std::max<std::int64_t>(1, h + 1);
            requestClip(PlanKind::locomotion,
                        {clipStep(dive->id, 0, end, air ? kWindowFallStartleAirRate : 1.0f)},
                        kWindowFallStartleOptions, ClipRequestStart::start());
            contactShadow_->updateContactShadow(1.0 / 60);
            if (!contactShadow_->isContactShadowSettled()) kickMotionLoop();
            return;
        }
        if (const Diz77ClipInfo* airplane = catalogClipInfo("act.airplane", "airplane")) {
            const double rate = airplane->isV5 ? std::clamp(airplane->targetRate.value_or(1.0), kWindowFallMinClipRate,
                                                            kWindowFallMaxClipRate)
                                               : 1.0;
            requestClip(PlanKind::ambient,
                        {clipStep(airplane->id, 0, airplane->frames, static_cast<float>(rate))},
                        kWindowFallAirplaneOptions, ClipRequestStart::start());
        }
    }
    contactShadow_->updateContactShadow(1.0 / 60);
    if (!contactShadow_->isContactShadowSettled()) kickMotionLoop();
}

void PlaygroundWorld::finishMinimizePause(std::uint64_t generation) {
    if (minimizePauseGeneration_ != generation) return;
    minimizePauseTask_ = {};
    locomotion_.minimizePauseActive = false;
    setSwingTilt(0);
    touch_.swingVelocity = 0;
    setPetGaze({});
    if (!isPetPointerDown_) fallOffWindow(false, true, {0, 0});
}

void PlaygroundWorld::cancelMinimizePause(bool resetSwingTilt) {
    ++minimizePauseGeneration_;
    const bool hadTask = minimizePauseTask_.active();
    minimizePauseTask_.cancel();
    locomotion_.minimizePauseActive = false;
    if (!hadTask) return;
    if (resetSwingTilt) setSwingTilt(0);
    contactShadow_->updateContactShadow(1.0 / 60);
    if (!contactShadow_->isContactShadowSettled()) kickMotionLoop();
}

}  // namespace nappaw
