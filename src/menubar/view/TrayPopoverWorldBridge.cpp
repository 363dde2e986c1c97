/*
 * Connects the tray popover to the live app in both directions. Inward, three free functions
 * flatten the menu model, the fish store and the updater into plain structs, and TrayPopoverFeed
 * pushes a freshly built struct into the popover when one of the values it watches changes.
 * Outward, WorldTrayPopoverActions passes the popover's requests on to the world, its idle monitor
 * and presence, the updater or an optional hook. The actions push nothing back themselves, so the
 * popover sees their effect only once a watched value changes.
 */
#include "menubar/view/TrayPopoverWorldBridge.hpp"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "base/RunLoop.hpp"
#include "updater/MacDirectUpdater.hpp"
#include "fish/MacFishStore.hpp"
#include "menubar/popover/MacTrayPopover.hpp"
#include "presence/PresenceDate.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/commands/Commands.hpp"
#include "world/stretch/StretchCall.hpp"

namespace nappaw {

// Copied field by field, so a field added to both structs stays at its default in the popover
// until it gets a line here.
TrayPopoverSnapshot trayPopoverSnapshot(const MacMenuModel::Snapshot& s) {
    TrayPopoverSnapshot t;
    t.petName = s.petName;
    t.isOnMac = s.isOnMac;
    t.awayPlaceLabel = s.awayPlaceLabel;
    t.isPlaygroundHidden = s.isPlaygroundHidden;
    t.isManualWandActive = s.isManualWandActive;
    t.sedentaryMinutes = s.sedentaryMinutes;
    t.sedentaryThresholdMinutes = s.sedentaryThresholdMinutes;
    t.fishPaused = s.fishPaused;
    t.todayTally = s.todayTally;
    t.drinkGoalML = s.drinkGoalML;
    t.standGoalHours = s.standGoalHours;
    t.nextReminderText = s.nextReminderText;
    t.isReminderPaused = s.isReminderPaused;
    t.isPassThroughModeEnabled = s.isPassThroughModeEnabled;
    // The badge also travels in TrayUpdateState, which reads it from the updater; the two copies
    // arrive through separate subscriptions.
    t.hasUpdateBadge = s.hasUpdateBadge;
    return t;
}

// The values are matched by position: balance, awarded today, today's cap, paused. Reordering them
// here or in TrayFishState without the other would put numbers in the wrong places.
TrayFishState trayFishState(const MacFishStore& fish) {
    return {fish.displayBalance().value(), fish.todayAwarded().value(), fish.todayCap().value(),
            fish.isPaused().value()};
}

TrayUpdateState trayUpdateState(const MacDirectUpdater& updater) {
    TrayUpdateState u;
    // Asked of the updater rather than worked out from the phase below.
    u.hasUpdateBadge = updater.hasUpdateBadge();
    using Phase = TrayUpdateState::Phase;
    // The if constexpr chain discards the branches that don't match, so phase.release and
    // phase.percent need to exist only on the alternatives that use them.
    std::visit(
        [&u](const auto& phase) {
            using T = std::decay_t<decltype(phase)>;
            // Shared by the three phases that carry a release; in the others version, summary and
            // forceUpdate keep their defaults.
            const auto release = [&u](const MacReleaseInfo& info) {
                u.latestVersion = info.latestVersion;
                u.summary = info.summary;
                u.forceUpdate = info.forceUpdate;
            };
            if constexpr (std::is_same_v<T, MacUpdatePhase::Idle>) {
                u.phase = Phase::idle;
            } else if constexpr (std::is_same_v<T, MacUpdatePhase::Checking>) {
                u.phase = Phase::checking;
            } else if constexpr (std::is_same_v<T, MacUpdatePhase::UpToDate>) {
                u.phase = Phase::upToDate;
            } else if constexpr (std::is_same_v<T, MacUpdatePhase::Available>) {
                u.phase = Phase::available;
                release(phase.release);
            } else if constexpr (std::is_same_v<T, MacUpdatePhase::Downloading>) {
                u.phase = Phase::downloading;
                release(phase.release);
                // Clamped as 64-bit before narrowing to int, so -5 gives 0, 130 gives 100, and a
                // value too big for int still gives 100 instead of wrapping.
                u.progressPercent = static_cast<int>(std::clamp<std::int64_t>(phase.percent, 0, 100));
            } else if constexpr (std::is_same_v<T, MacUpdatePhase::ReadyToInstall>) {
                u.phase = Phase::readyToInstall;
                release(phase.release);
            } else {
                // Catches each alternative not named above, so a new phase type would compile and
                // show as an error until it gets its own branch.
                u.phase = Phase::error;
            }
        },
        updater.phase().value().value);
    return u;
}

// World, loop and updater come in by reference and are used by later calls, so they must outlive
// this object; the calendar and hooks are moved in.
WorldTrayPopoverActions::WorldTrayPopoverActions(PlaygroundWorld& world, RunLoop& loop, Calendar calendar,
                                                 MacDirectUpdater& updater, Hooks hooks)
    : world_(world), loop_(loop), calendar_(std::move(calendar)), updater_(updater), hooks_(std::move(hooks)) {}

std::int64_t WorldTrayPopoverActions::drinkLogged(DrinkSource source, std::optional<std::int64_t> amountML) {
    // Records whether the amount was left out, not whether it equals the default: passing exactly
    // the default amount still gives false.
    const bool useDefault = !amountML.has_value();
    return world_.commandsFamily().drinkLogged(source, amountML.value_or(drinkDefaultAmountML(source)), useDefault).waterML;
}

void WorldTrayPopoverActions::callPetOver(bool announce) { world_.stretchCallFamily().callPetOver(announce); }
void WorldTrayPopoverActions::startManualWand(double seconds) { world_.commandsFamily().startManualWand(seconds); }
void WorldTrayPopoverActions::stopManualWand() { world_.commandsFamily().stopManualWand(); }
void WorldTrayPopoverActions::interruptPlayForSession() { world_.commandsFamily().interruptPlayForSession(); }
void WorldTrayPopoverActions::togglePassThrough() { world_.commandsFamily().togglePassThrough(); }
void WorldTrayPopoverActions::setManuallyHidden(bool hidden) { world_.setManuallyHidden(hidden); }
void WorldTrayPopoverActions::setManualOverrideFullscreen(bool on) { world_.setManualOverrideFullscreen(on); }
void WorldTrayPopoverActions::refreshSkinMotionState(bool skinChanged) { world_.refreshSkinMotionState(skinChanged); }
void WorldTrayPopoverActions::refreshExecutionPowerState() { world_.refreshExecutionPowerState(); }
// Reads the monitor's current value on each call; nothing is cached here.
bool WorldTrayPopoverActions::isFullscreenOrSharing() const {
    return world_.idleMonitor().isFullscreenOrSharing().value();
}
void WorldTrayPopoverActions::pauseRemindersForAnHour() {
    world_.idleMonitor().pauseReminders(MacIdleMonitor::PauseSpan::oneHour);
}
void WorldTrayPopoverActions::resumeReminders() { world_.idleMonitor().resumeReminders(); }
void WorldTrayPopoverActions::resetSedentaryStreak() { world_.idleMonitor().resetSedentaryStreak(); }
void WorldTrayPopoverActions::recordStandNow() {
    // The time comes from the run loop's clock rather than the system's, so it follows whatever
    // loop was passed in.
    world_.presence().syncWidget(PresenceDate::fromMillis(loop_.epochMillis()), calendar_);
}
void WorldTrayPopoverActions::openStretch() {
    // An empty std::function throws when called, so an unset hook makes this a no-op.
    if (hooks_.openStretch) hooks_.openStretch();
}
void WorldTrayPopoverActions::performUpdatePrimaryAction() { updater_.performPrimaryAction(); }
void WorldTrayPopoverActions::dismissCurrentUpdateVersion() { updater_.dismissCurrentVersion(); }
void WorldTrayPopoverActions::quitApplication() {
    if (hooks_.quitApplication) hooks_.quitApplication();
}

// The callbacks hold references to the popover, fish store and updater, so these must stay alive
// for as long as the subscriptions can fire.
TrayPopoverFeed::TrayPopoverFeed(MacTrayPopover& popover, const MacMenuModel& model, const MacFishStore& fish,
                                 const MacDirectUpdater& updater) {
    subscriptions_.push_back(model.snapshot().observe(
        [&popover](const MacMenuModel::Snapshot& s) { popover.setSnapshot(trayPopoverSnapshot(s)); }));
    // Ignores the value it is handed and rereads all four, so the popover gets a complete state
    // whichever one changed. The auto parameter lets one lambda serve both numbers and the paused
    // flag. A change to both balance and today's award can run it twice.
    const auto fishChanged = [&popover, &fish](const auto&) { popover.setFish(trayFishState(fish)); };
    subscriptions_.push_back(fish.displayBalance().observe(fishChanged));
    subscriptions_.push_back(fish.todayAwarded().subscribe(fishChanged));
    subscriptions_.push_back(fish.todayCap().subscribe(fishChanged));
    subscriptions_.push_back(fish.isPaused().subscribe(fishChanged));
    const auto updateChanged = [&popover, &updater](const auto&) { popover.setUpdate(trayUpdateState(updater)); };
    subscriptions_.push_back(updater.phase().observe(updateChanged));
    // Dismissing a version need not change the phase, so it is watched separately to have the
    // badge reread.
    subscriptions_.push_back(updater.dismissedVersion().subscribe(updateChanged));
}

}  // namespace nappaw
