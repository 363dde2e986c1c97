#pragma once
// The user's six desktop-play switches, kept in the standard defaults, and the two
// permissions the plays depend on. The plays that read other applications' interfaces
// (interface stepping, desktop icons, progress watch, Dock patrol) count as active only
// when their switch is on and Accessibility is granted; the typing companion and the audio
// reaction need their switch alone.
//
// Construction only reads: it never asks for a permission and writes nothing. The
// permissions are re-read when the hub asks (refreshPermissions), while the settings card
// polls, and after the user asked to turn Accessibility on. Main actor only.
#include <string_view>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"

namespace nappaw {

class AccessibilityPermission;
class Defaults;

class MacDirectCapabilities {
public:
    static constexpr std::string_view kTypingCompanionEnabledKey = "mac.direct.play.typingCompanion.enabled.v1";
    static constexpr std::string_view kUiSteppingEnabledKey = "mac.direct.play.uiStepping.enabled.v1";
    static constexpr std::string_view kDesktopIconPlayEnabledKey = "mac.direct.play.desktopIconPlay.enabled.v1";
    static constexpr std::string_view kProgressWatchEnabledKey = "mac.direct.play.progressWatch.enabled.v1";
    static constexpr std::string_view kAudioReactEnabledKey = "mac.direct.play.audioReact.enabled.v1";
    static constexpr std::string_view kDockPatrolEnabledKey = "mac.direct.play.dockPatrol.enabled.v1";

    // The settings poll never runs faster than this, and lets the run loop coalesce its
    // fires within the tolerance.
    static constexpr double kLeastSettingsPollIntervalSeconds = 0.5;
    static constexpr double kSettingsPollToleranceSeconds = 0.2;
    // What the settings card polls with while it is shown.
    static constexpr double kSettingsCardPollIntervalSeconds = 1.0;

    // standardDefaults: where the switches are read and stored (none: in memory only).
    // permission: the system's answers (none: neither permission is granted). runLoop:
    // the settings poll's timer (none: the poll refreshes once and does not repeat).
    explicit MacDirectCapabilities(Defaults* standardDefaults, AccessibilityPermission* permission = nullptr,
                                   RunLoop* runLoop = nullptr);
    ~MacDirectCapabilities();
    MacDirectCapabilities(const MacDirectCapabilities&) = delete;
    MacDirectCapabilities& operator=(const MacDirectCapabilities&) = delete;

    // ---- permissions ----
    // The desktop's assistive-technology support is on and its bus answers.
    const Published<bool>& accessibilityGranted() const { return accessibilityGranted_; }
    // The session lets the application read the screen (an X11 session).
    const Published<bool>& screenRecordingGranted() const { return screenRecordingGranted_; }
    // Overrides until the next re-read.
    void setAccessibilityGranted(bool granted) { accessibilityGranted_.set(granted); }
    void setScreenRecordingGranted(bool granted) { screenRecordingGranted_.set(granted); }

    // ---- switches: a change is stored at once; assigning the same value writes nothing ----
    // Keeping the user company at the keyboard; on unless the user turned it off.
    const Published<bool>& typingCompanionEnabled() const { return typingCompanionEnabled_; }
    void setTypingCompanionEnabled(bool on);
    // Hopping along rows, buttons and cards of other windows (the web plays too).
    const Published<bool>& uiSteppingEnabled() const { return uiSteppingEnabled_; }
    void setUiSteppingEnabled(bool on);
    // Climbing the icons on the desktop.
    const Published<bool>& desktopIconPlayEnabled() const { return desktopIconPlayEnabled_; }
    void setDesktopIconPlayEnabled(bool on);
    // Watching other applications' progress bars.
    const Published<bool>& progressWatchEnabled() const { return progressWatchEnabled_; }
    void setProgressWatchEnabled(bool on);
    // Reacting to the system audio level; needs no permission.
    const Published<bool>& audioReactEnabled() const { return audioReactEnabled_; }
    void setAudioReactEnabled(bool on);
    // Patrolling the dock items that show a badge.
    const Published<bool>& dockPatrolEnabled() const { return dockPatrolEnabled_; }
    void setDockPatrolEnabled(bool on);

    // ---- combined rules: the switch, and Accessibility only when the switch is on ----
    bool isUiSteppingActive() const;
    bool isDesktopIconPlayActive() const;
    bool isProgressWatchActive() const;
    bool isDockPatrolActive() const;

    // ---- asking ----
    // The user asked for Accessibility in the settings card: turns the desktop's
    // assistive-technology switch on and re-reads. Answers what is known now; a grant that
    // arrives later is picked up by the next re-read.
    bool requestAccessibility();
    // Re-reads both permissions without changing anything; publishes only real changes.
    void refreshPermissions();
    // Refreshes now, then every max(interval, 0.5) s until stopped (every second for an
    // interval that is not a finite number). A second start replaces the first poll.
    void startSettingsPolling(double intervalSeconds);
    void stopSettingsPolling();
    bool isSettingsPolling() const { return settingsPollTimer_.active(); }

    // The system's own settings pages for the two permissions. This desktop has no such
    // page to open (the settings card explains where the switch is): they do nothing.
    static void openAccessibilitySettings() {}
    static void openScreenRecordingSettings() {}

private:
    void setSwitch(Published<bool>& value, std::string_view key, bool on);

    Defaults* defaults_;
    AccessibilityPermission* permission_;
    RunLoop* runLoop_;
    TimerHandle settingsPollTimer_;

    Published<bool> accessibilityGranted_{false};
    Published<bool> screenRecordingGranted_{false};
    Published<bool> typingCompanionEnabled_{true};
    Published<bool> uiSteppingEnabled_{false};
    Published<bool> desktopIconPlayEnabled_{false};
    Published<bool> progressWatchEnabled_{false};
    Published<bool> audioReactEnabled_{false};
    Published<bool> dockPatrolEnabled_{false};
};

}  // namespace nappaw
