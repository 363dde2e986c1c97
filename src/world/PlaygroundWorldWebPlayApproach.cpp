// The web play's ties to the rest of the pet's life: the per-frame step that carries the pet
// along its approach (a leap or a walk to the plan's perch), the check that the desktop is in
// no state for web play, and the way into and out of the web play activity.
#include <algorithm>
#include <cmath>

#include "characters/CharacterDirector.hpp"
#include "webplay/MacWebPlayOverlayState.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/MacWebPlayRuntime.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using WebApproach = MacWebPlayRuntime::ApproachKind;

constexpr double kApproachFootBelowCentreBodies = 0.44;
// The floor line lies this far above the canvas bottom, and never above kWebLeastFloorLine.
constexpr double kWebFloorInsetPt = 14;
constexpr double kWebLeastFloorLine = 120;
// The pet stands on the floor within this of its floor height (points).
constexpr double kWebOnFloorTolerance = 14;
// A perch at most this far above or below the pet is on its level (points).
constexpr double kWebSameLevelTolerance = 16;
// A pet this far above its floor height hops down instead of walking home.
constexpr double kWebHopDownHeight = 40;

enum class WebApproachStep : std::uint8_t { moving, arrived, failed };

}  // namespace

bool PlaygroundWorld::startWebPlayApproach(Point target, bool facingLeft, std::function<void(bool)> completion) {
    const Point pet = petPos_.value();
    const double body = petSize();
    bool onFloor = false;
    if (std::abs(target.y - pet.y) <= kWebSameLevelTolerance) {
        const double floorLine = std::max(canvasSize_.value().height - kWebFloorInsetPt, kWebLeastFloorLine);
        const double y = locomotion_.pendingGuidedHandoffTarget ? locomotion_.pendingGuidedHandoffTarget->y : pet.y;
        onFloor = std::abs(y - (floorLine - kApproachFootBelowCentreBodies * body)) <= kWebOnFloorTolerance;
    }

    std::optional<WebApproach> approach;
    if (!onFloor && startJump(false, std::nullopt, [target]() -> std::optional<Point> { return target; }))
        approach = WebApproach::leap(target, facingLeft);
    if (!approach) {
        PlaygroundGroundWalkRequest walk;  // the ordinary gait at its own rate
        walk.targetX = target.x;
        if (startGroundWalk(walk)) approach = WebApproach::walk(target, facingLeft);
    }
    if (!approach) return false;

    MacWebPlayRuntime& runtime = *webPlayRuntime_;
    runtime.activeApproach = approach;
    runtime.approachCompletion = std::move(completion);
    kickMotionLoop();
    return true;
}

void PlaygroundWorld::stepWebPlayMotion(double dt, double now) {
    MacWebPlayRuntime& runtime = *webPlayRuntime_;
    if (!runtime.activeApproach) {
        stopMotionLoopIfIdle();
        return;
    }
    const WebApproach approach = *runtime.activeApproach;
    WebApproachStep step = WebApproachStep::failed;
    switch (approach.kind) {
        case WebApproach::Kind::leap:
            switch (stepLeap(dt)) {
                case LeapStepResult::flying: step = WebApproachStep::moving; break;
                case LeapStepResult::arrived: step = WebApproachStep::arrived; break;
                case LeapStepResult::stopped: step = WebApproachStep::failed; break;
            }
            break;
        case WebApproach::Kind::walk:
            switch (stepGroundWalk(now)) {
                case GroundWalkStep::running: step = WebApproachStep::moving; break;
                case GroundWalkStep::finished: step = WebApproachStep::arrived; break;
                case GroundWalkStep::gone: step = WebApproachStep::failed; break;
            }
            break;
    }
    if (step == WebApproachStep::moving) return;

    // Cleared before the completion runs: it may start the next approach.
    std::function<void(bool)> completion = std::move(runtime.approachCompletion);
    runtime.activeApproach.reset();
    runtime.approachCompletion = nullptr;
    if (step == WebApproachStep::arrived) {
        // A walk moves only along the floor.
        const Point at = approach.kind == WebApproach::Kind::walk ? Point{approach.target.x, petPos_.value().y}
                                                              : approach.target;
        setPetPos(at);
        setFacingLeft(approach.facingLeft);
        if (completion) completion(true);
    } else if (completion) {
        completion(false);
    }
    stopMotionLoopIfIdle();
}

bool PlaygroundWorld::webPlayKeepsLoopBusy() const {
    const MacWebPlayRuntime& runtime = *webPlayRuntime_;
    return runtime.activeApproach.has_value() || runtime.activeWordDrop.has_value() ||
           runtime.activeWordSwat.has_value() || webPlayOverlayState_->hasWordEffect();
}

bool PlaygroundWorld::isWebPlaySuppressed() const {
    if (idleMonitor_->isFullscreenOrSharing().value()) return true;
    if (isPlaygroundHidden()) return true;
    if (idleMonitor_->isScreenAsleep().value()) return true;
    return idleMonitor_->isScreenLocked().value();
}

void PlaygroundWorld::beginWebPlayActivity() {
    webPlayMovingPet_ = true;
    resetWindowMotion(false);
    webPlayMovingPet_ = false;
    director_->setPresence(PelkoPresence::awake);
    setActivity(K::webPlay);
}

void PlaygroundWorld::settleAfterWebPlay() {
    const double floorLine = std::max(canvasSize_.value().height - kWebFloorInsetPt, kWebLeastFloorLine);
    const double rest = floorLine - kApproachFootBelowCentreBodies * petSize();
    const double petY = petPos_.value().y;
    const double y = locomotion_.pendingGuidedHandoffTarget ? locomotion_.pendingGuidedHandoffTarget->y : petY;
    if (std::abs(y - rest) > kWebOnFloorTolerance && rest - petY > kWebHopDownHeight) {
        webPlayMovingPet_ = true;
        maybeHopDownToUi();
        webPlayMovingPet_ = false;
        return;
    }
    setActivity(K::returningToTree);
    kickMotionLoop();
}

}  // namespace nappaw
