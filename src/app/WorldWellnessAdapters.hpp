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
    // A reminder that was not shown (no server, refused) is handed back to the idle
    // monitor so a later tick asks again; one the pet can deliver itself comes back as
    // refused, so the world says it on the desktop.
    void postSedentaryReminder(int minutes, Completion done) override;
    void postDrinkReminder(int progressML, int goalML, Completion done) override;

private:
    PlaygroundWorld& world_;
    MacNotificationManager& manager_;
};

class WorldNotificationActions final : public MacNotificationManager::Actions {
public:
    // world outlives this; calendar dates the stands.
    explicit WorldNotificationActions(PlaygroundWorld& world, Calendar calendar = Calendar::system())
        : world_(world), calendar_(std::move(calendar)) {}

    void resetSedentaryStreak() override;
    void recordStand(std::int64_t atMillis) override;
    void pauseRemindersForOneHour() override;
    void snoozeDrinkReminders(double untilUptimeSeconds) override;
    void drinkLogged(DrinkSource source, std::int64_t amountML) override;
    void showToday() override;

    // Opens the main window on today; none: the button does nothing.
    std::function<void()> onShowToday;

private:
    PlaygroundWorld& world_;
    Calendar calendar_;
};

}  // namespace nappaw
