/*
 * Holds published copies of the stored feature switches and of two system permissions, and
 * combines them into the answers whether a play may run. The switches are read from the store at
 * construction and afterwards change through the setters, which write them back. The permissions
 * are read at construction and again on request, on refresh or by the poll timer. Store,
 * permission source and run loop may each be null; the part that needs the absent one is then
 * skipped.
 */
#include "desktopplay/MacDirectCapabilities.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>
#include <string>

#include "base/Defaults.hpp"
#include "platform/AccessibilityPermission.hpp"

namespace nappaw {

namespace {
// A stored value of another kind reads as the defaults' Bool conversion of it: a number is on
// unless it is zero; text is on when, after leading blanks and zeros, it begins with Y, y, T,
// t or a digit 1-9 ("YES", "true", "1"); anything else is off.
bool convertedSwitch(const nlohmann::json& stored) {
    if (stored.is_boolean()) return stored.get<bool>();
    if (stored.is_number()) return stored.get<double>() != 0;
    if (!stored.is_string()) return false;
    const std::string& text = stored.get_ref<const std::string&>();
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    // One sign is skipped after the blanks, before the zeros: "-1" is on, "+0" is off.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    // Empty text and text of zeros alone end here. "0.5" goes on to the dot and is off too,
    // although the number 0.5 is on.
    if (i == text.size()) return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// An absent key reads as the switch's default.
bool storedSwitch(const Defaults* defaults, std::string_view key, bool fallback) {
    if (!defaults) return fallback;
    const auto stored = defaults->value(key);
    // The fallback stands in for an absent key only: a stored list or object is off even where the
    // fallback is true.
    return stored ? convertedSwitch(*stored) : fallback;
}
}  // namespace

MacDirectCapabilities::MacDirectCapabilities(Defaults* standardDefaults, AccessibilityPermission* permission,
                                             RunLoop* runLoop)
    : defaults_(standardDefaults), permission_(permission), runLoop_(runLoop) {
    if (permission_) {
        accessibilityGranted_.set(permission_->accessibilityEnabled());
        screenRecordingGranted_.set(permission_->screenCaptureAllowed());
    }
    // The typing companion is the one switch that starts on when nothing is stored.
    typingCompanionEnabled_.set(storedSwitch(defaults_, kTypingCompanionEnabledKey, true));
    uiSteppingEnabled_.set(storedSwitch(defaults_, kUiSteppingEnabledKey, false));
    desktopIconPlayEnabled_.set(storedSwitch(defaults_, kDesktopIconPlayEnabledKey, false));
    progressWatchEnabled_.set(storedSwitch(defaults_, kProgressWatchEnabledKey, false));
    audioReactEnabled_.set(storedSwitch(defaults_, kAudioReactEnabledKey, false));
    dockPatrolEnabled_.set(storedSwitch(defaults_, kDockPatrolEnabledKey, false));
}

// The timer's callback captures this object, so it must not fire once destruction has begun.
MacDirectCapabilities::~MacDirectCapabilities() { settingsPollTimer_.cancel(); }

void MacDirectCapabilities::setSwitch(Published<bool>& value, std::string_view key, bool on) {
    // Setting the current value writes nothing: turning on a switch that is on by default leaves
    // its key absent from the store.
    if (value.value() == on) return;
    // Stored before the change is announced, so an observer that reads the store agrees.
    if (defaults_) defaults_->setBool(key, on);
    value.set(on);
}

void MacDirectCapabilities::setTypingCompanionEnabled(bool on) {
    setSwitch(typingCompanionEnabled_, kTypingCompanionEnabledKey, on);
}
void MacDirectCapabilities::setUiSteppingEnabled(bool on) { setSwitch(uiSteppingEnabled_, kUiSteppingEnabledKey, on); }
void MacDirectCapabilities::setDesktopIconPlayEnabled(bool on) {
    setSwitch(desktopIconPlayEnabled_, kDesktopIconPlayEnabledKey, on);
}
void MacDirectCapabilities::setProgressWatchEnabled(bool on) {
    setSwitch(progressWatchEnabled_, kProgressWatchEnabledKey, on);
}
void MacDirectCapabilities::setAudioReactEnabled(bool on) { setSwitch(audioReactEnabled_, kAudioReactEnabledKey, on); }
void MacDirectCapabilities::setDockPatrolEnabled(bool on) { setSwitch(dockPatrolEnabled_, kDockPatrolEnabledKey, on); }

// Losing the permission makes this false but leaves the switch as the user set it, so the play
// becomes active again once access is granted.
bool MacDirectCapabilities::isUiSteppingActive() const {
    return uiSteppingEnabled_.value() && accessibilityGranted_.value();
}
bool MacDirectCapabilities::isDesktopIconPlayActive() const {
    return desktopIconPlayEnabled_.value() && accessibilityGranted_.value();
}
bool MacDirectCapabilities::isProgressWatchActive() const {
    return progressWatchEnabled_.value() && accessibilityGranted_.value();
}
bool MacDirectCapabilities::isDockPatrolActive() const {
    return dockPatrolEnabled_.value() && accessibilityGranted_.value();
}

// Answers with the state read right after asking. A grant that comes later shows up at the next
// refresh; without a permission source the last known value is returned.
bool MacDirectCapabilities::requestAccessibility() {
    if (!permission_) return accessibilityGranted_.value();
    permission_->requestEnable();
    const bool granted = permission_->accessibilityEnabled();
    accessibilityGranted_.set(granted);  // publishes only a change
    return granted;
}

// Rereads the permissions only; switches changed in the store by other means are not picked up
// here.
void MacDirectCapabilities::refreshPermissions() {
    if (!permission_) return;
    permission_->refresh();
    accessibilityGranted_.set(permission_->accessibilityEnabled());
    screenRecordingGranted_.set(permission_->screenCaptureAllowed());
}

void MacDirectCapabilities::startSettingsPolling(double intervalSeconds) {
    // Cancelling first lets a repeated call replace the timer, with its new interval. The refresh
    // that follows brings the values up to date without waiting for the first tick, and is all
    // that happens when there is no run loop.
    settingsPollTimer_.cancel();
    refreshPermissions();
    if (!runLoop_) return;
    // A NaN or infinite interval takes the settings card's usual one; a finite one below the least
    // is raised to it.
    const double interval = std::isfinite(intervalSeconds)
                                ? std::max(intervalSeconds, kLeastSettingsPollIntervalSeconds)
                                : kSettingsCardPollIntervalSeconds;
    // The handle is this object's: it goes (and the timer with it) before this object does.
    settingsPollTimer_ =
        runLoop_->scheduleRepeating(interval, [this] { refreshPermissions(); }, kSettingsPollToleranceSeconds);
}

// The permission values keep their last state and can still be refreshed by hand.
void MacDirectCapabilities::stopSettingsPolling() { settingsPollTimer_.cancel(); }

}  // namespace nappaw
