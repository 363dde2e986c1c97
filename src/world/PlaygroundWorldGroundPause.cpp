// Parking the pet on the floor for a pause (with an optional sulk) and sending it home when the
// pause runs out; the lift wait below a window too high to reach.
#include <algorithm>
#include <cmath>

#include "base/RandomSource.hpp"
#include "base/Text.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/ClipSteps.hpp"
#include "world/PlaygroundWorld.hpp"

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

bool PlaygroundWorld::setDownOnFloor(double seconds) {
    const K kind = activity_.value().kind;
    if (kind != K::perchedTop && kind != K::perchedMid && kind != K::scratchingPost) return false;
    const Point visible = visibleFootPoint();
    if (!(visible == petPos_.value())) setPetPos(visible);
    // The stroll, desktop-icon, prop-visit and window-approach sessions come with their
    // families; the prop visit also ends with the activity change below.
    activeWindowPerch_.reset();
    abortLocomotion(false);
    locomotion_.moveLeg.reset();
    resetBodyTransform();
    setPetPos({petPos_.value().x, floorY()});
    clampPetIntoCanvas();
    fall_.petVelocity = {};
    setSwingTilt(0);
    setActivity(K::groundPaused);
    scheduleGroundPauseReturn(seconds);
    stopMotionLoopIfIdle();
    refreshExecutionPowerState();
    markHitGeometryDirty();
    return true;
}

void PlaygroundWorld::startGroundPause(double seconds, bool randomLength) {
    const bool sulk = locomotion_.pendingShakeOffSulk;
    locomotion_.pendingShakeOffSulk = false;
    double length = seconds;
    if (randomLength) {
        double lo = services_.params.value("groundReturnPauseMinSeconds");
        double hi = services_.params.value("groundReturnPauseMaxSeconds");
        if (hi < lo) std::swap(lo, hi);
        length = lo + (hi - lo) * services_.random.nextUnit();
    }

    abortLocomotion(false);
    locomotion_.moveLeg.reset();
    resetBodyTransform();
    setPetPos({petPos_.value().x, floorY()});
    clampPetIntoCanvas();
    fall_.petVelocity = {};
    setSwingTilt(0);
    // Leaving a prop visit ends it (the activity change clears the visited prop).
    setActivity(K::groundPaused);

    if (sulk) {
        director_->send(CharacterEvent::mood(kSulkMoodLevel));
        if (canPlayCatalogClips()) {
            if (const Diz77ClipInfo* clip = catalogClipInfo("act.airplane", "backturn")) {
                const Diz77ClipStep step = wholeClipOnceStep(*clip);
                requestClip(Diz77ClipPlan::Kind::mood, {step},
                            {.underlay = CharacterState::idle, .holdState = CharacterState::sulk,
                             .endsInSit = clip->isV5, .holdsLastFrame = false},
                            ClipRequestStart::start());
            }
        }
        sulkRecoveryTask_.cancel();
        sulkRecoveryTask_ = services_.runLoop.schedule(kSulkSeconds, weakly([](PlaygroundWorld& self) {
            self.director_->send(CharacterEvent::mood(std::nullopt));
        }));
        length = std::max(length, kSulkPauseSeconds);
    }

    scheduleGroundPauseReturn(length);
    stopMotionLoopIfIdle();
    refreshExecutionPowerState();
    markHitGeometryDirty();
}

void PlaygroundWorld::scheduleGroundPauseReturn(double seconds) {
    groundPauseReturnTask_.cancel();
    const std::uint64_t generation = ++groundPauseGeneration_;
    const double wait = std::round(std::max(seconds, kMinPauseSeconds) * 1000) / 1000;
    groundPauseReturnTask_ = services_.runLoop.schedule(wait, weakly([generation](PlaygroundWorld& self) {
        self.returnFromGroundPause(generation);
    }));
}

void PlaygroundWorld::returnFromGroundPause(std::uint64_t generation) {
    if (groundPauseGeneration_ != generation || activity_.value().kind != K::groundPaused) return;
    // A clip on the stage or a press on the pet holds the pet where it is a little longer.
    if (clipStage_->isPlayingOrPreparing() || isPetPointerDown_) {
        groundPauseReturnTask_ = services_.runLoop.schedule(
            kReturnRetrySeconds,
            weakly([generation](PlaygroundWorld& self) { self.returnFromGroundPause(generation); }));
        return;
    }
    groundPauseReturnTask_.cancel();
    setActivity(K::returningToTree);
    kickMotionLoop();
}

void PlaygroundWorld::startLiftWait(std::uint32_t windowID, Rect windowFrame, double aimedOffsetX) {
    // 1. Nothing else moves the pet; the prop visit ends with the activity change.
    abortLocomotion(false);
    activeWindowPerch_.reset();
    fall_.petVelocity = {};
    // 2. Awake, no pose of its own.
    director_->setPresence(PelkoPresence::awake);
    director_->send(CharacterEvent::simple(CharacterEvent::Kind::reset));
    // 3. Face the spot below the window.
    const double body = petSize();
    const double margin = kLiftSpotMarginBodies * body;
    const double spotX = std::clamp(windowFrame.minX() + aimedOffsetX, margin,
                                    std::max(margin, canvasSize_.value().width - margin));
    const double petX = petPos_.value().x;
    if (std::abs(spotX - petX) > kTurnDeadZonePt) setFacingLeft(spotX < petX);
    // 4, 5. Wait, and keep the window from asking again for a while.
    setActivity(K::waitingForLift);
    const double t = now();
    std::erase_if(liftWaitCooldownUntil_, [t](const auto& entry) { return entry.second <= t; });
    liftWaitCooldownUntil_[windowID] = t + kLiftWaitCooldownSeconds;
    // 6, 7.
    showPetSpeech(localized("太高了，抱我上去", "宠物台词：窗口太高够不着，坐在窗口下面等人抱上去"));
    eventLog_->append("窗口太高没垫脚 → 坐在下面等人抱 " + std::to_string(windowID));
    // 8. Nobody came: back to the tree.
    const std::uint64_t generation = ++liftWaitGeneration_;
    liftWaitTask_ = services_.runLoop.schedule(kLiftWaitSeconds, weakly([generation](PlaygroundWorld& self) {
        if (self.liftWaitGeneration_ != generation || self.activity_.value().kind != K::waitingForLift) return;
        self.eventLog_->append("等人抱没人理 → 回爬架");
        self.setActivity(K::returningToTree);
        self.kickMotionLoop();
    }));
    // 9.
    stopMotionLoopIfIdle();
    refreshExecutionPowerState();
}

}  // namespace nappaw
