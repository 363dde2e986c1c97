#pragma once
// What the tray popover reads: the menu state it shows, the fish wallet, the updater's phase
// and the stretch window's wait. Plain values, handed in by whoever observes their sources.
#include <cstdint>
#include <optional>
#include <string>

#include "wellness/MacTodayTally.hpp"

namespace nappaw {

// The part of the menu model's snapshot the popover shows.
struct TrayPopoverSnapshot {
    std::string petName;
    bool isOnMac = true;
    std::string awayPlaceLabel;
    bool isPlaygroundHidden = false;
    bool isManualWandActive = false;
    std::int64_t sedentaryMinutes = 0;
    std::int64_t sedentaryThresholdMinutes = 15;
    bool fishPaused = false;
    MacTodayTally todayTally;
    std::int64_t drinkGoalML = 2000;
    std::int64_t standGoalHours = 12;
    std::string nextReminderText;
    bool isReminderPaused = false;
    bool isPassThroughModeEnabled = false;
    bool hasUpdateBadge = false;
    friend bool operator==(const TrayPopoverSnapshot&, const TrayPopoverSnapshot&) = default;
};

// The shared fish store's wallet as the status line reads it.
struct TrayFishState {
    std::int64_t displayBalance = 0;
    std::int64_t todayAwarded = 0;
    std::int64_t todayCap = 0;
    bool isPaused = false;
    friend bool operator==(const TrayFishState&, const TrayFishState&) = default;
};

// The self-updater's phase with the release it carries.
struct TrayUpdateState {
    enum class Phase : std::uint8_t { idle, checking, upToDate, available, downloading, readyToInstall, error };
    Phase phase = Phase::idle;
    std::string latestVersion;
    std::optional<std::string> summary;
    bool forceUpdate = false;
    int progressPercent = 0;  // downloading only, 0...100
    // The updater's badge: an available or ready release that is forced or not dismissed.
    bool hasUpdateBadge = false;
    friend bool operator==(const TrayUpdateState&, const TrayUpdateState&) = default;
};

// The strip shows while downloading (even a dismissed version), and for an available or
// ready release only while it carries the badge.
bool trayShowsUpdateStrip(const TrayUpdateState& update);

}  // namespace nappaw
