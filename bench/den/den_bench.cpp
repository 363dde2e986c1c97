// The den window over the real sections and shelves, painted offscreen: the first paint of a
// new den at 980x720, and a switch of category between the companions (the built-in pets and
// 30 installed packs) and the cat trees, each switch repainted. The world, the stores and the
// skins are the den tests' headless ones.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <memory>
#include <string>

#include "den/MacDenRouter.hpp"
#include "den/sections/view/MacDenSectionsKit.hpp"
#include "den/view/MacDenKitSections.hpp"
#include "den/view/MacDenWindowView.hpp"
#include "den/settings/care/DenCareFixture.hpp"
#include "den/settings/devices/DevicesFakes.hpp"
#include "den/sections/DenSectionsFixture.hpp"
#include "fish/MacFishStore.hpp"
#include "fish/view/MacFishProfileView.hpp"
#include "fish/view/MacFishStoreProfileSource.hpp"
#include "platform/fake/FakeClipboard.hpp"

namespace nappaw {
namespace {

// Two benchmarks share one process-wide QApplication and a rig that reuses a test fixture outside
// any test runner. The rig's constructor builds the fixture's stores, then the sections kit, then
// the regions that makeView() hands to a window view. No event loop runs here, so queued work
// moves only when settle() runs the manual loop and when DeferredDelete events are sent by hand.
// Both benchmarks call denBenchApp() first, because Qt allows no widget before the application
// object exists.
QApplication& denBenchApp() {
    // QApplication keeps a reference to argc and uses argv for its whole life, so these are static
    // like the app itself.
    static int argc = 1;
    static char name[] = "den_bench";
    static char* argv[] = {name, nullptr};
    // Has to come before the constructor, which picks the platform plugin. A value already set in
    // the environment wins, so the benchmark can also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// The den tests' world and stores, with the den's sections over them.
class DenBenchRig final : public test::DenSectionsTest {
public:
    explicit DenBenchRig(int installedPacks) {
        build();
        for (int i = 0; i < installedPacks; ++i) installPack("bench" + std::to_string(i));
        // Whatever the installs queued on the loop runs here, so it cannot land in the first timed
        // settle().
        loop.runPending();
        kit = std::make_unique<MacDenSectionsKit>(MacDenSectionsKitServices{
            .loop = loop,
            .world = w(),
            .appGroupDefaults = appGroup(),
            .skins = skinCatalog.get(),
            .notifications = &notifications,
            .customSkins = [this] { return customSkins; },
            .locationLabel = [] { return std::string("电脑"); },
            .fishWallet = [this] { return wallet; },
            .fishCatalog = [this] { return fishCatalog; },
            .fishEvents = [this] { return fishEvents; },
            .hasUpdateBadge = [] { return false; },
            .changeSources = {&fishWillChange},
            .environment = environment(),
            .stripPictures = {},
            .shelfPictures = {.skins = skinCatalog.get(), .notifications = &notifications, .loop = &loop, .picture = {}},
            .festivalOverlay = nullptr,
            .playBallFlick = {},
            .makeTodayPage = {},
        });
        // Takes a reference to *kit, so the kit has to exist first and outlive the regions.
        regions = std::make_unique<MacDenKitSections>(MacDenKitSections::Services{
            .kit = *kit,
            .profile =
                [this] {
                    return MacFishProfileServices{
                        .fish = fishProfile, .operations = {}, .skins = nullptr, .notifications = nullptr, .picture = {}};
                },
            .environment = environment(),
            .settings = MacDenSettingsServices{.loop = settingsRig.loop,
                                               .suites = settingsRig.suites,
                                               .widgets = settingsRig.widgets,
                                               .notifications = settingsRig.manager,
                                               .petName = [] { return std::string("团子"); },
                                               .pushReminderSettings = {},
                                               .devicesPresence = devicesPresence,
                                               .clipboard = clipboard,
                                               .updater = nullptr,
                                               .playHaptic = {},
                                               .recordDevicePaired = {},
                                               .makeDeskSection = {},
                                               .makeMoreSection = {}}});
    }
    // Regions go before the kit they refer to. The flush then deletes objects released through
    // deleteLater() while the stores and the router, destroyed only after this body, are still
    // alive.
    ~DenBenchRig() override {
        regions.reset();
        kit.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // GoogleTest leaves this pure virtual; the empty body lets the fixture be created as a plain
    // object.
    void TestBody() override {}
    void settle() { loop.runPending(); }
    std::size_t installedPacks() const { return customSkins.size(); }

    // The view works on the rig's router and regions, so it must be gone before the rig is.
    std::unique_ptr<MacDenWindowView> makeView() {
        auto view = std::make_unique<MacDenWindowView>(
            MacDenWindowView::Services{.router = router, .sections = *regions, .onAppear = {}, .onClose = {}},
            MacDenViewState::Inputs{.suites = suites});
        view->resize(980, 720);
        return view;
    }

    // Declared before fishProfile, which is constructed from it.
    MacFishStore fish{MacFishStore::Services{.runLoop = loop, .suites = suites}};
    MacFishStoreProfileSource fishProfile{fish};
    // The settings page's surroundings (its tabs are not what is measured).
    test::CareRig settingsRig;
    FakeDevicesPresence devicesPresence;
    FakeClipboard clipboard;
    MacDenRouter router;
    std::unique_ptr<MacDenSectionsKit> kit;
    std::unique_ptr<MacDenKitSections> regions;
};

// The rig is built once, outside the timing, with no packs. Each pass times construction, show,
// queued work and render of a new view; the category set on the shared router beforehand decides
// which page it opens on.
void BM_DenFirstPaint(benchmark::State& state) {
    denBenchApp();
    DenBenchRig rig(0);
    rig.router.category.set(MacDenCategory::trees);
    QImage image(980, 720, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto view = rig.makeView();
        view->show();
        rig.settle();
        view->render(&image);
        benchmark::DoNotOptimize(image.constBits());
        // Teardown stays out of the figure. Without the flush, deferred deletions would pile up
        // from pass to pass.
        state.PauseTiming();
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DenFirstPaint)->Unit(benchmark::kMillisecond);

void BM_DenSwitchCategory(benchmark::State& state) {
    denBenchApp();
    DenBenchRig rig(30);
    rig.router.category.set(MacDenCategory::trees);
    auto view = rig.makeView();
    view->show();
    rig.settle();
    QImage image(980, 720, QImage::Format_ARGB32_Premultiplied);
    // The den starts on the trees, so passes go pets, trees, pets and so on: each one is a real
    // change, and the reported time averages both directions.
    bool toPets = true;
    for (auto _ : state) {
        rig.router.category.set(toPets ? MacDenCategory::pets : MacDenCategory::trees);
        toPets = !toPets;
        rig.settle();
        view->render(&image);
        benchmark::DoNotOptimize(image.constBits());
        // The old page goes on a later turn, outside the switch.
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    // Read from the fixture's list rather than the 30 asked for, so the counter shows what was
    // really there.
    state.counters["packs"] = static_cast<double>(rig.installedPacks());
}
BENCHMARK(BM_DenSwitchCategory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nappaw
