// The web play's ties to the rest of the pet's life: the per-frame step that carries the pet
// along its approach (a leap or a walk to the plan's perch), the check that the desktop is in
// no state for web play, and the way into and out of the web play activity.
#include <algorithm>
#include <cmath>

#include "characters/CharacterDirector.hpp"
#include "webplay/MacWebPlayOverlayState.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/WorldHub.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/webplay/MacWebPlayRuntime.hpp"
#include "world/webplay/WebPlay.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using WebApproach = MacWebPlayRuntime::ApproachKind;
using GroundWalkStep = PlaygroundGroundWalkStep;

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

bool WebPlay::startWebPlayApproach(Point target, bool facingLeft, std::function<void(bool)> completion) {
    const Point pet = hub_.petPos().value();
    const double body = hub_.petSize();
    bool onFloor = false;
    if (std::abs(target.y - pet.y) <= kWebSameLevelTolerance) {
        const double floorLine = std::max(hub_.canvasSize().value().height - kWebFloorInsetPt, kWebLeastFloorLine);
        const auto& handoff = hub_.locomotion().pendingGuidedHandoffTarget;
        const double y = handoff ? handoff->y : pet.y;
        onFloor = std::abs(y - (floorLine - kApproachFootBelowCentreBodies * body)) <= kWebOnFloorTolerance;
    }

    std::optional<WebApproach> approach;
    if (!onFloor && hub_.leapsFamily().startLeapTo(target))
        approach = WebApproach::leap(target, facingLeft);
    if (!approach) {
        PlaygroundGroundWalkRequest walk;  // the ordinary gait at its own rate
        walk.targetX = target.x;
        if (hub_.walksFamily().startGroundWalk(walk)) approach = WebApproach::walk(target, facingLeft);
    }
    if (!approach) return false;

    MacWebPlayRuntime& runtime = runtime_;
    runtime.activeApproach = approach;
    runtime.approachCompletion = std::move(completion);
    hub_.kickMotionLoop();
    return true;
}

void WebPlay::stepWebPlayMotion(double dt, double now) {
    MacWebPlayRuntime& runtime = runtime_;
    if (!runtime.activeApproach) {
        hub_.stopMotionLoopIfIdle();
        return;
    }
    const WebApproach approach = *runtime.activeApproach;
    WebApproachStep step = WebApproachStep::failed;
    switch (approach.kind) {
        case WebApproach::Kind::leap:
            switch (hub_.leapsFamily().stepLeap(dt)) {
                case LeapStepResult::flying: step = WebApproachStep::moving; break;
                case LeapStepResult::arrived: step = WebApproachStep::arrived; break;
                case LeapStepResult::stopped: step = WebApproachStep::failed; break;
            }
            break;
        case WebApproach::Kind::walk:
            switch (hub_.walksFamily().stepGroundWalk(now)) {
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
        const Point at = approach.kind == WebApproach::Kind::walk ? Point{approach.target.x, hub_.petPos().value().y}
                                                              : approach.target;
        hub_.setPetPos(at);
        hub_.setFacingLeft(approach.facingLeft);
        if (completion) completion(true);
    } else if (completion) {
        completion(false);
    }
    hub_.stopMotionLoopIfIdle();
}

bool WebPlay::webPlayKeepsLoopBusy() const {
    const MacWebPlayRuntime& runtime = runtime_;
    return runtime.activeApproach.has_value() || runtime.activeWordDrop.has_value() ||
           runtime.activeWordSwat.has_value() || overlayState_->hasWordEffect();
}

bool WebPlay::isWebPlaySuppressed() const {
    MacIdleMonitor& idle = hub_.idleMonitor();
    if (idle.isFullscreenOrSharing().value()) return true;
    if (hub_.isPlaygroundHidden()) return true;
    if (idle.isScreenAsleep().value()) return true;
    return idle.isScreenLocked().value();
}

void WebPlay::beginWebPlayActivity() {
    webPlayMovingPet_ = true;
    hub_.resetWindowMotion(false);
    webPlayMovingPet_ = false;
    hub_.director().setPresence(PelkoPresence::awake);
    hub_.setActivity(K::webPlay);
}

void WebPlay::settleAfterWebPlay() {
    const double floorLine = std::max(hub_.canvasSize().value().height - kWebFloorInsetPt, kWebLeastFloorLine);
    const double rest = floorLine - kApproachFootBelowCentreBodies * hub_.petSize();
    const double petY = hub_.petPos().value().y;
    const auto& handoff = hub_.locomotion().pendingGuidedHandoffTarget;
    const double y = handoff ? handoff->y : petY;
    if (std::abs(y - rest) > kWebOnFloorTolerance && rest - petY > kWebHopDownHeight) {
        webPlayMovingPet_ = true;
        hub_.windowPlaysFamily().maybeHopDownToUi();
        webPlayMovingPet_ = false;
        return;
    }
    hub_.setActivity(K::returningToTree);
    hub_.kickMotionLoop();
}

}  // namespace nappaw
