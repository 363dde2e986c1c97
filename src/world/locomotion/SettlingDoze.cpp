// Doze and sleep: the quiet test, the yawn and the doze that follows it, the curl-up and the
// wake to sitting, and the one path through which every sleep and wake posture change reaches
// the motion conductor (with one mark per request).
#include "world/locomotion/Settling.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "clips/ClipMath.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/SeamlessMotionDirector.hpp"
#include "motion/V5MotionCatalog.hpp"
#include "motion/stage/MacMotionStageAdapter.hpp"
#include "motion/stage/PlaygroundMotionConductorBox.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "windows/WindowPerchAnchor.hpp"
#include "world/ClipRequest.hpp"
#include "world/PlaygroundGaze.hpp"
#include "world/WorldHub.hpp"

namespace nappaw {

using K = PlaygroundActivity::Kind;
using P = SeamlessInterruptPriority;
using Phase = Diz77ClipStage::Phase;
using Status = MotionDispatchResult::Status;

namespace {

// Without a yawn the doze follows after this.
constexpr double kPlainDozeDelaySeconds = 2.5;
// A long yawn clip never keeps the pet awake longer than this.
constexpr double kMaxYawnToDozeSeconds = 12;

// The stage is busy with something above an idle clip.
bool stageBusy(const Diz77ClipStage& stage) {
    if (stage.pendingInterrupt()) return true;
    const Phase phase = stage.phase().value();
    return (phase == Phase::preparing || phase == Phase::playing) && stage.currentPriority() > P::ambient;
}

}  // namespace

Settling::DozeQuiet Settling::isQuietEnoughToDoze() const {
    const double t = hub_.now();
    double quiet = t - hub_.lastDragTouchAt();
    if (settlingUntil_) quiet = std::min(quiet, t - *settlingUntil_);
    return {quiet >= perchDozeQuietNeeded_, quiet};
}

void Settling::cancelDozeAfterYawn() {
    dozeAfterYawnTask_.cancel();
    dozeAfterYawnPending_ = false;
}

void Settling::startSleepWithYawn() {
    // A pet already asleep stays asleep: waking it for another yawn would show it sitting up
    // and curling again (a sleeping screen's idle shifts came here every few seconds).
    if (hub_.director().presence().value() == PelkoPresence::dozing && !dozeAfterYawnPending_ &&
        hub_.director().state().value() == CharacterState::dozing) {
        return;
    }
    cancelDozeAfterYawn();
    const PlaygroundActivity remembered = hub_.activity().value();
    const double touchedAt = hub_.lastDragTouchAt();
    hub_.director().setPresence(PelkoPresence::awake);

    double delay = kPlainDozeDelaySeconds;
    const Diz77ClipInfo* yawn = hub_.catalogClipInfo("act.yawn", "yawn");
    if (hub_.canPlayCatalogClips() && !hub_.isReduceMotion() && yawn) {
        Diz77ClipStep step;
        step.clip = yawn->id;
        step.rate = yawn->isV5 && yawn->targetRate
                        ? static_cast<float>(clipmath::clampDouble(*yawn->targetRate, 0.8, 2.5))
                        : 1.0f;
        Diz77ClipPlan plan;
        plan.kind = Diz77ClipPlan::Kind::ambient;
        plan.steps = {step};
        plan.underlay = CharacterState::idle;
        plan.endsInSit = true;
        if (hub_.clipStage().canPlay(plan)) {
            bool yawned = false;
            switch (performSettleStep(*yawn, true, true)) {
                case SettleStepResult::started: yawned = true; break;
                case SettleStepResult::notStarted: break;
                case SettleStepResult::unavailable:
                    yawned = hub_.interruptWithClipPlan(
                        plan.kind, plan.steps, {plan.underlay, plan.holdState, plan.endsInSit, plan.holdsLastFrame},
                        P::system);
                    break;
            }
            if (yawned) {
                delay = std::min(hub_.clipStage().estimatedDuration(plan.steps) +
                                     hub_.services().params.value("sleepYawnToCurlSeconds"),
                                 kMaxYawnToDozeSeconds);
            }
        }
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", delay);
    hub_.eventLog().append("要睡了：先哈欠 " + std::string(text) + " s 再团身");

    // Whole milliseconds, as the wait is measured.
    const double wait = std::floor(delay * 1000) / 1000;
    dozeAfterYawnPending_ = true;
    // The timer holds the world weakly (the world owns this family: while it lives, so does this).
    std::weak_ptr<const void> world = hub_.lifetime();
    dozeAfterYawnTask_ = hub_.services().runLoop.schedule(wait, [this, world, remembered, touchedAt] {
        const auto alive = world.lock();
        if (!alive) return;
        dozeAfterYawnPending_ = false;
        if (hub_.activity().value() != remembered || hub_.isPetPointerDown() || hub_.lastDragTouchAt() != touchedAt) {
            return;
        }
        if (remembered.kind == K::windowPerched) {
            if (auto perch = hub_.activeWindowPerch()) {
                perch->restPosture = WindowRestPosture::lying;
                hub_.setActiveWindowPerch(perch);
            }
        }
        if (hub_.petGaze().value() != PetCursorGaze{}) hub_.setPetGaze({});
        hub_.director().setPresence(PelkoPresence::dozing);
        hub_.refreshExecutionPowerState();
    });
}

Settling::SettleStepResult Settling::performSettleStep(const Diz77ClipInfo& clip, bool preempt, bool checkBusy) {
    if (!hub_.canPlayCatalogClips()) return SettleStepResult::unavailable;
    const ClipIDSet available = hub_.v5ClipManifestIfEnabled();
    if (available.empty()) return SettleStepResult::unavailable;
    const auto settle = MacMotionStageAdapter::settleStep(clip, available, hub_.services().pendingReview);
    if (!settle) return SettleStepResult::unavailable;
    if (checkBusy && stageBusy(hub_.clipStage())) return SettleStepResult::notStarted;
    return submitUnifiedStep(MotionHub::sit, *settle, preempt) ? SettleStepResult::started
                                                               : SettleStepResult::notStarted;
}

bool Settling::playSleepCurl() {
    const ClipIDSet available = hub_.v5ClipManifestIfEnabled();
    if (available.empty()) return false;
    const std::vector<std::string> path = {"tr.sitToLoaf", "tr.loafToCurl", "idle.curl"};
    if (!MacMotionStageAdapter::allClipsAllowed(path, available, hub_.services().pendingReview)) return false;
    const auto request = curlRequest(*hub_.clipStage().catalog(), "sleep.curl");
    if (!request || stageBusy(hub_.clipStage())) return false;
    return submitUnifiedStepPreempting(MotionHub::sit, *request);
}

std::optional<MotionAction> Settling::curlRequest(const Diz77ClipCatalog& catalog, std::string_view name) const {
    constexpr std::string_view kCurl = "idle.curl";
    const Diz77ClipInfo* clip = catalog.manifest.clip(kCurl);
    if (!clip ||
        !V5MotionCatalog::isClipUsable(kCurl, catalog.manifest.v5AvailableIDs, hub_.services().pendingReview)) {
        return std::nullopt;
    }
    return MotionAction({.id = std::string(name),
                         .clipID = std::string(kCurl),
                         .startHub = MotionHub::curl,
                         .endHub = MotionHub::curl,
                         .rate = clip->targetRate ? clipmath::clampDouble(*clip->targetRate, 0.8, 2.5) : 1.0});
}

Settling::SettleStepResult Settling::requestWakeToSit() {
    if (!hub_.canPlayCatalogClips()) return SettleStepResult::unavailable;
    const ClipIDSet available = hub_.v5ClipManifestIfEnabled();
    const std::vector<std::string> wake = {"tr.curlToSit"};
    if (available.empty() || !MacMotionStageAdapter::allClipsAllowed(wake, available, hub_.services().pendingReview)) {
        return SettleStepResult::unavailable;
    }
    return goToSitUnified(MotionHub::curl) ? SettleStepResult::started : SettleStepResult::notStarted;
}

namespace {

// The mark of one unified request, and whether the conductor took it on.
bool noteUnified(PetMarkLog& log, const MotionDispatchResult& result) {
    std::string clips;
    for (const auto& step : result.plannedSteps) {
        if (!clips.empty()) clips += "→";
        clips += step.clipID;
    }
    log.append("入睡醒来经统一接口 " + std::string(rawValue(result.status)) + " " + clips);
    switch (result.status) {
        case Status::started:
        case Status::exitingThenRun:
        case Status::deferredUntilLanded: return true;
        case Status::alreadyAtTarget:
        case Status::rejected:
        case Status::unreachable:
        case Status::stageUnavailable: return false;
    }
    return false;
}

}  // namespace

bool Settling::submitUnifiedStep(MotionHub hub, const MotionAction& request, bool preempt) {
    // The request starts from the posture named here (a dozing pet already shows its curl
    // still, yet curls up from sitting), also when the conductor box syncs once more.
    unifiedShownHub_ = hub;
    hub_.applyConductorFacing(hub, hub_.facingLeft().value());
    // A preempting step outranks idle clips; one that does not waits its turn among them.
    const auto result = hub_.submitConductorRequest(request, preempt ? P::system : P::ambient, false, false, {});
    unifiedShownHub_.reset();
    if (!noteUnified(hub_.eventLog(), result)) return false;
    hub_.markHitGeometryDirty();
    return true;
}

bool Settling::submitUnifiedStepPreempting(MotionHub hub, const MotionAction& request) {
    return submitUnifiedStep(hub, request, true);
}

bool Settling::goToSitUnified(MotionHub hub) {
    unifiedShownHub_ = hub;
    hub_.applyConductorFacing(hub, hub_.facingLeft().value());
    const auto result = hub_.conductorBox().goTo(MotionHub::sit, P::user);
    unifiedShownHub_.reset();
    if (!noteUnified(hub_.eventLog(), result)) return false;
    hub_.markHitGeometryDirty();
    return true;
}

}  // namespace nappaw
