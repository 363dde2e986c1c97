#pragma once
// A headless world over the presence store, the idle monitor with the app-group suite, the
// reminder notifications over the in-memory notification service and the adapters between
// them, wired as the app wires them; virtual daytime in UTC.
#include <memory>

#include "world/WorldFixture.hpp"
#include "TestPresenceStore.hpp"
#include "app/WorldWellnessAdapters.hpp"
#include "platform/fake/FakeDesktopNotifications.hpp"
#include "platform/fake/FakeScreenProbes.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/MacNotificationManager.hpp"
#include "wellness/TodayState.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"
#include "wellness/WidgetTimelineCenter.hpp"

namespace nappaw::test {

// 2025-12-06 10:00:00 UTC.
inline constexpr std::int64_t kMorningMillis = 1'765'015'200'000;
inline constexpr std::int64_t kHourMillis = 3'600'000;

class WellwireTest : public WorldTest {
protected:
    WellwireTest() { loop.setEpochMillis(kMorningMillis); }

    void buildWired() {
        idleMonitor = std::make_unique<MacIdleMonitor>(MacIdleMonitor::Services{
            .loop = loop, .idle = systemIdle, .probes = &probes, .suites = &suites, .calendar = utc});
        customPresence = presenceStore.presence.get();
        build();
        w().attachWellnessSuites(suites);
        wiring = std::make_unique<WorldReminderWiring>(w(), manager, [this] { ++todayShown; }, utc);
        notifier = &wiring->notifier();
        actions = &wiring->actions();
        manager.start();
        loop.runPending();
    }
    void TearDown() override {
        if (wiring) wiring->detach();
        WorldTest::TearDown();
        if (idleMonitor) idleMonitor->stop();
    }

    TodayState today() const { return TodayState::load(suites.appGroupDefaults()); }
    int shownCount(std::string_view identifier) const {
        int n = 0;
        for (const auto& post : service.posts())
            if (post.identifier == identifier) ++n;
        return n;
    }

    Calendar utc = Calendar::fixed("UTC");
    AppGroupSuite suites{defaults, std::make_unique<MemoryDefaults>()};
    UnavailableWidgetTimelineCenter timelines;
    WidgetReloadCoordinator reloads{suites, loop, timelines};
    WidgetContext widgets{suites, utc, reloads};
    TestPresenceStore presenceStore{loop, widgets, notifications};
    FakeDesktopNotifications service;
    FakeScreenProbes probes;  // no screens: nothing is full screen
    MacNotificationManager manager{loop, service, &defaults, &suites.appGroupDefaults(), "Lumaro"};
    std::unique_ptr<WorldReminderWiring> wiring;
    WorldReminderNotifier* notifier = nullptr;
    WorldNotificationActions* actions = nullptr;
    int todayShown = 0;  // the main window opened on today
};

}  // namespace nappaw::test
