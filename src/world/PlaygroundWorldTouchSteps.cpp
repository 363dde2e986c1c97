// Inline steps of the per-frame step for activities without a session of their own: the
// hop and run of a walk-out.
#include <algorithm>
#include <cmath>

#include "world/PlaygroundWorld.hpp"
#include "world/PlaygroundWorldPresenceFamily.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// The walk-out hops to its stop point, then runs off the screen edge (points per second;
// arrival radius in points; how far beyond the edge in bodies).
constexpr double kHopFallbackSpeed = 560;
constexpr double kHopArrivalRadiusPt = 12;

}  // namespace

void PlaygroundWorld::stepDepartureHop(double dt) {
    const Point target = touch_.departingHopLandingOverride.value_or(Point{nearEdgeStopX(), floorY()});
    if (!locomotion_.moveLeg) {
        std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
        const bool started = startJump(false, std::nullopt, [weak, target]() -> std::optional<Point> {
            const auto self = weak.lock();
            if (!self || self->activity_.value().kind != K::departingHopDown) return std::nullopt;
            return target;
        });
        locomotion_.moveLeg = started ? MoveLeg::leap : MoveLeg::fallback;
    }
    if (locomotion_.moveLeg == MoveLeg::leap) {
        switch (stepLeap(dt)) {
            case LeapStepResult::flying: return;
            case LeapStepResult::arrived: break;
            case LeapStepResult::stopped: locomotion_.moveLeg = MoveLeg::fallback; return;
        }
    } else {
        if (!walkToward(target, kHopFallbackSpeed, kHopArrivalRadiusPt, dt)) return;
        setPetPos(target);
        pulseSettleSquash();
    }
    setPetPos(target);
    setFacingLeft(entersFromLeft());
    const Activity a = activity_.value();
    locomotion_.moveLeg.reset();  // the run-off starts its own leg
    setActivity(Activity::departingRunOff(a.device, a.reason, a.mode));
}

}  // namespace nappaw
