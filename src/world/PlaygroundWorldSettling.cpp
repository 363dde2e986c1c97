// Settling at a spot: the pet stays awake for a few seconds, looks around once and turns its
// head the other way; only a quiet spell longer than a drawn threshold lets it doze. Also
// how many legs a settling stroll gets.
#include <algorithm>
#include <cmath>

#include "base/RandomSource.hpp"
#include "characters/CharacterDirector.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/stage/MacMotionStageAdapter.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundWorld.hpp"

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

void PlaygroundWorld::scheduleSettle(bool skipLookAround) {
    cancelDozeAfterYawn();
    const auto& params = services_.params;
    settlingUntil_ = now() + drawBetween(services_.random, params.value("settleMinSeconds"),
                                         params.value("settleMaxSeconds"));
    perchDozeQuietNeeded_ = drawBetween(services_.random, params.value("sleepTreeQuietMinSeconds"),
                                        params.value("sleepTreeQuietMaxSeconds"));
    if (director_->presence().value() == PelkoPresence::dozing) director_->setPresence(PelkoPresence::awake);
    if (!skipLookAround) playLookAround();
}

void PlaygroundWorld::playLookAround() {
    const Phase phase = clipStage_->phase().value();
    const bool stageFree =
        phase == Phase::idle || (locomotion_.pendingGuidedHandoffTarget && phase == Phase::holding);
    if (canPlayCatalogClips() && !isReduceMotion() && stageFree) {
        const auto roster = currentRoster();
        const auto found = std::find_if(roster.ambientPool.begin(), roster.ambientPool.end(), isLookAround);
        if (found != roster.ambientPool.end() && clipStage_->canPlay(*found)) {
            const Diz77ClipPlan& plan = *found;
            bool started = false;
            const ClipIDSet available = v5ClipManifestIfEnabled();
            const Diz77ClipInfo* clip = clipStage_->catalog()->clip(plan.steps.front().clip);
            std::optional<MotionAction> settle;
            if (!available.empty() && clip) {
                settle = MacMotionStageAdapter::settleStep(*clip, available, services_.pendingReview);
            }
            if (settle) {
                started = submitUnifiedStep(MotionHub::sit, *settle, false);
            } else {
                started = startClipPlan(plan.kind, plan.steps,
                                        {plan.underlay, plan.holdState, plan.endsInSit, plan.holdsLastFrame});
            }
            if (started) scheduleNextIdleClip();
        }
    }
    if (locomotion_.pendingGuidedHandoffTarget) {
        const Point target = *locomotion_.pendingGuidedHandoffTarget;
        locomotion_.pendingGuidedHandoffTarget.reset();
        stopPlannedClips();
        setPetPos(target);
        locomotion_.leapGuidedRenderedOffset = {};
    }
    // The head turn is not cancelled by later events; it checks on firing whether it still fits.
    const Activity remembered = activity_.value();
    lookAroundTurns_.erase(std::remove_if(lookAroundTurns_.begin(), lookAroundTurns_.end(),
                                          [](const TimerHandle& h) { return !h.active(); }),
                           lookAroundTurns_.end());
    lookAroundTurns_.push_back(
        services_.runLoop.schedule(kLookAroundTurnSeconds, weakly([remembered](PlaygroundWorld& self) {
            if (self.activity_.value() != remembered || self.isPetPointerDown_ ||
                self.director_->presence().value() == PelkoPresence::dozing) {
                return;
            }
            self.setFacingLeft(!self.facingLeft_.value());
        })));
}

int PlaygroundWorld::planSettleStroll() const {
    const auto& params = services_.params;
    int lo = params.settleStrollSegmentsMin();
    int hi = params.settleStrollSegmentsMax();
    if (hi < lo) std::swap(lo, hi);
    const int legs = lo + static_cast<int>(services_.random.nextBelow(static_cast<std::uint64_t>(hi - lo) + 1));
    const double meanLeg = std::max(kMinMeanLegBodies, (params.value("settleStrollSegmentMinBodies") +
                                                        params.value("settleStrollSegmentMaxBodies")) /
                                                           2);
    const auto gait = currentWalkGait();
    if (!gait) return legs;
    const double speed = gait->cycleSeconds(pointsPerClipPixel()).first;
    const double legSeconds = meanLeg * petSize() / std::max(speed, kMinWalkSpeed);
    if (!(legSeconds > 0)) return legs;
    const double pause =
        drawBetween(services_.random, params.value("settleMinSeconds"), params.value("settleMaxSeconds"));
    const double fit = std::trunc(pause / legSeconds);
    return std::max(1, static_cast<int>(std::min(static_cast<double>(legs), fit)));
}

}  // namespace nappaw
