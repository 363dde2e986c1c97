// The idle monitor's other moments: the user comes back from a pause, stands after a
// reminder, is due a drink, has left the computer, or pauses reminders (here or on another
// device). Each becomes a small act of the pet or a hand-off to the store or the notifier.
#include "world/reactions/Reactions.hpp"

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
#include "typing/MacTypingCompanion.hpp"
#include "world/LocalizedFormat.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/ReminderNotifier.hpp"
#include "world/WorldHub.hpp"
#include "world/touch/Touch.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/presence/Presence.hpp"
#include "world/typing/TypingCompanion.hpp"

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

void Reactions::handleReturnFromPause() {
    if (hub_.presence().location().value() != MacPetLocation::mac || hub_.isPlaygroundHidden()) return;
    if (hub_.isPayloadOrStretchPrep()) return;
    const K kind = hub_.activity().value().kind;
    const MacTypingCompanion& typing = hub_.typingCompanionFamily().typingCompanion();
    const bool busy = kind == K::typingCompanion || typing.phase() != MacTypingPhase::off;
    const bool forced = typing.forced();
    // A pet visiting a prop stretches only while it rests there.
    if (kind == K::propVisit && !hub_.isRestingInPropVisit()) return;
    if (busy || forced) return;
    hub_.director().setPresence(PelkoPresence::awake);
    hub_.director().send(CharacterEvent::mood(kStretchYawnMood));
    std::erase_if(returnFromPauseMoodTasks_, [](const TimerHandle& t) { return !t.active(); });
    returnFromPauseMoodTasks_.push_back(hub_.services().runLoop.schedule(
        kReturnMoodSeconds, weakly([this] { hub_.director().send(CharacterEvent::mood(std::nullopt)); })));
    if (!hub_.tutorialFamily().tutorialCompleted().value() && hub_.tutorialFamily().tutorialFirstShown() && !hub_.tutorialFamily().isShowingWandTutorial().value() &&
        hub_.tutorialFamily().tutorialRetryCount().value() < kMaxTutorialRetries) {
        hub_.tutorialFamily().setTutorialRetryCount(hub_.tutorialFamily().tutorialRetryCount().value() + 1);
        hub_.tutorialFamily().showWandTutorial();
        return;
    }
    hub_.presenceFamily().showPetSpeech(localized("停手了？我也伸个懒腰。", "宠物台词：用户停下工作再回到电脑时"));
}

// MARK: - Stand and drink

void Reactions::handleIdleBreakStand(std::int64_t atMillis) {
    hub_.presence().syncWidget(PresenceDate::fromMillis(atMillis), Calendar::system());
    if (recordIdleBreakWithWallet) recordIdleBreakWithWallet(atMillis);
}

int Reactions::drinkGoalML(std::optional<std::int64_t> goalML, std::int64_t cups) {
    if (goalML && *goalML >= kMinDrinkGoalML) return static_cast<int>(std::min(*goalML, kMaxDrinkGoalML));
    const std::int64_t c = std::clamp<std::int64_t>(cups, 0, kMaxStoredCups);
    return static_cast<int>(std::max(c * kMlPerCup, kMinDrinkGoalML));
}

std::pair<int, int> Reactions::drinkProgress() const {
    const PlaygroundWorldServices& services = hub_.services();
    const std::int64_t nowMillis = services.runLoop.epochMillis();
    const std::int64_t water = hub_.presence().todayWaterML(PresenceDate::fromMillis(nowMillis), Calendar::system());
    const int progress = static_cast<int>(std::clamp<std::int64_t>(water, 0, std::numeric_limits<int>::max()));
    // The stored settings are outside input: an unreadable record reads as the defaults.
    ReminderSettings settings;
    if (!hub_.isBenchMode()) {
        if (const AppGroupSuite* suites = hub_.wellnessSuites()) {
            settings = ReminderSettings::load(suites->appGroupDefaults(), *suites, nowMillis);
        } else if (services.standardDefaults) {
            const AppGroupSuite standardOnly(*services.standardDefaults, nullptr);
            settings = ReminderSettings::load(*services.standardDefaults, standardOnly, nowMillis);
        }
    }
    const std::int64_t goal =
        std::clamp<std::int64_t>(settings.drinkGoalMLForReminders(), 0, std::numeric_limits<int>::max());
    return {progress, static_cast<int>(goal)};
}

WaterUnit Reactions::preferredDrinkUnit() const {
    if (hub_.isBenchMode()) return WaterUnit::ml;
    const AppGroupSuite* suites = hub_.wellnessSuites();
    return preferredWaterUnit(hub_.services().standardDefaults, suites ? suites->ownSuite() : nullptr);
}

bool Reactions::handleDrinkReminderDue(int progressML, int goalML) {
    if (!hub_.isBenchMode() && reminderNotifier_ && hub_.reminderNotifierAllows(*reminderNotifier_)) {
        // A refused post is said on the desktop instead, which delivers it. With the pet hidden
        // or away nobody can be told: dropped, and the next interval's reminder tries again. A
        // pet between devices or about to stretch is back in a moment: the monitor asks again
        // at a later tick.
        reminderNotifier_->postDrinkReminder(
            progressML, goalML,
            [this, life = hub_.lifetime(), progressML, goalML](std::expected<void, ReminderPostError> posted) {
                if (posted) return;
                const auto held = life.lock();
                if (!held) return;
                hub_.eventLog().append("喝水通知没发出去");
                if (hub_.presence().location().value() != MacPetLocation::mac || hub_.isPlaygroundHidden()) return;
                if (hub_.isPayloadOrStretchPrep()) {
                    hub_.idleMonitor().reminderDeliveryFailed(MacIdleMonitor::Reminder::drink);
                    return;
                }
                hub_.eventLog().append("改在桌面提醒喝水");
                logLine("reminder: the drink reminder is said on the desktop");
                sayDrinkLine(progressML, goalML);
            });
        return true;
    }
    if (hub_.presence().location().value() != MacPetLocation::mac) return true;
    if (hub_.isPlaygroundHidden()) return true;
    if (hub_.isPayloadOrStretchPrep()) return false;
    return sayDrinkLine(progressML, goalML);
}

bool Reactions::sayDrinkLine(int progressML, int goalML) {
    hub_.director().setPresence(PelkoPresence::awake);
    hub_.pulseSettleSquash();
    if (progressML < 1) {
        hub_.presenceFamily().showPetSpeech(localized("好久没喝水了。喝一口，我也舔一口。", "宠物台词：桌面喝水提醒（未记水）"));
        return true;
    }
    const WaterUnit unit = preferredDrinkUnit();
    const std::string goal = waterAmountText(unit, goalML) + " " + std::string(waterUnitLabel(unit));
    hub_.presenceFamily().showPetSpeech(localizedFormat("好久没喝水了。今天已喝 %@ / %@。", "宠物台词：桌面喝水提醒（已有记录）",
                                       {waterAmountText(unit, progressML), goal}));
    return true;
}

// MARK: - The user left

void Reactions::handleUserLeftMac() {
    PlaygroundPresence& presence = hub_.presence();
    if (presence.location().value() != MacPetLocation::mac) return;
    if (presence.followYouEnabled() && presence.hasOtherDevice()) {
        hub_.presenceFamily().setSuppressDepartureVisualUntil(hub_.now() + kUserLeftHideSeconds);
        hub_.touchFamily().cancelActiveDrag();
        hub_.presenceFamily().setLastDepartedTarget(PetDeviceKind::iphone);
        // Told as `bedtime` while the walk-out says `deviceAway`, as the shared presence expects.
        presence.markDepartedNow(MacPetLocation::iphone, PetTravelReason::bedtime);
        if (!hub_.isPlaygroundHidden() && !hub_.isReduceMotion()) {
            hub_.presenceFamily().startWalkOut(PetDeviceKind::iphone, PetTravelReason::deviceAway, PlaygroundDepartureMode::normal);
        } else {
            hub_.presenceFamily().leaveDesk();
        }
        return;
    }
    hub_.touchFamily().cancelActiveDrag();
    if (isPetOnFurnitureSpot()) {
        startHop(kLeftSettleSeconds);
    } else if (hub_.isWindowMotionActive()) {
        hub_.resetMotionForInterrupt();
    }
    hub_.director().setPresence(PelkoPresence::dozing);
    hub_.refreshExecutionPowerState();
}

// MARK: - Pauses

void Reactions::handlePausedUntilChanged(std::optional<std::int64_t> untilMillis) {
    hub_.services().runLoop.post(weakly([this, untilMillis] { hub_.presence().sendQuietUntil(untilMillis); }));
}

void Reactions::handleRemoteQuietUntilChanged(std::optional<std::int64_t> untilMillis) {
    hub_.idleMonitor().setPausedUntil(untilMillis, hub_.services().runLoop.epochMillis());
}

// MARK: - Furniture spot

bool Reactions::isPetOnFurnitureSpot() const {
    return PlaygroundActivity::isOnFurnitureSpot(hub_.activity().value().kind);
}

void Reactions::startHop(double /*seconds*/) {
    // Keeps the pet at its spot: it is snapped in place with every motion ended and settles
    // there again.
    if (!isPetOnFurnitureSpot()) return;
    const PlaygroundActivity spot = hub_.activity().value();
    hub_.abortLocomotion(false);
    hub_.locomotion().moveLeg.reset();
    hub_.resetBodyTransform();
    Point at = hub_.homeSpotPoint();
    if (spot.kind == K::perchedMid) at = hub_.treeMidPerchPoint();
    if (spot.kind == K::scratchingPost) at = hub_.treePostSpotPoint();
    hub_.settleAtSpot(spot, false, at.x, at.y);
}

}  // namespace nappaw
