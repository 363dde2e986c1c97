#pragma once
// A headless world with the tray's model over it: manual run loop, memory defaults (the
// standard suite and an app-group suite of its own), a presence the tests move, a presence
// store, the empty fish wallet and the idle updater.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/Calendar.hpp"
#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "base/RandomSource.hpp"
#include "characters/SkinCatalog.hpp"
#include "characters/WidgetReloader.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/V5MotionCatalog.hpp"
#include "menubar/MacMenuModel.hpp"
#include "updater/MacDirectUpdater.hpp"
#include "fish/MacFishStore.hpp"
#include "platform/fake/FakeMovieService.hpp"
#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "platform/fake/FakeSystemIdle.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"
#include "wellness/WidgetSnapshot.hpp"
#include "wellness/WidgetTimelineCenter.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/PlaygroundWorld.hpp"
#include "app/wellness/TestPresenceStore.hpp"

namespace nappaw::test {

// The pet's presence as the tests set it.
class MenuTestPresence final : public PlaygroundPresence {
public:
    const Published<MacPetLocation>& location() const override { return location_; }
    std::string petName() const override { return name; }
    bool autoHideInFullscreen() const override { return true; }
    int snacksCount() const override { return 0; }
    bool skinSupportsWalking(std::string_view skinID) const override { return !notWalking.contains(std::string(skinID)); }
    bool isIncomingToThisDevice() const override { return false; }
    bool isLeavingThisDevice() const override { return false; }
    bool followYouEnabled() const override { return followYou; }

    // As the store does: announce, then change.
    void setLocation(MacPetLocation location) {
        willChange.set(willChange.value() + 1);
        location_.set(location);
    }
    void setName(std::string newName) {
        willChange.set(willChange.value() + 1);
        name = std::move(newName);
    }

    std::string name = "77";
    bool followYou = false;
    std::set<std::string> notWalking;

private:
    Published<MacPetLocation> location_{MacPetLocation::mac};
};

class MenuModelTest : public ::testing::Test {
protected:
    MenuModelTest();
    ~MenuModelTest() override;
    // Builds the world, then the model over it.
    void build();
    MacMenuModel& model() { return *menuModel; }
    const MacMenuModel::Snapshot& snap() const { return menuModel->snapshot().value(); }
    PlaygroundWorld& w() { return *world; }
    // Stores the reminder settings in both suites, as a user's change does.
    void storeSettings(const std::function<void(ReminderSettings&)>& edit);
    // Counts every published snapshot from now on.
    void countPublishes();
    // A skin catalog of the cat and the installed pack "custom.pelkofan" (which sits on a
    // cushion), before build().
    void useSkins();
    void openMenu() { notifications.post(std::string(MacMenuModel::kMenuDidBeginTracking)); }
    void closeMenu() { notifications.post(std::string(MacMenuModel::kMenuDidEndTracking)); }

    ManualRunLoop loop;
    Calendar calendar = Calendar::fixed("UTC0");
    FakeMovieService movies{loop};
    MacMotionParamsStore params;
    ScriptedRandom random;
    FakeReduceMotionSetting reduceMotion;
    FakeSystemIdle systemIdle;
    V5PendingReviewSwitch pendingReview;
    V5FallbackNoteSet fallbackNotes;
    MemoryDefaults defaults;
    AppGroupSuite suites{defaults, std::make_unique<MemoryDefaults>()};
    UnavailableWidgetTimelineCenter timelines;
    WidgetReloadCoordinator reloads{suites, loop, timelines};
    WidgetContext widgets{suites, calendar, reloads};
    NotificationCenter notifications;
    MenuTestPresence presence;
    std::unique_ptr<MacIdleMonitor> idleMonitor;
    NoWidgetReloader skinReloader;
    std::unique_ptr<SkinCatalog> skinCatalog;
    const SkinCatalog* skins = nullptr;  // none: the cat is the skin in use
    std::shared_ptr<PlaygroundWorld> world;

    MacFishStore fish{MacFishStore::Services{.runLoop = loop, .suites = suites}};
    MacDirectUpdater updater;
    // The presence store the tray reads beside the world's presence (place words, tallies).
    TestPresenceStore storeParts{loop, widgets, notifications};
    std::unique_ptr<MacMenuModel> menuModel;

    int publishes = 0;
    std::vector<MacMenuModel::Snapshot> published;
    Subscription publishWatch;
};

}  // namespace nappaw::test
