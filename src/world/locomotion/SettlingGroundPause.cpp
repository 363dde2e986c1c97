// Parking the pet on the floor for a pause (with an optional sulk) and sending it home when the
// pause runs out; the lift wait below a window too high to reach.
#include "world/locomotion/Settling.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "base/RandomSource.hpp"
#include "base/Text.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/ClipRequest.hpp"
#include "world/ClipSteps.hpp"
#include "world/PlaygroundLocomotionState.hpp"
#include "world/WorldHub.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// A pause never ends sooner than this (seconds).
constexpr double kMinPauseSeconds = 1;
// While a clip plays or the pet is pressed the return looks again this often (seconds).
constexpr double kReturnRetrySeconds = 0.5;
// A sulk shows for this long, and the pause lasts at least this long with one (seconds).
constexpr double kSulkSeconds = 2.6;
constexpr double kSulkPauseSeconds = 2.8;
// The mood level the director shows as the sulk pose.
constexpr int kSulkMoodLevel = 3;
// The lift wait gives up after this, and its window waits this long for another (seconds).
constexpr double kLiftWaitSeconds = 25;
constexpr double kLiftWaitCooldownSeconds = 300;
// The spot below the window keeps this far inside the canvas (bodies).
constexpr double kLiftSpotMarginBodies = 0.46;
constexpr double kTurnDeadZonePt = 4;

}  // namespace

bool Settling::setDownOnFloor(double seconds) {
    const K kind = hub_.activity().value().kind;
    if (kind != K::perchedTop && kind != K::perchedMid && kind != K::scratchingPost) return false;
    const Point visible = hub_.visibleFootPoint();
    if (!(visible == hub_.petPos().value())) hub_.setPetPos(visible);
    // The stroll, desktop-icon, prop-visit and window-approach sessions come with their
    // families; the prop visit also ends with the activity change below.
    hub_.setActiveWindowPerch(std::nullopt);
    hub_.abortLocomotion(false);
    hub_.locomotion().moveLeg.reset();
    hub_.resetBodyTransform();
    hub_.setPetPos({hub_.petPos().value().x, hub_.floorY()});
    hub_.clampPetIntoCanvas();
    hub_.fall().petVelocity = {};
    hub_.setSwingTilt(0);
    hub_.setActivity(K::groundPaused);
    scheduleGroundPauseReturn(seconds);
    hub_.stopMotionLoopIfIdle();
    hub_.refreshExecutionPowerState();
    hub_.markHitGeometryDirty();
    return true;
}

void Settling::startGroundPause(double seconds, bool randomLength) {
    const bool sulk = hub_.locomotion().pendingShakeOffSulk;
    hub_.locomotion().pendingShakeOffSulk = false;
    double length = seconds;
    if (randomLength) {
        double lo = hub_.services().params.value("groundReturnPauseMinSeconds");
        double hi = hub_.services().params.value("groundReturnPauseMaxSeconds");
        if (hi < lo) std::swap(lo, hi);
        length = lo + (hi - lo) * hub_.services().random.nextUnit();
    }

    hub_.abortLocomotion(false);
    hub_.locomotion().moveLeg.reset();
    hub_.resetBodyTransform();
    hub_.setPetPos({hub_.petPos().value().x, hub_.floorY()});
    hub_.clampPetIntoCanvas();
    hub_.fall().petVelocity = {};
    hub_.setSwingTilt(0);
    // Leaving a prop visit ends it (the activity change clears the visited prop).
    hub_.setActivity(K::groundPaused);

    if (sulk) {
        hub_.director().send(CharacterEvent::mood(kSulkMoodLevel));
        if (hub_.canPlayCatalogClips()) {
            if (const Diz77ClipInfo* clip = hub_.catalogClipInfo("act.airplane", "backturn")) {
                const Diz77ClipStep step = wholeClipOnceStep(*clip);
                hub_.requestClip(Diz77ClipPlan::Kind::mood, {step},
                                 {.underlay = CharacterState::idle, .holdState = CharacterState::sulk,
                                  .endsInSit = clip->isV5, .holdsLastFrame = false},
                                 ClipRequestStart::start());
            }
        }
        hub_.sulkRecoveryTask().cancel();
        // The timers hold the world weakly (the world owns this family: while it lives, so does this).
        std::weak_ptr<const void> world = hub_.lifetime();
        hub_.sulkRecoveryTask() = hub_.services().runLoop.schedule(kSulkSeconds, [this, world] {
            const auto alive = world.lock();
            if (!alive) return;
            hub_.director().send(CharacterEvent::mood(std::nullopt));
        });
        length = std::max(length, kSulkPauseSeconds);
    }

    scheduleGroundPauseReturn(length);
    hub_.stopMotionLoopIfIdle();
    hub_.refreshExecutionPowerState();
    hub_.markHitGeometryDirty();
}

void Settling::scheduleGroundPauseReturn(double seconds) {
    groundPauseReturnTask_.cancel();
    const std::uint64_t generation = ++groundPauseGeneration_;
    const double wait = std::round(std::max(seconds, kMinPauseSeconds) * 1000) / 1000;
    std::weak_ptr<const void> world = hub_.lifetime();
    groundPauseReturnTask_ = hub_.services().runLoop.schedule(wait, [this, world, generation] {
        const auto alive = world.lock();
        if (!alive) return;
        returnFromGroundPause(generation);
    });
}

void Settling::returnFromGroundPause(std::uint64_t generation) {
    if (groundPauseGeneration_ != generation || hub_.activity().value().kind != K::groundPaused) return;
    // A clip on the stage or a press on the pet holds the pet where it is a little longer.
    if (hub_.clipStage().isPlayingOrPreparing() || hub_.isPetPointerDown()) {
        std::weak_ptr<const void> world = hub_.lifetime();
        groundPauseReturnTask_ = hub_.services().runLoop.schedule(kReturnRetrySeconds, [this, world, generation] {
            const auto alive = world.lock();
            if (!alive) return;
            returnFromGroundPause(generation);
        });
        return;
    }
    groundPauseReturnTask_.cancel();
    hub_.setActivity(K::returningToTree);
    hub_.kickMotionLoop();
}

void Settling::startLiftWait(std::uint32_t windowID, Rect windowFrame, double aimedOffsetX) {
    // 1. Nothing else moves the pet; the prop visit ends with the activity change.
    hub_.abortLocomotion(false);
    hub_.setActiveWindowPerch(std::nullopt);
    hub_.fall().petVelocity = {};
    // 2. Awake, no pose of its own.
    hub_.director().setPresence(PelkoPresence::awake);
    hub_.director().send(CharacterEvent::simple(CharacterEvent::Kind::reset));
    // 3. Face the spot below the window.
    const double body = hub_.petSize();
    const double margin = kLiftSpotMarginBodies * body;
    const double spotX = std::clamp(windowFrame.minX() + aimedOffsetX, margin,
                                    std::max(margin, hub_.canvasSize().value().width - margin));
    const double petX = hub_.petPos().value().x;
    if (std::abs(spotX - petX) > kTurnDeadZonePt) hub_.setFacingLeft(spotX < petX);
    // 4, 5. Wait, and keep the window from asking again for a while.
    hub_.setActivity(K::waitingForLift);
    const double t = hub_.now();
    std::erase_if(liftWaitCooldownUntil_, [t](const auto& entry) { return entry.second <= t; });
    liftWaitCooldownUntil_[windowID] = t + kLiftWaitCooldownSeconds;
    // 6, 7.
    hub_.presenceFamily().showPetSpeech(localized("太高了，抱我上去", "宠物台词：窗口太高够不着，坐在窗口下面等人抱上去"));
    hub_.eventLog().append("窗口太高没垫脚 → 坐在下面等人抱 " + std::to_string(windowID));
    // 8. Nobody came: back to the tree.
    const std::uint64_t generation = ++liftWaitGeneration_;
    std::weak_ptr<const void> world = hub_.lifetime();
    liftWaitTask_ = hub_.services().runLoop.schedule(kLiftWaitSeconds, [this, world, generation] {
        const auto alive = world.lock();
        if (!alive) return;
        if (liftWaitGeneration_ != generation || hub_.activity().value().kind != K::waitingForLift) return;
        hub_.eventLog().append("等人抱没人理 → 回爬架");
        hub_.setActivity(K::returningToTree);
        hub_.kickMotionLoop();
    });
    // 9.
    hub_.stopMotionLoopIfIdle();
    hub_.refreshExecutionPowerState();
}

}  // namespace nappaw
