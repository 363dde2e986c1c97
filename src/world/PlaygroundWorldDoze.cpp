// Doze and sleep: the quiet test, the yawn and the doze that follows it, the curl-up and the
// wake to sitting, and the one path through which every sleep and wake posture change reaches
// the motion conductor (with one mark per request).
#include <cmath>
#include <cstdio>

#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "clips/ClipMath.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/V5MotionCatalog.hpp"
#include "motion/stage/MacMotionStageAdapter.hpp"
#include "motion/stage/PlaygroundMotionConductorBox.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundWorld.hpp"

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

PlaygroundWorld::DozeQuiet PlaygroundWorld::isQuietEnoughToDoze() const {
    const double t = now();
    double quiet = t - lastDragTouchAt_;
    if (settlingUntil_) quiet = std::min(quiet, t - *settlingUntil_);
    return {quiet >= perchDozeQuietNeeded_, quiet};
}

void PlaygroundWorld::cancelDozeAfterYawn() {
    dozeAfterYawnTask_.cancel();
    dozeAfterYawnPending_ = false;
}

void PlaygroundWorld::startSleepWithYawn() {
    // A pet already asleep stays asleep: waking it for another yawn would show it sitting up
    // and curling again (a sleeping screen's idle shifts came here every few seconds).
    if (director_->presence().value() == PelkoPresence::dozing && !dozeAfterYawnPending_ &&
        director_->state().value() == CharacterState::dozing) {
        return;
    }
    cancelDozeAfterYawn();
    const Activity remembered = activity_.value();
    const double touchedAt = lastDragTouchAt_;
    director_->setPresence(PelkoPresence::awake);

    double delay = kPlainDozeDelaySeconds;
    const Diz77ClipInfo* yawn = catalogClipInfo("act.yawn", "yawn");
    if (canPlayCatalogClips() && !isReduceMotion() && yawn) {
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
        if (clipStage_->canPlay(plan)) {
            bool yawned = false;
            switch (performSettleStep(*yawn, true, true)) {
                case SettleStepResult::started: yawned = true; break;
                case SettleStepResult::notStarted: break;
                case SettleStepResult::unavailable:
                    yawned = interruptWithClipPlan(plan.kind, plan.steps, {plan.underlay, plan.holdState,
                                                                           plan.endsInSit, plan.holdsLastFrame},
                                                   P::system);
                    break;
            }
            if (yawned) {
                delay = std::min(clipStage_->estimatedDuration(plan.steps) +
                                     services_.params.value("sleepYawnToCurlSeconds"),
                                 kMaxYawnToDozeSeconds);
            }
        }
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", delay);
    eventLog_->append("要睡了：先哈欠 " + std::string(text) + " s 再团身");

    // Whole milliseconds, as the wait is measured.
    const double wait = std::floor(delay * 1000) / 1000;
    dozeAfterYawnPending_ = true;
    dozeAfterYawnTask_ = services_.runLoop.schedule(wait, weakly([remembered, touchedAt](PlaygroundWorld& self) {
        self.dozeAfterYawnPending_ = false;
        if (self.activity_.value() != remembered || self.isPetPointerDown_ || self.lastDragTouchAt_ != touchedAt) {
            return;
        }
        if (remembered.kind == K::windowPerched) {
            if (auto perch = self.activeWindowPerch_) {
                perch->restPosture = WindowRestPosture::lying;
                self.activeWindowPerch_ = perch;
            }
        }
        if (self.petGaze_.value() != PetCursorGaze{}) self.setPetGaze({});
        self.director_->setPresence(PelkoPresence::dozing);
        self.refreshExecutionPowerState();
    }));
}

PlaygroundWorld::SettleStepResult PlaygroundWorld::performSettleStep(const Diz77ClipInfo& clip, bool preempt,
                                                                     bool checkBusy) {
    if (!canPlayCatalogClips()) return SettleStepResult::unavailable;
    const ClipIDSet available = v5ClipManifestIfEnabled();
    if (available.empty()) return SettleStepResult::unavailable;
    const auto settle = MacMotionStageAdapter::settleStep(clip, available, services_.pendingReview);
    if (!settle) return SettleStepResult::unavailable;
    if (checkBusy && stageBusy(*clipStage_)) return SettleStepResult::notStarted;
    return submitUnifiedStep(MotionHub::sit, *settle, preempt) ? SettleStepResult::started
                                                               : SettleStepResult::notStarted;
}

bool PlaygroundWorld::playSleepCurl() {
    const ClipIDSet available = v5ClipManifestIfEnabled();
    if (available.empty()) return false;
    const std::vector<std::string> path = {"tr.sitToLoaf", "tr.loafToCurl", "idle.curl"};
    if (!MacMotionStageAdapter::allClipsAllowed(path, available, services_.pendingReview)) return false;
    const auto request = curlRequest(*clipStage_->catalog(), "sleep.curl");
    if (!request || stageBusy(*clipStage_)) return false;
    return submitUnifiedStepPreempting(MotionHub::sit, *request);
}

std::optional<MotionAction> PlaygroundWorld::curlRequest(const Diz77ClipCatalog& catalog,
                                                         std::string_view name) const {
    constexpr std::string_view kCurl = "idle.curl";
    const Diz77ClipInfo* clip = catalog.manifest.clip(kCurl);
    if (!clip || !V5MotionCatalog::isClipUsable(kCurl, catalog.manifest.v5AvailableIDs, services_.pendingReview)) {
        return std::nullopt;
    }
    return MotionAction({.id = std::string(name),
                         .clipID = std::string(kCurl),
                         .startHub = MotionHub::curl,
                         .endHub = MotionHub::curl,
                         .rate = clip->targetRate ? clipmath::clampDouble(*clip->targetRate, 0.8, 2.5) : 1.0});
}

PlaygroundWorld::SettleStepResult PlaygroundWorld::requestWakeToSit() {
    if (!canPlayCatalogClips()) return SettleStepResult::unavailable;
    const ClipIDSet available = v5ClipManifestIfEnabled();
    const std::vector<std::string> wake = {"tr.curlToSit"};
    if (available.empty() || !MacMotionStageAdapter::allClipsAllowed(wake, available, services_.pendingReview)) {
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

bool PlaygroundWorld::submitUnifiedStep(MotionHub hub, const MotionAction& request, bool preempt) {
    // The request starts from the posture named here (a dozing pet already shows its curl
    // still, yet curls up from sitting), also when the conductor box syncs once more.
    unifiedShownHub_ = hub;
    applyConductorFacing(hub, facingLeft_.value());
    // A preempting step outranks idle clips; one that does not waits its turn among them.
    const auto result = submitConductorRequest(request, preempt ? P::system : P::ambient, false, false);
    unifiedShownHub_.reset();
    if (!noteUnified(*eventLog_, result)) return false;
    markHitGeometryDirty();
    return true;
}

bool PlaygroundWorld::submitUnifiedStepPreempting(MotionHub hub, const MotionAction& request) {
    return submitUnifiedStep(hub, request, true);
}

bool PlaygroundWorld::goToSitUnified(MotionHub hub) {
    unifiedShownHub_ = hub;
    applyConductorFacing(hub, facingLeft_.value());
    const auto result = conductorBox().goTo(MotionHub::sit, P::user);
    unifiedShownHub_.reset();
    if (!noteUnified(*eventLog_, result)) return false;
    markHitGeometryDirty();
    return true;
}

}  // namespace nappaw
