/*
 * Gathers values from the world, the stores and the settings into one comparable snapshot. The
 * constructor subscribes to each source, and every notice takes the same path: scheduleRefresh
 * posts a single performRefresh to the run loop, which calls makeSnapshot and hands the result to
 * snapshot_. Notices carry no data along this path; everything is read again at rebuild time. A
 * count of open menus holds rebuilds back, and the end of the last menu schedules the one that was
 * put off.
 */
#include "menubar/MacMenuModel.hpp"

#include <algorithm>
#include <utility>

#include "base/NotificationCenter.hpp"
#include "base/RunLoop.hpp"
#include "updater/MacDirectUpdater.hpp"
#include "fish/MacFishStore.hpp"
#include "presence/store/MacPresenceStore.hpp"
#include "props/MacPropCatalog.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "wellness/Saturating.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/commands/Commands.hpp"
#include "world/WandInputMonitor.hpp"

namespace nappaw {

namespace {

// The skin catalog posts this after the user picked another skin (the furniture follows it).
constexpr std::string_view kMenuModelSkinPickedNotification = "SkinCatalog.userDidPickSkin";

// The % operator keeps the sign of its left side: -60 % 1440 is -60, which becomes 1380 here. The
// modulus must be positive.
std::int64_t menuModelFloorMod(std::int64_t value, std::int64_t modulus) {
    const std::int64_t r = value % modulus;
    return r < 0 ? r + modulus : r;
}

}  // namespace

// makeSnapshot already runs in the initializer list and reads world_ and services_, so both must
// stay declared before snapshot_. It must not use the members declared after snapshot_, which do
// not exist yet at that point.
MacMenuModel::MacMenuModel(PlaygroundWorld& world, MacMenuModelServices services)
    : world_(world),
      services_(std::move(services)),
      snapshot_(makeSnapshot()),
      self_(std::make_shared<MacMenuModel*>(this)) {
    // Callbacks hold the weak pointer instead of this. self_ is the last member and so the first
    // destroyed, which turns late callbacks into no-ops before the other members go.
    std::weak_ptr<MacMenuModel*> weak = self_;
    auto refresh = [weak] {
        if (auto self = weak.lock()) (*self)->scheduleRefresh();
    };
    // Generic because the sources publish different types; the new value itself is ignored.
    auto watch = [&](const auto& published) {
        subscriptions_.push_back(published.subscribe([refresh](const auto&) { refresh(); }));
    };

    // The world's fields the snapshot reads, and its activity as the sign that the pet
    // does something (which is when the time-bound values move on).
    watch(world_.props());
    watch(world_.flowWindowMotionEnabled());
    watch(world_.isPassThroughModeEnabled());
    watch(world_.isWaitingIncomingBeat());
    watch(world_.isManuallyHidden());
    watch(world_.manualOverrideFullscreen());
    watch(world_.manualWandUntil());
    watch(world_.activity());
    watch(world_.revision());
    // The presence store.
    PlaygroundPresence& presence = world_.presence();
    // A notice sent ahead of its change is good enough, since the values are read only once the
    // posted rebuild runs.
    watch(presence.willChange);
    watch(presence.location());
    watch(presence.publishedSnacksCount);
    watch(presence.publishedLocalView);
    watch(services_.presenceStore.recordsChanged());
    watch(services_.presenceStore.isCloudPaired());
    // The idle monitor; its idle time moves on every tick, so the reminder line, the pause
    // and today's record are read again at least every few seconds.
    const MacIdleMonitor& idle = world_.idleMonitor();
    watch(idle.idleSeconds());
    watch(idle.sedentarySeconds());
    watch(idle.pausedUntil());
    watch(idle.isFullscreenOrSharing());
    // The wand's key.
    watch(world_.wandInput().modifierKey());
    // The fish wallet.
    watch(services_.fish.willChange());
    watch(services_.fish.displayBalance());
    watch(services_.fish.todayAwarded());
    watch(services_.fish.todayCap());
    watch(services_.fish.isPaused());
    // The updater.
    watch(services_.updater.willChange());
    watch(services_.updater.phase());
    watch(services_.updater.dismissedVersion());
    // Another skin may bring other furniture.
    subscriptions_.push_back(services_.notifications.observe(std::string(kMenuModelSkinPickedNotification), refresh));
    // Menus of the application.
    subscriptions_.push_back(services_.notifications.observe(std::string(kMenuDidBeginTracking), [weak] {
        if (auto self = weak.lock()) (*self)->menuDidBeginTracking();
    }));
    subscriptions_.push_back(services_.notifications.observe(std::string(kMenuDidEndTracking), [weak] {
        if (auto self = weak.lock()) (*self)->menuDidEndTracking();
    }));
}

MacMenuModel::~MacMenuModel() = default;

void MacMenuModel::scheduleRefresh() {
    // The first notice of a burst posts the rebuild and the rest return here, so ten changes in a
    // row cost one snapshot.
    if (refreshScheduled_) return;
    refreshScheduled_ = true;
    std::weak_ptr<MacMenuModel*> weak = self_;
    services_.runLoop.post([weak] {
        if (auto self = weak.lock()) (*self)->performRefresh();
    });
}

void MacMenuModel::performRefresh() {
    // Cleared before the rebuild and before the early return, so that a later change can post
    // again. Left set, it would block all further refreshes.
    refreshScheduled_ = false;
    if (openMenuCount_ != 0) {
        // Remembers that something changed; menuDidEndTracking picks this up when the last menu
        // closes.
        refreshDeferredWhileOpen_ = true;
        return;
    }
    // Counts the build even when the snapshot turns out equal and is dropped.
    ++rebuildCount_;
    Snapshot next = makeSnapshot();
    // Published drops an equal value without telling anyone.
    snapshot_.set(std::move(next));
}

// Counts at once rather than through the run loop, so a refresh already queued finds the menu open
// and puts itself off.
void MacMenuModel::menuDidBeginTracking() { ++openMenuCount_; }

void MacMenuModel::menuDidEndTracking() {
    // Menus can nest: with two open, the first end leaves 1 and refreshes nothing.
    if (openMenuCount_ >= 2) {
        --openMenuCount_;
        return;
    }
    // An end without a begin leaves the count at 0.
    openMenuCount_ = 0;
    if (refreshDeferredWhileOpen_) {
        refreshDeferredWhileOpen_ = false;
        // Goes through the queue again instead of rebuilding here; if another menu opens before
        // the post runs, the refresh is put off once more.
        scheduleRefresh();
    }
}

MacMenuModel::Snapshot MacMenuModel::makeSnapshot() const {
    // Read once, so the settings, today's tally and the pause are all judged at the same moment,
    // even around midnight.
    const std::int64_t now = services_.runLoop.epochMillis();
    const AppGroupSuite& suites = services_.suites;
    const Defaults& appGroup = suites.appGroupDefaults();
    const ReminderSettings settings = ReminderSettings::load(appGroup, suites, now);
    // A missing stage counts as 0, which is below kLilyClaimedStage and keeps the cat grass
    // locked.
    const std::int64_t lilyStage = appGroup.integer(kLilyStageKey).value_or(0);
    const PlaygroundPresence& presence = world_.presence();
    const MacIdleMonitor& idle = world_.idleMonitor();

    Snapshot s;
    s.petName = presence.petName();
    s.isOnMac = presence.location().value() == MacPetLocation::mac;
    s.isPlaygroundHidden = world_.isPlaygroundHidden();
    // The dot reads the same location as isOnMac (nothing runs between the two reads).
    s.title = world_.statusDotLabel();
    s.awayPlaceLabel = services_.presenceStore.locationLabel();
    s.isManualWandActive = world_.commandsFamily().isManualWandActive();
    s.hasSnacks = true;
    s.sedentaryMinutes = idle.sedentaryMinutes();
    // A stored 5 is shown as 15, while 50 stays 50.
    s.sedentaryThresholdMinutes = std::max(kMinSedentaryThresholdMinutes, settings.sedentaryMinutes);
    s.furnitureKind = world_.furnitureKind();
    s.props = world_.props().value();

    const auto catalog = world_.propCatalog().contents();
    // Generic over the catalog's lists. The ids land in one set, so an id found in two lists
    // appears once.
    auto addUsable = [&](const auto& styles) {
        for (const auto& style : styles) {
            if (isUsablePropID(style.style.id, lilyStage)) s.unlockedPropIDs.insert(style.style.id);
        }
    };
    addUsable(catalog->trees);
    addUsable(catalog->wands);
    addUsable(catalog->mats);
    addUsable(catalog->accessories);
    // An id listed twice counts twice.
    const auto usableAccessories = std::ranges::count_if(
        s.props.accessoryIDs, [&](const std::string& id) { return isUsablePropID(id, lilyStage); });
    // Two places in all. An accessory that is locked at this stage does not fill one: with cat
    // grass and one other chosen at stage 0 the count is 1, so another may be added.
    s.canAddAccessory = usableAccessories < 2;

    s.fishBalance = services_.fish.displayBalance().value();
    s.fishTodayAwarded = services_.fish.todayAwarded().value();
    s.fishTodayCap = services_.fish.todayCap().value();
    s.fishPaused = services_.fish.isPaused().value();

    s.todayTally = services_.presenceStore.todayTally(PresenceDate::fromMillis(now), services_.calendar);
    // A stored goal of 0 or less becomes 1.
    s.drinkGoalCups = std::max<std::int64_t>(1, settings.drinkGoal);
    s.drinkGoalML = settings.drinkGoalMLForReminders();
    s.standGoalHours = standGoalHours(settings.activeHours);
    s.nextReminderText = idle.reminderStatusLine();
    const auto pausedUntil = idle.pausedUntil().value();
    // A pause whose end has passed may still be stored, so its time is compared; an end exactly at
    // now counts as over.
    s.isReminderPaused = pausedUntil && *pausedUntil > now;
    s.isCloudPaired = services_.presenceStore.isCloudPaired().value();
    s.followYouEnabled = presence.followYouEnabled();
    s.flowWindowMotionEnabled = world_.flowWindowMotionEnabled().value();
    s.isPassThroughModeEnabled = world_.isPassThroughModeEnabled().value();
    s.modifierKeyName = modifierKeyName(world_.wandInput().modifierKey().value());
    s.recommendLinkCopied = false;
    s.hasUpdateBadge = services_.updater.hasUpdateBadge();
    return s;
}

std::int64_t MacMenuModel::standGoalHours(const ReminderSettings::DayWindow& activeHours) {
    // Stored minutes may hold anything another program wrote: each is taken modulo a day
    // first (never a negative remainder), so the sum below cannot leave 0...2879.
    const std::int64_t start = menuModelFloorMod(activeHours.startMinute, kMinutesPerDay);
    const std::int64_t end = menuModelFloorMod(activeHours.endMinute, kMinutesPerDay);
    // Adding a day before the last modulo handles windows past midnight: 22:00 to 07:00 is 420 -
    // 1320 + 1440 = 540 minutes, or 9 hours. For 09:00 to 23:00 the sum is 2280, which the modulo
    // brings back to 840, or 14 hours.
    const std::int64_t minutes =
        menuModelFloorMod(saturatingAdd(saturatingAdd(end, -start), kMinutesPerDay), kMinutesPerDay);
    // Part hours are dropped, so 90 minutes give 1. The lower bound also covers equal start and
    // end, where minutes is 0.
    return minutes < 60 ? 1 : minutes / 60;
}

bool MacMenuModel::isUsablePropID(std::string_view id, std::int64_t lilyStage) {
    // Both spellings of the id are matched exactly and share the one lock.
    if (id != "catgrass" && id != "furn.mac.catgrass") return true;
    return lilyStage >= kLilyClaimedStage;
}

std::string MacMenuModel::modifierKeyName(WandModifierKey key) {
    switch (key) {
        case WandModifierKey::option: return "Alt";
        case WandModifierKey::control: return "Ctrl";
        case WandModifierKey::command: return "Super";
        case WandModifierKey::shift: return "Shift";
    }
    // The enum has a fixed underlying type and can hold a value without a name; such a value ends
    // up here.
    return "Alt";
}

}  // namespace nappaw
