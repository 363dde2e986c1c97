// The idle monitor's other moments: the user comes back from a pause, stands after a
// reminder, is due a drink, has left the computer, or pauses reminders (here or on another
// device). Each becomes a small act of the pet or a hand-off to the store or the notifier.
#include <algorithm>
#include <limits>

#include "base/Calendar.hpp"
#include "base/Defaults.hpp"
#include "base/Text.hpp"
#include "characters/CharacterDirector.hpp"
#include "base/Log.hpp"
#include "characters/PetMarkLog.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/DrinkSource.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "wellness/ReminderSettings.hpp"
#include "world/LocalizedFormat.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/ReminderNotifier.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// The stretch and yawn after a pause lasts this long (seconds).
constexpr double kReturnMoodSeconds = 1.2;
// The wand tip comes back after pauses until it was shown again this often.
constexpr std::int64_t kMaxTutorialRetries = 2;
// A user who left with the pet following: the departure stays hidden this long (seconds).
constexpr double kUserLeftHideSeconds = 30.0;
// The pet settles at its spot for this long when the user leaves (seconds).
constexpr double kLeftSettleSeconds = 5.0;
// The drink goal's bounds (ml).
constexpr std::int64_t kMlPerCup = 250;
constexpr std::int64_t kMinDrinkGoalML = 500;
constexpr std::int64_t kMaxDrinkGoalML = 5000;
// Stored cups beyond this are nonsense; the bound keeps the product in range.
constexpr std::int64_t kMaxStoredCups = 1'000'000;

}  // namespace

// MARK: - Back from a pause

void PlaygroundWorld::handleReturnFromPause() {
    if (presence_->location().value() != MacPetLocation::mac || isPlaygroundHidden()) return;
    if (isPayloadOrStretchPrep()) return;
    const K kind = activity_.value().kind;
    const bool busy = kind == K::typingCompanion || typingCompanion_.phase() != MacTypingPhase::off;
    const bool forced = typingCompanion_.forced();
    // A pet visiting a prop stretches only while it rests there.
    if (kind == K::propVisit &&
        !(propVisitSession_ && propVisitSession_->phase == PlaygroundPropVisitSession::Phase::resting)) {
        return;
    }
    if (busy || forced) return;
    director_->setPresence(PelkoPresence::awake);
    director_->send(CharacterEvent::mood(PlaygroundWorld::kStretchYawnMood));
    std::erase_if(returnFromPauseMoodTasks_, [](const TimerHandle& t) { return !t.active(); });
    returnFromPauseMoodTasks_.push_back(services_.runLoop.schedule(kReturnMoodSeconds, weakly([](PlaygroundWorld& self) {
        self.director_->send(CharacterEvent::mood(std::nullopt));
    })));
    if (!tutorialCompleted_.value() && tutorialFirstShown_ && !isShowingWandTutorial_.value() &&
        tutorialRetryCount_.value() < kMaxTutorialRetries) {
        setTutorialRetryCount(tutorialRetryCount_.value() + 1);
        showWandTutorial();
        return;
    }
    showPetSpeech(localized("停手了？我也伸个懒腰。", "宠物台词：用户停下工作再回到电脑时"));
}

// MARK: - Stand and drink

void PlaygroundWorld::handleIdleBreakStand(std::int64_t atMillis) {
    presence_->syncWidget(PresenceDate::fromMillis(atMillis), Calendar::system());
    if (recordIdleBreakWithWallet) recordIdleBreakWithWallet(atMillis);
}

int PlaygroundWorld::drinkGoalML(std::optional<std::int64_t> goalML, std::int64_t cups) {
    if (goalML && *goalML >= kMinDrinkGoalML) return static_cast<int>(std::min(*goalML, kMaxDrinkGoalML));
    const std::int64_t c = std::clamp<std::int64_t>(cups, 0, kMaxStoredCups);
    return static_cast<int>(std::max(c * kMlPerCup, kMinDrinkGoalML));
}

std::pair<int, int> PlaygroundWorld::drinkProgress() const {
    const std::int64_t nowMillis = services_.runLoop.epochMillis();
    const std::int64_t water = presence_->todayWaterML(PresenceDate::fromMillis(nowMillis), Calendar::system());
    const int progress = static_cast<int>(std::clamp<std::int64_t>(water, 0, std::numeric_limits<int>::max()));
    // The stored settings are outside input: an unreadable record reads as the defaults.
    ReminderSettings settings;
    if (!isBenchMode()) {
        if (wellnessSuites_) {
            settings = ReminderSettings::load(wellnessSuites_->appGroupDefaults(), *wellnessSuites_, nowMillis);
        } else if (services_.standardDefaults) {
            const AppGroupSuite standardOnly(*services_.standardDefaults, nullptr);
            settings = ReminderSettings::load(*services_.standardDefaults, standardOnly, nowMillis);
        }
    }
    const std::int64_t goal =
        std::clamp<std::int64_t>(settings.drinkGoalMLForReminders(), 0, std::numeric_limits<int>::max());
    return {progress, static_cast<int>(goal)};
}

WaterUnit PlaygroundWorld::preferredDrinkUnit() const {
    if (isBenchMode()) return WaterUnit::ml;
    return preferredWaterUnit(services_.standardDefaults, wellnessSuites_ ? wellnessSuites_->ownSuite() : nullptr);
}

bool PlaygroundWorld::handleDrinkReminderDue(int progressML, int goalML) {
    if (!isBenchMode() && reminderNotifier_ && reminderNotifier_->shouldNotify(*this)) {
        // A refused post is said on the desktop instead, which delivers it. With the pet hidden
        // or away nobody can be told: dropped, and the next interval's reminder tries again. A
        // pet between devices or about to stretch is back in a moment: the monitor asks again
        // at a later tick.
        std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
        reminderNotifier_->postDrinkReminder(
            progressML, goalML, [weak, progressML, goalML](std::expected<void, ReminderPostError> posted) {
                if (posted) return;
                auto self = weak.lock();
                if (!self) return;
                self->eventLog_->append("喝水通知没发出去");
                if (self->presence_->location().value() != MacPetLocation::mac || self->isPlaygroundHidden()) return;
                if (self->isPayloadOrStretchPrep()) {
                    self->idleMonitor_->reminderDeliveryFailed(MacIdleMonitor::Reminder::drink);
                    return;
                }
                self->eventLog_->append("改在桌面提醒喝水");
                logLine("reminder: the drink reminder is said on the desktop");
                self->sayDrinkLine(progressML, goalML);
            });
        return true;
    }
    if (presence_->location().value() != MacPetLocation::mac) return true;
    if (isPlaygroundHidden()) return true;
    if (isPayloadOrStretchPrep()) return false;
    return sayDrinkLine(progressML, goalML);
}

bool PlaygroundWorld::sayDrinkLine(int progressML, int goalML) {
    director_->setPresence(PelkoPresence::awake);
    pulseSettleSquash();
    if (progressML < 1) {
        showPetSpeech(localized("好久没喝水了。喝一口，我也舔一口。", "宠物台词：桌面喝水提醒（未记水）"));
        return true;
    }
    const WaterUnit unit = preferredDrinkUnit();
    const std::string goal = waterAmountText(unit, goalML) + " " + std::string(waterUnitLabel(unit));
    showPetSpeech(localizedFormat("好久没喝水了。今天已喝 %@ / %@。", "宠物台词：桌面喝水提醒（已有记录）",
                                  {waterAmountText(unit, progressML), goal}));
    return true;
}

// MARK: - The user left

void PlaygroundWorld::handleUserLeftMac() {
    if (presence_->location().value() != MacPetLocation::mac) return;
    if (presence_->followYouEnabled() && presence_->hasOtherDevice()) {
        suppressDepartureVisualUntil_ = now() + kUserLeftHideSeconds;
        cancelActiveDrag();
        lastDepartedTarget_ = PetDeviceKind::iphone;
        // Told as `bedtime` while the walk-out says `deviceAway`, as the shared presence expects.
        presence_->markDepartedNow(MacPetLocation::iphone, PetTravelReason::bedtime);
        if (!isPlaygroundHidden() && !isReduceMotion()) {
            startDeparture(PetDeviceKind::iphone, PetTravelReason::deviceAway, PlaygroundDepartureMode::normal);
        } else {
            departAtOnce();
        }
        return;
    }
    cancelActiveDrag();
    if (isPetOnFurnitureSpot()) {
        startHop(kLeftSettleSeconds);
    } else if (isWindowMotionActive()) {
        resetMotionForInterrupt();
    }
    director_->setPresence(PelkoPresence::dozing);
    refreshExecutionPowerState();
}

// MARK: - Pauses

void PlaygroundWorld::handlePausedUntilChanged(std::optional<std::int64_t> untilMillis) {
    services_.runLoop.post(weakly([untilMillis](PlaygroundWorld& self) { self.presence_->sendQuietUntil(untilMillis); }));
}

void PlaygroundWorld::handleRemoteQuietUntilChanged(std::optional<std::int64_t> untilMillis) {
    idleMonitor_->setPausedUntil(untilMillis, services_.runLoop.epochMillis());
}

// MARK: - Furniture spot

bool PlaygroundWorld::isPetOnFurnitureSpot() const {
    return PlaygroundActivity::isOnFurnitureSpot(activity_.value().kind);
}

void PlaygroundWorld::startHop(double /*seconds*/) {
    // Keeps the pet at its spot: it is snapped in place with every motion ended and settles
    // there again.
    if (!isPetOnFurnitureSpot()) return;
    const Activity spot = activity_.value();
    abortLocomotion(false);
    locomotion_.moveLeg.reset();
    resetBodyTransform();
    Point at = homeSpotPoint();
    if (spot.kind == K::perchedMid) at = treeMidPerchPoint();
    if (spot.kind == K::scratchingPost) at = treePostSpotPoint();
    settleAtSpot(spot, false, at.x, at.y);
}

}  // namespace nappaw
