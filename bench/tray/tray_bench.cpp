// The tray's snapshot: MacMenuModel::makeSnapshot over a headless world with every built-in
// prop style, stored reminder settings, a day record with drinks and a running pause (every
// value the tray shows is worked out), and a burst of world changes coalesced into one
// rebuild on the next turn of the run loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "../BenchWorldKit.hpp"
#include "base/Calendar.hpp"
#include "fish/MacFishStore.hpp"
#include "menubar/MacMenuModel.hpp"
#include "props/MacPropCatalog.hpp"
#include "updater/MacDirectUpdater.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "wellness/ReminderSettings.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"
#include "wellness/WidgetSnapshot.hpp"
#include "wellness/WidgetTimelineCenter.hpp"
#include "app/wellness/TestPresenceStore.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw::bench {
namespace {

class TrayBenchRig : public BenchWorldKit {
public:
    TrayBenchRig() {
        defaults.setBool("mac.wand.tutorialCompleted.v1", true);
        defaults.set(MacPropSelection::kAccessoriesKey, nlohmann::json::array({"catgrass", "yarn"}));
        suites.appGroupDefaults().setInteger(MacMenuModel::kLilyStageKey, 4);
        ReminderSettings::change(suites, loop.epochMillis(), [](ReminderSettings& s) {
            s.activeHours = {540, 1260};
            s.drinkGoalML = 2400;
        });
        const std::int64_t now = loop.epochMillis();
        WidgetSnapshot::update(widgets, suites.appGroupDefaults(), now, false,
                               [&](WidgetDraft& d) { d.recordDrink(std::nullopt, 8, 3, 750, now); });
        (void)catalog.contents();  // built once, as the app's catalog is by its first reader

        idle = std::make_unique<MacIdleMonitor>(
            MacIdleMonitor::Services{.loop = loop, .idle = systemIdle, .suites = &suites, .calendar = calendar});
        world = PlaygroundWorld::make(services(&catalog), {.presence = &presence, .idleMonitor = idle.get()});
        world->attachWellnessSuites(suites);
        idle->pauseReminders(MacIdleMonitor::PauseSpan::oneHour);
        model = std::make_unique<MacMenuModel>(*world, MacMenuModelServices{.runLoop = loop,
                                                                           .notifications = notifications,
                                                                           .suites = suites,
                                                                           .fish = fish,
                                                                           .updater = updater,
                                                                           .presenceStore = *presenceStore.store,
                                                                           .calendar = calendar});
    }
    ~TrayBenchRig() {
        model.reset();
        world.reset();
    }

    Calendar calendar = Calendar::system();  // as the app has it
    AppGroupSuite suites{defaults, std::make_unique<MemoryDefaults>()};
    UnavailableWidgetTimelineCenter timelines;
    WidgetReloadCoordinator reloads{suites, loop, timelines};
    WidgetContext widgets{suites, calendar, reloads};
    MacPropCatalog catalog;  // every built-in tree, wand, mat and accessory style
    std::unique_ptr<MacIdleMonitor> idle;
    std::shared_ptr<PlaygroundWorld> world;
    MacFishStore fish{MacFishStore::Services{.runLoop = loop, .suites = suites}};
    MacDirectUpdater updater;
    // The presence store the tray reads for the place words and today's tallies.
    test::TestPresenceStore presenceStore{loop, widgets, notifications};
    std::unique_ptr<MacMenuModel> model;
};

void BM_MakeSnapshot(benchmark::State& state) {
    TrayBenchRig rig;
    for (auto _ : state) {
        MacMenuModel::Snapshot snapshot = rig.model->makeSnapshot();
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_MakeSnapshot);

// Ten changes of the world in one turn, then the turn that rebuilds once and publishes.
void BM_BurstThenRebuild(benchmark::State& state) {
    TrayBenchRig rig;
    bool on = false;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            on = !on;
            rig.world->setFlowWindowMotionEnabled(on);
        }
        rig.loop.runPending();
    }
    state.counters["rebuilds"] = static_cast<double>(rig.model->rebuildCount());
}
BENCHMARK(BM_BurstThenRebuild);

}  // namespace
}  // namespace nappaw::bench
