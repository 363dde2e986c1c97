/*
 * Turns the care tab's actions into stored settings. The reminder setters and steppers pass a
 * small lambda to updateReminderSettings, which applies it to freshly loaded settings and passes
 * the result on only once the shared store has kept it. The water unit takes a separate path
 * through unitOz_, which also follows the standard suite. Permission requests run through
 * callbacks of the notification manager, and these reach this object only through a weak handle on
 * self_, so they fall silent once it is destroyed.
 */
#include "den/settings/care/MacDenCareSettings.hpp"

#include <string>
#include <utility>

#include "base/Defaults.hpp"
#include "base/Log.hpp"
#include "base/RunLoop.hpp"
#include "den/MacDenViewState.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/MacNotificationManager.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"
#include "wellness/WidgetSnapshot.hpp"

namespace nappaw {

// self_ owns a small holder with a raw pointer to this object, not the object itself. As this
// member is the lasting strong owner, weak copies expire on destruction. Copying is deleted, so
// the pointer cannot come to name another instance.
MacDenCareSettings::MacDenCareSettings(MacDenViewState& state, Services services)
    : state_(state), services_(std::move(services)), self_(std::make_shared<MacDenCareSettings*>(this)) {
    followStoredUnit();
}

MacDenCareSettings::~MacDenCareSettings() = default;

const Published<ReminderSettings>& MacDenCareSettings::reminderSettings() const { return state_.reminderSettings; }

const Published<NotificationAuthorization>& MacDenCareSettings::authorizationStatus() const {
    return services_.notifications.authorizationStatus();
}

void MacDenCareSettings::followStoredUnit() {
    Defaults& standard = services_.widgets.suites.standardDefaults();
    // A suite without the key reads as false, which means ml.
    unitOz_.set(standard.boolOr(kWaterUnitOzKey, false));
    // The tray or another window may change the unit while the den is open.
    unitObservation_ = standard.observeChanges([this, &standard](std::string_view key) {
        // Changes of other keys are ignored. The value is read again from the suite, as the
        // callback receives only the key.
        if (key == kWaterUnitOzKey) unitOz_.set(standard.boolOr(kWaterUnitOzKey, false));
    });
}

void MacDenCareSettings::updateReminderSettings(const Change& change) {
    const AppGroupSuite& suites = services_.widgets.suites;
    Defaults& shared = suites.appGroupDefaults();
    const std::int64_t now = services_.loop.epochMillis();

    // Starts from the store and not from the den's copy, so a field saved elsewhere since the last
    // publish survives this change.
    ReminderSettings settings = ReminderSettings::load(shared, suites, now);
    // An empty change alters no field, but the settings are still stamped, saved and published.
    if (change) change(settings);
    settings.modifiedAt = now;

    if (!settings.saveKept(shared, suites)) {
        // The den never shows a value the store did not keep: it shows what is stored, and
        // nothing unsaved reaches the widgets or the other devices.
        logLine("care settings: the reminder settings could not be saved; the stored ones stay");
        // Loads again because the local settings already carry the change and the new stamp.
        state_.reminderSettings.set(ReminderSettings::load(shared, suites, now));
        return;
    }
    // The standard copy only backs up the shared one (the later stamp wins on reading).
    if (suites.hasOwnSuite() && !settings.saveKept(suites.standardDefaults(), suites))
        logLine("care settings: the standard copy of the reminder settings could not be saved");

    WidgetSnapshot::update(services_.widgets, shared, now, false,
                           [&settings](WidgetDraft& draft) { draft.apply(settings); });
    // Reached even when the standard copy failed, which is only logged: the shared store alone
    // decides whether a change counts.
    state_.reminderSettings.set(settings);
    if (services_.pushReminderSettings) services_.pushReminderSettings(settings);
    // Stays behind the snapshot update, so that a reload does not start from the previous figures.
    services_.widgets.reloads.reloadTimelinesIfNeeded(shared, now, true);
}

void MacDenCareSettings::setSedentaryEnabled(bool enabled) {
    updateReminderSettings([enabled](ReminderSettings& s) { s.sedentaryEnabled = enabled; });
    // Does not depend on the save: permission is requested even if the update fell back to the
    // stored settings. Turning the reminder off asks nothing.
    if (enabled) requestNotificationPermission();
}

void MacDenCareSettings::setDrinkEnabled(bool enabled) {
    updateReminderSettings([enabled](ReminderSettings& s) { s.drinkEnabled = enabled; });
    if (enabled) requestNotificationPermission();
}

void MacDenCareSettings::chooseSedentaryMinutes(std::int64_t presetMinutes) {
    updateReminderSettings([presetMinutes](ReminderSettings& s) { s.sedentaryMinutes = presetMinutes; });
}

void MacDenCareSettings::chooseDrinkInterval(std::int64_t presetMinutes) {
    updateReminderSettings(
        [presetMinutes](ReminderSettings& s) { s.macDrinkReminderIntervalMinutes = presetMinutes; });
}

void MacDenCareSettings::stepSedentaryMinutes(CareStep step) {
    // The step is worked out inside the change, so quick presses add up from one saved value to
    // the next.
    updateReminderSettings([step](ReminderSettings& s) {
        s.sedentaryMinutes = MacDenCareFigures::steppedSedentaryMinutes(s.sedentaryMinutes, step);
    });
}

void MacDenCareSettings::stepWaterGoal(CareStep step) {
    updateReminderSettings([step](ReminderSettings& s) { MacDenCareFigures::applyWaterGoalStep(s, step); });
}

void MacDenCareSettings::stepSleepStart(CareStep step) {
    // Read before the update loads the store. If the den shows 22 while the store already holds
    // 23, plus steps from 22, the number the user pressed it for.
    const std::int64_t shown = MacDenCareFigures::shownSleepHour(state_.reminderSettings->sleepHours.startMinute);
    updateReminderSettings([shown, step](ReminderSettings& s) {
        s.sleepHours.startMinute = MacDenCareFigures::steppedSleepMinute(shown, step);
    });
}

void MacDenCareSettings::stepSleepEnd(CareStep step) {
    const std::int64_t shown = MacDenCareFigures::shownSleepHour(state_.reminderSettings->sleepHours.endMinute);
    updateReminderSettings([shown, step](ReminderSettings& s) {
        s.sleepHours.endMinute = MacDenCareFigures::steppedSleepMinute(shown, step);
    });
}

void MacDenCareSettings::chooseUnit(WaterUnit unit) {
    const bool oz = unit == WaterUnit::oz;
    // Set before the suites are written, so the rows change at once. The write may come back
    // through followStoredUnit's observer, which then sets the same value.
    unitOz_.set(oz);
    const AppGroupSuite& suites = services_.widgets.suites;
    setWaterUnitOzPreferred(&suites.standardDefaults(), &suites.appGroupDefaults(), oz);
    // Takes no unit as an argument, so the new preference has to be stored first.
    services_.notifications.registerCategories();
}

MacDenCareFigures::NotificationRowModel MacDenCareSettings::notificationRow() const {
    return MacDenCareFigures::notificationRow(services_.notifications.authorizationStatus().value(),
                                              services_.notificationSettingsPageAvailable);
}

void MacDenCareSettings::notificationRowAction() {
    const auto row = notificationRow();
    // A row without a button title has no action, whatever its action field holds. The row is
    // computed anew here, so the current status counts and not the one last drawn.
    if (!row.buttonTitle) return;
    switch (row.action) {
        case MacDenCareFigures::NotificationRowAction::openSettings:
            ++settingsPageOpens_;
            services_.notifications.openSystemSettings();
            return;
        case MacDenCareFigures::NotificationRowAction::requestPermission:
            requestNotificationPermission();
            return;
    }
}

// The status is refreshed before it is judged, since permission can change outside the
// application.
void MacDenCareSettings::requestNotificationPermission(std::function<void(bool)> done) {
    std::weak_ptr<MacDenCareSettings*> weak = self_;
    services_.notifications.refreshAuthorizationStatus([weak, done = std::move(done)] {
        auto self = weak.lock();
        // Once the object is gone, done is dropped without an answer.
        if (!self) return;
        MacNotificationManager& manager = (*self)->services_.notifications;
        switch (manager.authorizationStatus().value()) {
            case NotificationAuthorization::authorized:
                if (done) done(true);
                return;
            case NotificationAuthorization::notDetermined:
                // The enclosing lambda is not mutable, so done is copied into this one. The weak
                // handle goes along because the object may be destroyed while the system's
                // question is open.
                manager.requestAuthorization([weak, done](bool allowed) {
                    if (weak.expired()) return;
                    if (done) done(allowed);
                });
                return;
            case NotificationAuthorization::denied:
                // Refused (or nothing shows notifications here): never ask again.
                if (done) done(false);
                return;
        }
    });
}

}  // namespace nappaw
