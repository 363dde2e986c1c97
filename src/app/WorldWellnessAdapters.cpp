/*
 * Carries reminders from the world to the notification manager, and the notifications' clicks and
 * the withdrawals between the two. WorldReminderWiring owns the notifier and the actions and hooks
 * them into both sides. A reminder goes out with a fresh snapshot of the world, and the manager's
 * result returns through handBack as an answer the world can read.
 */
#include "app/WorldWellnessAdapters.hpp"

#include <utility>

#include "presence/PresenceDate.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/commands/Commands.hpp"
#include "world/reactions/Reactions.hpp"

namespace nappaw {

namespace {

using DeliveryError = MacNotificationManager::DeliveryError;

// The manager's answer as the world reads it. The world decides whether a reminder that was
// not shown reached the user anyway (said on the desktop) or goes back to the idle monitor.
MacNotificationManager::Completion handBack(ReminderNotifier::Completion done) {
    // A default-made expected means success, so the answer is set only on failure. The error
    // unavailable becomes noServer, and every other delivery error becomes refused. An empty done
    // is allowed.
    return [done = std::move(done)](std::expected<void, DeliveryError> posted) {
        std::expected<void, ReminderPostError> answer;
        if (!posted) {
            answer = std::unexpected(posted.error() == DeliveryError::unavailable ? ReminderPostError::noServer
                                                                                  : ReminderPostError::refused);
        }
        if (done) done(answer);
    };
}

}  // namespace

// Read anew at each call, so shouldNotify and the posts look at the same facts, each at its own
// moment. Only the location mac counts as being here; a travelling pet does not.
MacNotificationManager::WorldState reminderWorldState(const PlaygroundWorld& world) {
    const MacIdleMonitor& monitor = world.idleMonitor();
    return MacNotificationManager::WorldState{
        .playgroundHidden = world.isPlaygroundHidden(),
        .petOnThisComputer = world.presence().location().value() == MacPetLocation::mac,
        .fullscreenOrSharing = monitor.isFullscreenOrSharing().value(),
        .screenAsleep = monitor.isScreenAsleep().value(),
        .screenLocked = monitor.isScreenLocked().value()};
}

bool WorldReminderNotifier::shouldNotify(const PlaygroundWorld& world) const {
    return MacNotificationManager::shouldNotify(reminderWorldState(world));
}

void WorldReminderNotifier::postSedentaryReminder(int minutes, Completion done) {
    manager_.postSedentaryReminder(minutes, reminderWorldState(world_), handBack(std::move(done)));
}

void WorldReminderNotifier::postDrinkReminder(int progressML, int goalML, Completion done) {
    manager_.postDrinkReminder(progressML, goalML, reminderWorldState(world_), handBack(std::move(done)));
}

void WorldNotificationActions::resetSedentaryStreak() { world_.idleMonitor().resetSedentaryStreak(); }

void WorldNotificationActions::recordStand(std::int64_t atMillis) {
    world_.presence().syncWidget(PresenceDate::fromMillis(atMillis), calendar_);
}

void WorldNotificationActions::pauseRemindersForOneHour() {
    world_.idleMonitor().pauseReminders(MacIdleMonitor::PauseSpan::oneHour);
}

// The time is in seconds of uptime, not wall-clock time. It replaces an earlier snooze, even one
// that would have lasted longer.
void WorldNotificationActions::snoozeDrinkReminders(double untilUptimeSeconds) {
    world_.idleMonitor().drinkSnoozedUntil = untilUptimeSeconds;
}

void WorldNotificationActions::drinkLogged(DrinkSource source, std::int64_t amountML) {
    world_.commandsFamily().drinkLogged(source, amountML, false);
}

void WorldNotificationActions::showToday() {
    if (showToday_) showToday_();
}

WorldReminderWiring::WorldReminderWiring(PlaygroundWorld& world, MacNotificationManager& manager,
                                         std::function<void()> showToday, Calendar calendar)
    : world_(world),
      manager_(manager),
      notifier_(world, manager),
      actions_(world, std::move(showToday), std::move(calendar)) {
    // The reactions are handed a member and the provider captures this object, so it has to stay
    // in one place, which is why it cannot be copied. The two withdraw hooks capture only the
    // manager.
    world.reactionsFamily().attachReminderNotifier(notifier_);
    manager.actionsProvider = [this]() -> MacNotificationManager::Actions* { return &actions_; };
    world.idleMonitor().withdrawSedentaryNotification = [&manager] {
        manager.withdraw(MacNotificationManager::kSedentaryIdentifier);
    };
    world.withdrawDrinkNotification = [&manager] { manager.withdraw(MacNotificationManager::kDrinkIdentifier); };
}

// The hooks are emptied, not put back to what they held before the wiring, so a second call
// changes nothing more.
void WorldReminderWiring::detach() {
    manager_.actionsProvider = nullptr;
    world_.idleMonitor().withdrawSedentaryNotification = nullptr;
    world_.withdrawDrinkNotification = nullptr;
}

}  // namespace nappaw
