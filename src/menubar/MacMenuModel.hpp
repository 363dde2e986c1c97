#pragma once
// The one observable source of what the tray shows: the status icon's state and the
// popover's status, tallies, goals and switches, rebuilt as a plain value (`Snapshot`)
// from the world and the stores around it. Rebuilds are coalesced to at most one per turn
// of the main run loop, an equal snapshot is not published, and no rebuild runs while a
// menu of the application is open (one runs when the last one closes, if anything
// changed meanwhile).
//
// Main actor only. The app makes one, bound to the one world, and keeps it for the life of
// the process. Views read `snapshot()` only; their buttons act on `world()` and the stores.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/Calendar.hpp"
#include "base/Published.hpp"
#include "props/MacFurnitureKind.hpp"
#include "props/MacPropSelection.hpp"
#include "wellness/MacTodayTally.hpp"
#include "wellness/ReminderSettings.hpp"

namespace nappaw {

class AppGroupSuite;
class MacDirectUpdater;
class MacFishStore;
class MacPresenceStore;
class NotificationCenter;
class PlaygroundWorld;
class RunLoop;
enum class WandModifierKey : std::uint8_t;

// What the model reads besides the world; everything outlives the model.
struct MacMenuModelServices {
    RunLoop& runLoop;
    // The menu tracking notices (see MacMenuModel::kMenuDidBeginTracking).
    NotificationCenter& notifications;
    // The reminder settings and the white-lily stage are read from the app-group suite
    // (the standard suite when there is none of its own).
    const AppGroupSuite& suites;
    const MacFishStore& fish;
    const MacDirectUpdater& updater;
    // Where the pet is in words, today's tallies and the cloud link.
    const MacPresenceStore& presenceStore;
    // The calendar of today's tallies.
    Calendar calendar = Calendar::system();
};

class MacMenuModel {
public:
    // Posted on the services' notification centre by the application-wide menu watcher
    // when any menu of the application opens / closes.
    static constexpr std::string_view kMenuDidBeginTracking = "MenuDidBeginTracking";
    static constexpr std::string_view kMenuDidEndTracking = "MenuDidEndTracking";
    static constexpr std::string_view kLilyStageKey = "easterEgg.whiteLily.stage.v1";
    static constexpr std::int64_t kLilyClaimedStage = 4;
    static constexpr std::int64_t kMinSedentaryThresholdMinutes = 15;
    static constexpr std::int64_t kMinutesPerDay = 1440;

    // Everything the tray shows, compared field by field.
    struct Snapshot {
        std::string title;  // "● " or "○ " and the pet's name: the status item's tool tip
        std::string petName;
        bool isOnMac = true;
        std::string awayPlaceLabel;
        bool isPlaygroundHidden = false;
        bool isManualWandActive = false;
        bool hasSnacks = true;
        std::int64_t sedentaryMinutes = 0;
        std::int64_t sedentaryThresholdMinutes = 50;
        MacFurnitureKind furnitureKind = MacFurnitureKind::catTree;
        MacPropSelection props;
        bool canAddAccessory = true;
        std::set<std::string> unlockedPropIDs;
        std::int64_t fishBalance = 0;
        std::int64_t fishTodayAwarded = 0;
        std::int64_t fishTodayCap = 0;
        bool fishPaused = false;
        MacTodayTally todayTally;
        std::int64_t drinkGoalCups = 8;
        std::int64_t drinkGoalML = 2000;
        std::int64_t standGoalHours = 14;
        std::string nextReminderText;
        bool isReminderPaused = false;
        bool isCloudPaired = false;
        bool followYouEnabled = false;
        bool flowWindowMotionEnabled = false;
        bool isPassThroughModeEnabled = false;
        std::string modifierKeyName = "Alt";  // the wand's key as this desktop names it
        bool recommendLinkCopied = false;
        bool hasUpdateBadge = false;

        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    MacMenuModel(PlaygroundWorld& world, MacMenuModelServices services);
    ~MacMenuModel();
    MacMenuModel(const MacMenuModel&) = delete;
    MacMenuModel& operator=(const MacMenuModel&) = delete;

    const Published<Snapshot>& snapshot() const { return snapshot_; }
    PlaygroundWorld& world() const { return world_; }
    const MacMenuModelServices& services() const { return services_; }

    // A snapshot of the current state; reads only.
    Snapshot makeSnapshot() const;

    // Diagnostics: snapshots built by refreshes (the first one not counted), menus open.
    std::uint64_t rebuildCount() const { return rebuildCount_; }
    std::int64_t openMenuCount() const { return openMenuCount_; }

    // --- The values worked out rather than read (pure) ---
    // Whole hours of the active window (end exclusive, wrapping past midnight); under an
    // hour, and equal start and end, give 1. Stored minutes outside 0...1439 are taken
    // modulo a day.
    static std::int64_t standGoalHours(const ReminderSettings::DayWindow& activeHours);
    // Every id is usable but the cat grass, which is once the white-lily story is claimed.
    static bool isUsablePropID(std::string_view id, std::int64_t lilyStage);
    // The wand key's name on this desktop.
    static std::string modifierKeyName(WandModifierKey key);

private:
    void scheduleRefresh();
    void performRefresh();
    void menuDidBeginTracking();
    void menuDidEndTracking();

    PlaygroundWorld& world_;
    MacMenuModelServices services_;
    Published<Snapshot> snapshot_;
    std::vector<Subscription> subscriptions_;
    bool refreshScheduled_ = false;
    std::int64_t openMenuCount_ = 0;
    bool refreshDeferredWhileOpen_ = false;
    std::uint64_t rebuildCount_ = 0;
    // Queued refreshes hold this weakly: one that runs after the model is gone does nothing.
    std::shared_ptr<MacMenuModel*> self_;
};

}  // namespace nappaw
