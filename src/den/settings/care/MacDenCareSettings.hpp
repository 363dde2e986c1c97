#pragma once
// The care tab below its widgets: every change of the reminder settings goes through one
// procedure (load the stored settings, apply the change, stamp it, save it to the app
// group and the standard suite, update the widgets' state, take it as the den's copy,
// push the synchronised part to the other devices, reload the widgets), plus the water
// unit choice and the notification permission. Main actor only.
#include <cstdint>
#include <functional>
#include <memory>

#include "base/Published.hpp"
#include "den/settings/care/MacDenCareFigures.hpp"
#include "wellness/DrinkSource.hpp"
#include "wellness/ReminderSettings.hpp"

namespace nappaw {

class MacNotificationManager;
class RunLoop;
struct MacDenViewState;
struct WidgetContext;

class MacDenCareSettings {
public:
    using Change = std::function<void(ReminderSettings&)>;

    struct Services {
        // Both suites (the app group's is the shared store), the calendar and the widget
        // reloads. Outlives this object.
        const WidgetContext& widgets;
        // Wall-clock time for the stamps and the widgets.
        RunLoop& loop;
        // Its status, the permission request and the notification buttons.
        MacNotificationManager& notifications;
        // The presence store's push of the synchronised part to the other devices; returns
        // at once. Empty: nothing is pushed.
        std::function<void(const ReminderSettings&)> pushReminderSettings;
        // Whether the desktop has a notification settings page to open (none on Linux).
        bool notificationSettingsPageAvailable = false;
    };

    // The den's state (its reminderSettings copy) outlives this object.
    MacDenCareSettings(MacDenViewState& state, Services services);
    ~MacDenCareSettings();
    MacDenCareSettings(const MacDenCareSettings&) = delete;
    MacDenCareSettings& operator=(const MacDenCareSettings&) = delete;

    // The den's copy, which every row draws from.
    const Published<ReminderSettings>& reminderSettings() const;
    // Water amounts in ounces: "me.unitOz" of the standard suite, followed while it changes.
    const Published<bool>& unitOz() const { return unitOz_; }
    // The notification manager's status, for the permission row.
    const Published<NotificationAuthorization>& authorizationStatus() const;

    // The update procedure. A save that the shared store could not keep changes nothing
    // else: the den's copy becomes what the store holds, and nothing is pushed or reloaded.
    void updateReminderSettings(const Change& change);

    // --- The rows' actions ---
    // Turning a reminder on also asks for notification permission (its answer unused).
    void setSedentaryEnabled(bool enabled);
    void setDrinkEnabled(bool enabled);
    void chooseSedentaryMinutes(std::int64_t presetMinutes);
    void chooseDrinkInterval(std::int64_t presetMinutes);
    // From the stored settings loaded by the procedure.
    void stepSedentaryMinutes(CareStep step);
    void stepWaterGoal(CareStep step);
    // From the hour the den's copy shows.
    void stepSleepStart(CareStep step);
    void stepSleepEnd(CareStep step);
    // A display preference: both suites' "me.unitOz", then the notification buttons again
    // so the log button names its amount in the new unit. No settings change.
    void chooseUnit(WaterUnit unit);

    // --- Notification permission ---
    MacDenCareFigures::NotificationRowModel notificationRow() const;
    // What the row's button does in the current state.
    void notificationRowAction();
    // Reads the status afresh; allowed: true; not asked yet: asks, reads again and answers
    // whether it was allowed; refused: false without asking. `done` (optional) runs once
    // on the main loop, not after this object is gone.
    void requestNotificationPermission(std::function<void(bool)> done = {});

    // How many times the notification settings page was asked for (for tests; opening
    // it is the manager's).
    int settingsPageOpens() const { return settingsPageOpens_; }

private:
    void followStoredUnit();

    MacDenViewState& state_;
    Services services_;
    Published<bool> unitOz_{false};
    Subscription unitObservation_;
    int settingsPageOpens_ = 0;
    // Callbacks handed to the notification manager hold this weakly.
    std::shared_ptr<MacDenCareSettings*> self_;
};

}  // namespace nappaw
