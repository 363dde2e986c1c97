// The sedentary reminder: the idle monitor asks the world once the user has sat long enough.
// The pet walks to the user's watch to remind them there, or the reminder goes out as a
// notification, or the pet reminds in person; while the user types with the pet at the
// keyboard the reminder waits. Also the hand-off of the reminder to the watch, once per
// episode, shortly after the stretch before the walk-out starts.
#include <cmath>

#include "base/Text.hpp"
#include "characters/CharacterDirector.hpp"
#include "base/Log.hpp"
#include "characters/PetMarkLog.hpp"
#include "characters/SkinCatalog.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/LocalizedFormat.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/ReminderNotifier.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// A departure decided while nobody can see it stays hidden this long (seconds).
constexpr double kUnseenDispatchHideSeconds = 4.0;
// The stretch prep: without its clip the pet waits this long; the clip is waited for its own
// length plus the slack; the crouch lasts this long before the leap off (seconds).
constexpr double kPrepWithoutClipSeconds = 0.85;
constexpr double kPrepClipSlackSeconds = 2.0;
constexpr double kCrouchSeconds = 0.4;
// The hand-off to the watch is sent this long after the prep starts (seconds).
constexpr double kX2RemindDelaySeconds = 2.1;

std::string minutesText(int minutes) { return std::to_string(static_cast<long long>(minutes)); }

}  // namespace

bool PlaygroundWorld::handleSedentaryReached(int minutes) {
    // 1. The pet is on another device or travelling: its reminder is not this computer's.
    if (presence_->location().value() != MacPetLocation::mac) return true;
    // 2. Between devices or already stretching: ask again at the next tick.
    if (isPayloadOrStretchPrep()) return false;
    // 3. The user types with the pet: the companion hands the reminder back when it ends.
    if (typingCompanion_.deferReminder(now())) {
        pendingTypingDeferredSedentaryMinutes_ = minutes;
        return true;
    }
    // 4. A watch the pet may follow the user to.
    if (presence_->registeredWatchCount() > 0 && presence_->followYouEnabled()) {
        const bool unseen = isPlaygroundHidden() || idleMonitor_->isFullscreenOrSharing().value() ||
                            !idleMonitor_->isScreenAvailable();
        return unseen ? dispatchSedentaryUnseen() : remindThenGo(minutes);
    }
    if (isBenchMode()) {
        sedentaryPreparation();
        return remindSedentaryHere(minutes);
    }
    // 5. Notify. A post that failed is said on the desktop by a pet the user can see, which
    // delivers it. With the pet hidden or away nobody can be told: the reminder is dropped,
    // as one the server refused, and the next one tries again. A pet between devices or
    // about to stretch is back in a moment: the monitor asks again at a later tick.
    if (reminderNotifier_ && reminderNotifier_->shouldNotify(*this)) {
        std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
        reminderNotifier_->postSedentaryReminder(minutes, [weak, minutes](std::expected<void, ReminderPostError> posted) {
            if (posted) return;
            auto self = weak.lock();
            if (!self) return;
            self->eventLog_->append("久坐通知没发出去");
            if (self->presence_->location().value() != MacPetLocation::mac || self->isPlaygroundHidden()) return;
            if (self->isPayloadOrStretchPrep()) {
                self->idleMonitor_->reminderDeliveryFailed(MacIdleMonitor::Reminder::sedentary);
                return;
            }
            self->eventLog_->append("改在桌面提醒久坐");
            logLine("reminder: the sedentary reminder is said on the desktop");
            self->sedentaryPreparation();
            self->remindSedentaryHere(minutes);
        });
        return true;
    }
    sedentaryPreparation();
    return remindSedentaryHere(minutes);
}

bool PlaygroundWorld::dispatchSedentaryUnseen() {
    suppressDepartureVisualUntil_ = now() + kUnseenDispatchHideSeconds;
    lastDepartedTarget_ = PetDeviceKind::watch;
    presence_->markDepartedNow(MacPetLocation::watch, PetTravelReason::remind);
    departAtOnce();
    return true;
}

void PlaygroundWorld::sedentaryPreparation() {
    cancelActiveDrag();
    hideTutorialTip();
    const K kind = activity_.value().kind;
    if (isWindowMotionActive() || kind == K::wandPouncePrep || kind == K::wandChasing) {
        resetMotionForInterrupt();
    } else if (furnitureKind() != MacFurnitureKind::catTree && (kind == K::perchedMid || kind == K::scratchingPost)) {
        // Spots only a cat tree has.
        resetMotionForInterrupt();
    }
    director_->setPresence(PelkoPresence::awake);
    director_->send(CharacterEvent::mood(PlaygroundWorld::kStretchYawnMood));
}

bool PlaygroundWorld::remindSedentaryHere(int minutes) {
    if (!PlaygroundActivity::isOnFurnitureSpot(activity_.value().kind)) resetMotionForInterrupt();
    showPetSpeech(localizedFormat("坐了 %lld 分钟。键盘我先占了。", "宠物台词：久坐到点但无手表，在电脑上提醒",
                                  {minutesText(minutes)}));
    pulseSettleSquash();
    refreshExecutionPowerState();
    return true;
}

bool PlaygroundWorld::remindThenGo(int minutes) {
    sedentaryPreparation();
    lastDepartedTarget_ = PetDeviceKind::watch;
    showPetSpeech(localizedFormat("坐了 %lld 分钟。我去你手腕上喊你。", "宠物台词：久坐到点，准备跳去手表提醒",
                                  {minutesText(minutes)}));
    if (isReduceMotion()) {
        suppressDepartureVisualUntil_ = now() + kUnseenDispatchHideSeconds;
        director_->send(CharacterEvent::mood(std::nullopt));
        presence_->markDepartedNow(MacPetLocation::watch, PetTravelReason::remind);
        departAtOnce();
        return true;
    }
    sedentaryPrepSpot_ = activity_.value();
    setActivity(K::sedentaryStretchPrep);
    x2RemindSent_ = false;
    x2RemindTask_.cancel();

    bool played = false;
    const std::optional<Diz77ClipPlan> plan = currentRoster().x2Stretch;
    if (plan && !plan->steps.empty()) {
        played = requestClip(plan->kind, plan->steps,
                             {.underlay = plan->underlay, .holdState = plan->holdState, .endsInSit = plan->endsInSit,
                              .holdsLastFrame = plan->holdsLastFrame},
                             ClipRequestStart::play(SeamlessInterruptPriority::system));
        if (played) scheduleX2Remind();
    }
    if (!played && canPlayCatalogClips()) {
        if (const auto& walk = postureClips().x2Walk) {
            Diz77ClipPlan walkPlan;
            walkPlan.kind = Diz77ClipPlan::Kind::locomotion;
            walkPlan.steps = {Diz77ClipStep{.clip = *walk, .startFrame = 0, .endFrame = std::nullopt, .loops = true,
                                            .rate = 1.0f, .reverse = false}};
            // Only checked here: the walk-out itself plays it.
            if (clipStage_->canPlay(walkPlan)) scheduleX2Remind();
        }
    }
    runStretchPrep(played, plan);
    return true;
}

void PlaygroundWorld::runStretchPrep(bool played, std::optional<Diz77ClipPlan> plan) {
    sedentaryPrepTask_.cancel();
    const std::uint64_t generation = ++sedentaryPrepGeneration_;
    auto next = [generation](PlaygroundWorld& self) {
        if (generation != self.sedentaryPrepGeneration_) return;  // cancelled
        self.finishStretchPrep();
    };
    if (played) {
        const double limit = plan && !plan->steps.empty()
                                 ? clipStage_->estimatedDuration(plan->steps) + kPrepClipSlackSeconds
                                 : kPrepClipSlackSeconds;
        waitForStageIdle(limit, weakly(next));
    } else {
        sedentaryPrepTask_ = services_.runLoop.schedule(kPrepWithoutClipSeconds, weakly(next));
    }
}

void PlaygroundWorld::finishStretchPrep() {
    if (activity_.value().kind != K::sedentaryStretchPrep) return;
    stopPlannedClips();
    director_->send(CharacterEvent::mood(std::nullopt));
    if (clipSkinID() != SkinCatalog::kDefaultSkinID) director_->send(CharacterEvent::simple(CharacterEvent::Kind::poke));
    setCrouchPrep(true);
    const std::uint64_t generation = sedentaryPrepGeneration_;
    sedentaryPrepTask_ = services_.runLoop.schedule(kCrouchSeconds, weakly([generation](PlaygroundWorld& self) {
        if (generation != self.sedentaryPrepGeneration_) return;
        if (self.activity_.value().kind != K::sedentaryStretchPrep) return;
        self.setCrouchPrep(false);
        self.startDeparture(PetDeviceKind::watch, PetTravelReason::remind, PlaygroundDepartureMode::x2SedentaryDispatch);
    }));
}

// MARK: - Hand-off to the watch

void PlaygroundWorld::scheduleX2Remind() {
    x2RemindTask_.cancel();
    x2RemindTask_ = services_.runLoop.schedule(kX2RemindDelaySeconds, weakly([](PlaygroundWorld& self) {
        const Activity& a = self.activity_.value();
        const auto& resume = self.touch_.pendingDepartureResume;
        const bool episodeRuns = (resume && resume->mode == PlaygroundDepartureMode::x2SedentaryDispatch) ||
                                 (a.isDeparture() && a.mode == PlaygroundDepartureMode::x2SedentaryDispatch) ||
                                 a.kind == K::sedentaryStretchPrep;
        if (episodeRuns) self.commitX2Remind(false);
    }));
}

void PlaygroundWorld::commitX2Remind(bool hideDepartureVisual) {
    x2RemindTask_.cancel();
    if (hideDepartureVisual) suppressDepartureVisualUntil_ = now() + kUnseenDispatchHideSeconds;
    if (x2RemindSent_) return;
    x2RemindSent_ = true;
    presence_->markDepartedNow(MacPetLocation::watch, PetTravelReason::remind);
}

}  // namespace nappaw
