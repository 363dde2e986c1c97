// The life of one web play around its phase runner: the end of a play from outside, the
// start of a chosen play, the phase tick that watches it and the per-frame word effects.
// A play is identified by the runtime's generation: whatever was started for an older one
// does nothing when it comes back.
#include "world/webplay/WebPlay.hpp"

#include <algorithm>
#include <cmath>

#include "characters/CharacterDirector.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "webplay/MacWebPlayOverlayState.hpp"
#include "webplay/WebPlaySessionGuard.hpp"
#include "webplay/WebWordPhysics.hpp"
#include "webplay/scan/MacWebElementScanner.hpp"
#include "world/WorldHub.hpp"
#include "world/webplay/MacWebPlayRuntime.hpp"

namespace nappaw {

namespace {

using WebPhase = MacWebPlayRuntime::Phase;

// The pet's foot sits this many bodies below its centre.
constexpr double kWebFootBelowCentreBodies = 0.44;
// A pet this close to its perch centre (points) is there already.
constexpr double kWebAlreadyThereRadius = 18;
// The target element's stand-in: an element whose centre line is this close (points).
constexpr double kWebTargetElementCentreTolerance = 12;
// The loaf's way back up when a cleared selection ends a pounce.
constexpr double kWebLoafToSitRate = 1.85;
constexpr int kWebSettleAfterLoafSlackMilliseconds = 80;
// Combo swats start this far apart (seconds), at most three of them.
constexpr double kWebSwatSpacingSeconds = 0.34;
constexpr double kWebSwatMostTiltDegrees = 8;

}  // namespace

// MARK: - Ending a play

void WebPlay::endWebPlay(WebPlayInterruptReason reason, bool keepActivity) {
    // The web play moving the pet in or out suspends the other desktop plays; it does not
    // end itself.
    if (webPlayMovingPet_) return;
    MacWebPlayRuntime& runtime = runtime_;
    MacWebPlayOverlayState& overlay = *overlayState_;
    const WebPhase phase = runtime.phase;
    if (phase == WebPhase::idle && !overlay.hasAnyEffect()) return;

    const std::optional<WebPlayPlan> plan = runtime.activePlan;
    Diz77ClipStage& stage = hub_.clipStage();
    const bool clipBusy = stage.phase().value() != Diz77ClipStagePhase::idle;
    const WebPlayCancelPlan cancel = WebPlayLifecyclePolicy::cancelPlan(reason, phase != WebPhase::idle, clipBusy);

    runtime.resetSession(true);
    overlay.clearAll();

    const auto interruptRunningClip = [&] {
        if (stage.phase().value() != Diz77ClipStagePhase::idle)
            stage.interruptAtNextExit(cancel.interruptPriority, false, {});
    };
    const auto finish = [&] {
        if (!keepActivity && hub_.activity().value().kind == PlaygroundActivity::Kind::webPlay) {
            settleAfterWebPlay();
            return;
        }
        hub_.stopMotionLoopIfIdle();
    };

    if (cancel.shouldHardStopClip) {
        stage.stop();
        finish();
        return;
    }
    if (cancel.shouldJumpAway) {
        // A pet lying in a loaf gets up first and is settled once the clip has played.
        if (plan && WebPlayLifecyclePolicy::endPosture(plan->variant) == PetBasePosture::loaf) {
            if (const auto step = makeWebPlayClipStep("loaftosit", true, kWebLoafToSitRate)) {
                playWebPlayClipPlan({*step}, WebPlayClipFlags::exit, SeamlessInterruptPriority::user);
                settleAfterWebPlayDelay(webPlayStepMilliseconds(*step) + kWebSettleAfterLoafSlackMilliseconds);
                return;
            }
        }
        interruptRunningClip();
        if (!keepActivity && hub_.activity().value().kind == PlaygroundActivity::Kind::webPlay) settleAfterWebPlay();
        return;
    }
    if (cancel.shouldInterruptClipToExit) interruptRunningClip();
    finish();
}

// MARK: - Starting a play

void WebPlay::beginWebPlaySession(const WebPlayPlan& planIn, const MacWebScanResult& scanIn,
                                  std::uint64_t generation) {
    MacWebPlayRuntime& runtime = runtime_;
    if (generation != runtime.generation) return;
    // Copies: the callers may hand in the runtime's own values.
    const WebPlayPlan plan = planIn;
    const MacWebScanResult scan = scanIn;

    beginWebPlayActivity();
    runtime.activePlan = plan;
    runtime.activeScan = scan;

    // The element behind the target; else one on the same line that reaches it.
    std::optional<AccessibleElement> element;
    std::optional<WebElementRect> elementRect;
    if (const auto it = scan.axElementByRect.find(plan.targetRect); it != scan.axElementByRect.end()) {
        element = it->second;
        elementRect = it->first;
    } else {
        const double centre = plan.targetRect.centerY();
        for (const auto& [rect, candidate] : scan.axElementByRect) {
            if (std::abs(rect.centerY() - centre) <= kWebTargetElementCentreTolerance && rect.right >= plan.targetRect.left) {
                element = candidate;
                elementRect = rect;
                break;
            }
        }
    }
    runtime.activeTargetElement = element;
    runtime.activeTargetElementRect = elementRect;
    runtime.waypointIndex = 0;
    runtime.phase = WebPhase::approaching;
    restartWebPlayWatchTimer(generation);

    if (plan.kind == WebPlayKind::tabs && plan.hopWaypoints.size() >= 2) {
        hopWebPlayTabs(plan, scan, generation);
        return;
    }
    if (plan.kind == WebPlayKind::startle) {
        hub_.setFacingLeft(plan.facingLeft);
        performWebPlay(plan, scan, generation);
        return;
    }

    const WebGeoPoint foot = plan.perchFoot;
    const Point target{foot.x, foot.y - kWebFootBelowCentreBodies * hub_.petSize()};
    const Point pet = hub_.petPos().value();
    if (std::hypot(pet.x - target.x, pet.y - target.y) <= kWebAlreadyThereRadius) {
        hub_.setFacingLeft(plan.facingLeft);
        webPlayArrived(true, generation, plan, foot.x, foot.y);
        return;
    }

    // The world owns this family: while the world lives, so does the family.
    std::weak_ptr<const void> world = hub_.lifetime();
    const bool started =
        startWebPlayApproach(target, plan.facingLeft, [this, world, generation, plan, foot](bool success) {
            if (auto alive = world.lock()) webPlayArrived(success, generation, plan, foot.x, foot.y);
        });
    if (!started && runtime_.generation == generation)
        endWebPlay(WebPlayInterruptReason::targetGoneOrScrolled, false);
}

// MARK: - The phase tick

void WebPlay::tickWebPlaySession(double now) {
    MacWebPlayRuntime& runtime = runtime_;
    if (isWebPlaySuppressed() || hub_.isSecureInputFocused()) {
        if (runtime.phase != WebPhase::idle) endWebPlay(WebPlayInterruptReason::fullscreenOrMeeting, false);
        return;
    }
    switch (runtime.phase) {
        case WebPhase::idle: return;
        case WebPhase::holding:
            if (now >= runtime.phaseDeadlineAt) {
                beginWebPlayExit(runtime.generation);
                return;
            }
            break;
        case WebPhase::staring:
            if (now >= runtime.phaseDeadlineAt && runtime.activePlan && runtime.activeScan) {
                const WebPlayPlan plan = *runtime.activePlan;
                const MacWebScanResult scan = *runtime.activeScan;
                performWebPlay(plan, scan, runtime.generation);
                return;
            }
            break;
        case WebPhase::scanning:
        case WebPhase::approaching:
        case WebPhase::performing:
        case WebPhase::exiting: break;
    }
    if (runtime.probeTask.active()) return;
    if (!runtime.activePlan || !runtime.activeScan || runtime.phase == WebPhase::exiting) return;
    startWebPlayProbe(now);
}

// MARK: - Word effects

void WebPlay::stepWebWordEffects(double now) {
    MacWebPlayRuntime& runtime = runtime_;
    MacWebPlayOverlayState& overlay = *overlayState_;

    if (runtime.activeWordDrop) {
        const MacWebPlayRuntime::ActiveWordDrop& drop = *runtime.activeWordDrop;
        const WebWordDropSample sample =
            WebWordDropPhysics::sample(now - drop.startAt, drop.directionX, drop.bounceDropY, drop.restoreDelay);
        if (sample.isDone) {
            runtime.activeWordDrop.reset();
            overlay.wordDrop.set(std::nullopt);
            hub_.stopMotionLoopIfIdle();
        } else {
            overlay.wordDrop.set(MacWebWordDropEffect{
                .image = drop.image,
                .playgroundRect = drop.playgroundRect,
                .coverColor = drop.coverColor,
                .offsetX = sample.offsetX,
                .offsetY = sample.offsetY,
                .angleDegrees = sample.angleDegrees,
                .opacity = sample.opacity,
                .coverOpacity = sample.coverOpacity,
            });
        }
    }

    if (runtime.activeWordSwat) {
        const MacWebPlayRuntime::ActiveWordSwat& swat = *runtime.activeWordSwat;
        const int extraSwats = swat.swatCount <= 1 ? 0 : swat.swatCount == 2 ? 1 : 2;
        const double elapsed = now - swat.startAt;
        int current = 0;
        if (extraSwats > 0 && elapsed > 0)
            current = static_cast<int>(std::min<double>(extraSwats, std::floor(elapsed / kWebSwatSpacingSeconds)));
        const WebWordSwatSample sample = WebWordSwatPhysics::sample(
            elapsed - kWebSwatSpacingSeconds * current, swat.directionX, std::min(0.72 + 0.14 * current, 1.0));
        if (current == extraSwats && sample.isDone) {
            runtime.activeWordSwat.reset();
            overlay.wordSwat.set(std::nullopt);
            hub_.stopMotionLoopIfIdle();
        } else {
            overlay.wordSwat.set(MacWebWordSwatEffect{
                .image = swat.image,
                .playgroundRect = swat.playgroundRect,
                .coverColor = swat.coverColor,
                .offsetX = sample.offsetX,
                .offsetY = sample.offsetY,
                .angleDegrees = std::clamp(sample.angleDegrees, -kWebSwatMostTiltDegrees, kWebSwatMostTiltDegrees),
            });
        }
    }
}

}  // namespace nappaw
