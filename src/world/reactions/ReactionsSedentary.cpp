// The sedentary reminder: the idle monitor asks the world once the user has sat long enough.
// The pet walks to the user's watch to remind them there, or the reminder goes out as a
// notification, or the pet reminds in person; while the user types with the pet at the
// keyboard the reminder waits. Also the hand-off of the reminder to the watch, once per
// episode, shortly after the stretch before the walk-out starts.
#include "world/reactions/Reactions.hpp"

#include <cmath>

#include "base/Text.hpp"
#include "characters/CharacterDirector.hpp"
#include "base/Log.hpp"
#include "characters/PetMarkLog.hpp"
#include "characters/SkinCatalog.hpp"
#include "clips/Diz77PostureClips.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "typing/MacTypingCompanion.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/LocalizedFormat.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/PlaygroundTouchState.hpp"
#include "world/ReminderNotifier.hpp"
#include "world/WorldHub.hpp"
#include "world/clips/ClipDirection.hpp"
#include "world/touch/Touch.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/presence/Presence.hpp"
#include "world/typing/TypingCompanion.hpp"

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

// The closures of all three reactions hold the world weakly.
std::function<void()> Reactions::weakly(std::function<void()> fn) const {
    return [life = hub_.lifetime(), fn = std::move(fn)] {
        if (const auto held = life.lock()) fn();
    };
}

// MARK: - Sedentary

bool Reactions::handleSedentaryReached(int minutes) {
    PlaygroundPresence& presence = hub_.presence();
    // 1. The pet is on another device or travelling: its reminder is not this computer's.
    if (presence.location().value() != MacPetLocation::mac) return true;
    // 2. Between devices or already stretching: ask again at the next tick.
    if (hub_.isPayloadOrStretchPrep()) return false;
    // 3. The user types with the pet: the companion hands the reminder back when it ends.
    if (hub_.typingCompanionFamily().typingCompanion().deferReminder(hub_.now())) {
        hub_.setPendingTypingDeferredSedentaryMinutes(minutes);
        return true;
    }
    // 4. A watch the pet may follow the user to.
    if (presence.registeredWatchCount() > 0 && presence.followYouEnabled()) {
        const MacIdleMonitor& idle = hub_.idleMonitor();
        const bool unseen =
            hub_.isPlaygroundHidden() || idle.isFullscreenOrSharing().value() || !idle.isScreenAvailable();
        return unseen ? dispatchSedentaryUnseen() : remindThenGo(minutes);
    }
    if (hub_.isBenchMode()) {
        sedentaryPreparation();
        return remindSedentaryHere(minutes);
    }
    // 5. Notify. A post that failed is said on the desktop by a pet the user can see, which
    // delivers it. With the pet hidden or away nobody can be told: the reminder is dropped,
    // as one the server refused, and the next one tries again. A pet between devices or
    // about to stretch is back in a moment: the monitor asks again at a later tick.
    if (reminderNotifier_ && hub_.reminderNotifierAllows(*reminderNotifier_)) {
        reminderNotifier_->postSedentaryReminder(
            minutes, [this, life = hub_.lifetime(), minutes](std::expected<void, ReminderPostError> posted) {
                if (posted) return;
                const auto held = life.lock();
                if (!held) return;
                hub_.eventLog().append("久坐通知没发出去");
                if (hub_.presence().location().value() != MacPetLocation::mac || hub_.isPlaygroundHidden()) return;
                if (hub_.isPayloadOrStretchPrep()) {
                    hub_.idleMonitor().reminderDeliveryFailed(MacIdleMonitor::Reminder::sedentary);
                    return;
                }
                hub_.eventLog().append("改在桌面提醒久坐");
                logLine("reminder: the sedentary reminder is said on the desktop");
                sedentaryPreparation();
                remindSedentaryHere(minutes);
            });
        return true;
    }
    sedentaryPreparation();
    return remindSedentaryHere(minutes);
}

bool Reactions::dispatchSedentaryUnseen() {
    hub_.presenceFamily().setSuppressDepartureVisualUntil(hub_.now() + kUnseenDispatchHideSeconds);
    hub_.presenceFamily().setLastDepartedTarget(PetDeviceKind::watch);
    hub_.presence().markDepartedNow(MacPetLocation::watch, PetTravelReason::remind);
    hub_.presenceFamily().leaveDesk();
    return true;
}

void Reactions::sedentaryPreparation() {
    hub_.touchFamily().cancelActiveDrag();
    hub_.tutorialFamily().hideTutorialTip();
    const K kind = hub_.activity().value().kind;
    if (hub_.isWindowMotionActive() || kind == K::wandPouncePrep || kind == K::wandChasing) {
        hub_.resetMotionForInterrupt();
    } else if (hub_.furnitureKind() != MacFurnitureKind::catTree && (kind == K::perchedMid || kind == K::scratchingPost)) {
        // Spots only a cat tree has.
        hub_.resetMotionForInterrupt();
    }
    hub_.director().setPresence(PelkoPresence::awake);
    hub_.director().send(CharacterEvent::mood(kStretchYawnMood));
}

bool Reactions::remindSedentaryHere(int minutes) {
    if (!PlaygroundActivity::isOnFurnitureSpot(hub_.activity().value().kind)) hub_.resetMotionForInterrupt();
    hub_.presenceFamily().showPetSpeech(localizedFormat("坐了 %lld 分钟。键盘我先占了。", "宠物台词：久坐到点但无手表，在电脑上提醒",
                                       {minutesText(minutes)}));
    hub_.pulseSettleSquash();
    hub_.refreshExecutionPowerState();
    return true;
}

bool Reactions::remindThenGo(int minutes) {
    sedentaryPreparation();
    hub_.presenceFamily().setLastDepartedTarget(PetDeviceKind::watch);
    hub_.presenceFamily().showPetSpeech(localizedFormat("坐了 %lld 分钟。我去你手腕上喊你。", "宠物台词：久坐到点，准备跳去手表提醒",
                                       {minutesText(minutes)}));
    if (hub_.isReduceMotion()) {
        hub_.presenceFamily().setSuppressDepartureVisualUntil(hub_.now() + kUnseenDispatchHideSeconds);
        hub_.director().send(CharacterEvent::mood(std::nullopt));
        hub_.presence().markDepartedNow(MacPetLocation::watch, PetTravelReason::remind);
        hub_.presenceFamily().leaveDesk();
        return true;
    }
    hub_.setSedentaryPrepSpot(hub_.activity().value());
    hub_.setActivity(K::sedentaryStretchPrep);
    x2RemindSent_ = false;
    hub_.x2RemindTask().cancel();

    bool played = false;
    const std::optional<Diz77ClipPlan> plan = hub_.clipDirectionFamily().currentRoster().x2Stretch;
    if (plan && !plan->steps.empty()) {
        played = hub_.requestClip(plan->kind, plan->steps,
                                  {.underlay = plan->underlay, .holdState = plan->holdState,
                                   .endsInSit = plan->endsInSit, .holdsLastFrame = plan->holdsLastFrame},
                                  ClipRequestStart::play(SeamlessInterruptPriority::system));
        if (played) scheduleX2Remind();
    }
    if (!played && hub_.canPlayCatalogClips()) {
        if (const auto& walk = hub_.postureClips().x2Walk) {
            Diz77ClipPlan walkPlan;
            walkPlan.kind = Diz77ClipPlan::Kind::locomotion;
            walkPlan.steps = {Diz77ClipStep{.clip = *walk, .startFrame = 0, .endFrame = std::nullopt, .loops = true,
                                            .rate = 1.0f, .reverse = false}};
            // Only checked here: the walk-out itself plays it.
            if (hub_.clipStage().canPlay(walkPlan)) scheduleX2Remind();
        }
    }
    runStretchPrep(played, plan);
    return true;
}

void Reactions::runStretchPrep(bool played, std::optional<Diz77ClipPlan> plan) {
    hub_.sedentaryPrepTask().cancel();
    const std::uint64_t generation = ++hub_.sedentaryPrepGeneration();
    auto next = [this, generation] {
        if (generation != hub_.sedentaryPrepGeneration()) return;  // cancelled
        finishStretchPrep();
    };
    if (played) {
        const double limit = plan && !plan->steps.empty()
                                 ? hub_.clipStage().estimatedDuration(plan->steps) + kPrepClipSlackSeconds
                                 : kPrepClipSlackSeconds;
        hub_.clipDirectionFamily().waitForStageIdle(limit, weakly(next));
    } else {
        hub_.sedentaryPrepTask() = hub_.services().runLoop.schedule(kPrepWithoutClipSeconds, weakly(next));
    }
}

void Reactions::finishStretchPrep() {
    if (hub_.activity().value().kind != K::sedentaryStretchPrep) return;
    hub_.stopPlannedClips();
    CharacterDirector& director = hub_.director();
    director.send(CharacterEvent::mood(std::nullopt));
    if (hub_.clipSkinID() != SkinCatalog::kDefaultSkinID) director.send(CharacterEvent::simple(CharacterEvent::Kind::poke));
    hub_.setCrouchPrep(true);
    const std::uint64_t generation = hub_.sedentaryPrepGeneration();
    hub_.sedentaryPrepTask() = hub_.services().runLoop.schedule(kCrouchSeconds, weakly([this, generation] {
        if (generation != hub_.sedentaryPrepGeneration()) return;
        if (hub_.activity().value().kind != K::sedentaryStretchPrep) return;
        hub_.setCrouchPrep(false);
        hub_.presenceFamily().startWalkOut(PetDeviceKind::watch, PetTravelReason::remind, PlaygroundDepartureMode::x2SedentaryDispatch);
    }));
}

// MARK: - Hand-off to the watch

void Reactions::scheduleX2Remind() {
    hub_.x2RemindTask().cancel();
    hub_.x2RemindTask() = hub_.services().runLoop.schedule(kX2RemindDelaySeconds, weakly([this] {
        const PlaygroundActivity& a = hub_.activity().value();
        const auto& resume = hub_.touch().pendingDepartureResume;
        const bool episodeRuns = (resume && resume->mode == PlaygroundDepartureMode::x2SedentaryDispatch) ||
                                 (a.isDeparture() && a.mode == PlaygroundDepartureMode::x2SedentaryDispatch) ||
                                 a.kind == K::sedentaryStretchPrep;
        if (episodeRuns) commitX2Remind(false);
    }));
}

void Reactions::commitX2Remind(bool hideDepartureVisual) {
    hub_.x2RemindTask().cancel();
    if (hideDepartureVisual) hub_.presenceFamily().setSuppressDepartureVisualUntil(hub_.now() + kUnseenDispatchHideSeconds);
    if (x2RemindSent_) return;
    x2RemindSent_ = true;
    hub_.presence().markDepartedNow(MacPetLocation::watch, PetTravelReason::remind);
}

}  // namespace nappaw
