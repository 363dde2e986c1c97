#pragma once
// The reminder notifications and their buttons over the playground world: the world posts
// its reminders through WorldReminderNotifier, and the notifications' buttons act on the
// world, its idle monitor and presence through WorldNotificationActions. Main actor only.
#include <cstdint>
#include <functional>

#include "base/Calendar.hpp"
#include "wellness/MacNotificationManager.hpp"
#include "world/ReminderNotifier.hpp"

namespace nappaw {

class PlaygroundWorld;

// What the world shows of whether the pet can deliver a reminder on screen itself.
MacNotificationManager::WorldState reminderWorldState(const PlaygroundWorld& world);

class WorldReminderNotifier final : public ReminderNotifier {
public:
    // world and manager outlive this.
    WorldReminderNotifier(PlaygroundWorld& world, MacNotificationManager& manager)
        : world_(world), manager_(manager) {}

    bool shouldNotify(const PlaygroundWorld& world) const override;
    // A reminder that was not shown (no server, refused) comes back as an error, and so
    // does one the pet can deliver itself; the world says it on the desktop or hands it
    // back to the idle monitor.
    void postSedentaryReminder(int minutes, Completion done) override;
    void postDrinkReminder(int progressML, int goalML, Completion done) override;

private:
    PlaygroundWorld& world_;
    MacNotificationManager& manager_;
};

class WorldNotificationActions final : public MacNotificationManager::Actions {
public:
    // world outlives this; showToday opens the main window on today (a click on the
    // notification itself); calendar dates the stands.
    WorldNotificationActions(PlaygroundWorld& world, std::function<void()> showToday,
                             Calendar calendar = Calendar::system())
        : world_(world), showToday_(std::move(showToday)), calendar_(std::move(calendar)) {}

    void resetSedentaryStreak() override;
    void recordStand(std::int64_t atMillis) override;
    void pauseRemindersForOneHour() override;
    void snoozeDrinkReminders(double untilUptimeSeconds) override;
    void drinkLogged(DrinkSource source, std::int64_t amountML) override;
    void showToday() override;

private:
    PlaygroundWorld& world_;
    std::function<void()> showToday_;
    Calendar calendar_;
};

// The reminders wired between the world (with its idle monitor) and the notifications: the
// world posts through the notifier, the notifications' buttons and clicks act through the
// actions, and the monitor and the world withdraw the notification of their kind. The app
// wires its reminders through this one place.
class WorldReminderWiring {
public:
    // world and manager outlive this; showToday as for WorldNotificationActions.
    WorldReminderWiring(PlaygroundWorld& world, MacNotificationManager& manager, std::function<void()> showToday,
                        Calendar calendar = Calendar::system());
    WorldReminderWiring(const WorldReminderWiring&) = delete;
    WorldReminderWiring& operator=(const WorldReminderWiring&) = delete;

    // Before the world or the manager goes: the buttons reach nothing, nothing is withdrawn.
    void detach();

    WorldReminderNotifier& notifier() { return notifier_; }
    WorldNotificationActions& actions() { return actions_; }

private:
    PlaygroundWorld& world_;
    MacNotificationManager& manager_;
    WorldReminderNotifier notifier_;
    WorldNotificationActions actions_;
};

}  // namespace nappaw
