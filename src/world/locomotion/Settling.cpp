// Settling at a spot: the pet stays awake for a few seconds, looks around once and turns its
// head the other way; only a quiet spell longer than a drawn threshold lets it doze. Also
// how many legs a settling stroll gets.
#include "world/locomotion/Settling.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "base/RandomSource.hpp"
#include "characters/CharacterDirector.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/stage/MacMotionStageAdapter.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundLocomotionState.hpp"
#include "world/WorldHub.hpp"
#include "world/clips/ClipDirection.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/locomotion/Walks.hpp"

namespace nappaw {

using Phase = Diz77ClipStage::Phase;

namespace {

// The head turns the other way this long after the look-around starts.
constexpr double kLookAroundTurnSeconds = 1.4;
// A settling stroll's mean leg is at least this, in bodies.
constexpr double kMinMeanLegBodies = 0.2;
// Walk speeds below this count as this (points per second), as walk times do.
constexpr double kMinWalkSpeed = 1;

// Uniform between two tuning values given either way round.
double drawBetween(RandomSource& random, double a, double b) {
    if (b < a) std::swap(a, b);
    return random.uniform(a, b);
}

bool isLookAround(const Diz77ClipPlan& plan) {
    return plan.steps.size() == 1 &&
           (plan.steps.front().clip == "act.lookaround" || plan.steps.front().clip == "lookaround");
}

}  // namespace

Settling::Settling(WorldHub& hub) : hub_(hub) {}

Settling::~Settling() = default;

void Settling::scheduleSettle(bool skipLookAround) {
    cancelDozeAfterYawn();
    const auto& params = hub_.services().params;
    settlingUntil_ = hub_.now() + drawBetween(hub_.services().random, params.value("settleMinSeconds"),
                                              params.value("settleMaxSeconds"));
    perchDozeQuietNeeded_ = drawBetween(hub_.services().random, params.value("sleepTreeQuietMinSeconds"),
                                        params.value("sleepTreeQuietMaxSeconds"));
    if (hub_.director().presence().value() == PelkoPresence::dozing) hub_.director().setPresence(PelkoPresence::awake);
    if (!skipLookAround) playLookAround();
}

void Settling::playLookAround() {
    const Phase phase = hub_.clipStage().phase().value();
    const bool stageFree =
        phase == Phase::idle || (hub_.locomotion().pendingGuidedHandoffTarget && phase == Phase::holding);
    if (hub_.canPlayCatalogClips() && !hub_.isReduceMotion() && stageFree) {
        const auto roster = hub_.clipDirectionFamily().currentRoster();
        const auto found = std::find_if(roster.ambientPool.begin(), roster.ambientPool.end(), isLookAround);
        if (found != roster.ambientPool.end() && hub_.clipStage().canPlay(*found)) {
            const Diz77ClipPlan& plan = *found;
            bool started = false;
            const ClipIDSet available = hub_.v5ClipManifestIfEnabled();
            const Diz77ClipInfo* clip = hub_.clipStage().catalog()->clip(plan.steps.front().clip);
            std::optional<MotionAction> settle;
            if (!available.empty() && clip) {
                settle = MacMotionStageAdapter::settleStep(*clip, available, hub_.services().pendingReview);
            }
            if (settle) {
                started = submitUnifiedStep(MotionHub::sit, *settle, false);
            } else {
                started = hub_.startClipPlan(plan.kind, plan.steps,
                                             {plan.underlay, plan.holdState, plan.endsInSit, plan.holdsLastFrame});
            }
            if (started) hub_.clipDirectionFamily().scheduleNextIdleClip();
        }
    }
    if (hub_.locomotion().pendingGuidedHandoffTarget) {
        const Point target = *hub_.locomotion().pendingGuidedHandoffTarget;
        hub_.locomotion().pendingGuidedHandoffTarget.reset();
        hub_.stopPlannedClips();
        hub_.setPetPos(target);
        hub_.locomotion().leapGuidedRenderedOffset = {};
    }
    // The head turn is not cancelled by later events; it checks on firing whether it still fits.
    const PlaygroundActivity remembered = hub_.activity().value();
    lookAroundTurns_.erase(std::remove_if(lookAroundTurns_.begin(), lookAroundTurns_.end(),
                                          [](const TimerHandle& h) { return !h.active(); }),
                           lookAroundTurns_.end());
    // The timer holds the world weakly (the world owns this family: while it lives, so does this).
    std::weak_ptr<const void> world = hub_.lifetime();
    lookAroundTurns_.push_back(hub_.services().runLoop.schedule(kLookAroundTurnSeconds, [this, world, remembered] {
        const auto alive = world.lock();
        if (!alive) return;
        if (hub_.activity().value() != remembered || hub_.isPetPointerDown() ||
            hub_.director().presence().value() == PelkoPresence::dozing) {
            return;
        }
        hub_.setFacingLeft(!hub_.facingLeft().value());
    }));
}

int Settling::planSettleStroll() const {
    const auto& params = hub_.services().params;
    int lo = params.settleStrollSegmentsMin();
    int hi = params.settleStrollSegmentsMax();
    if (hi < lo) std::swap(lo, hi);
    const int legs = lo + static_cast<int>(hub_.services().random.nextBelow(static_cast<std::uint64_t>(hi - lo) + 1));
    const double meanLeg = std::max(kMinMeanLegBodies, (params.value("settleStrollSegmentMinBodies") +
                                                        params.value("settleStrollSegmentMaxBodies")) /
                                                           2);
    const auto gait = hub_.walksFamily().currentWalkGait();
    if (!gait) return legs;
    const double speed = gait->cycleSeconds(hub_.pointsPerClipPixel()).first;
    const double legSeconds = meanLeg * hub_.petSize() / std::max(speed, kMinWalkSpeed);
    if (!(legSeconds > 0)) return legs;
    const double pause =
        drawBetween(hub_.services().random, params.value("settleMinSeconds"), params.value("settleMaxSeconds"));
    const double fit = std::trunc(pause / legSeconds);
    return std::max(1, static_cast<int>(std::min(static_cast<double>(legs), fit)));
}

}  // namespace nappaw
