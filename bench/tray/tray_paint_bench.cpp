// The open tray popover painted offscreen, as one repaint of the whole view: the peek window,
// the tiles, the status line and the bottom bar, after the peek-in has settled.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>
#include <string>

#include "base/Defaults.hpp"
#include "menubar/view/MacTrayPopoverView.hpp"
#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "menubar/popover/FakeTrayPopoverActions.hpp"

namespace nappaw {
namespace {

QApplication& trayPaintApp() {
    static int argc = 1;
    static char name[] = "tray_paint_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

void BM_PaintOpenPopover(benchmark::State& state) {
    trayPaintApp();
    ManualRunLoop loop;
    FakeTrayPopoverActions actions;
    FakeReduceMotionSetting reduce;
    MemoryDefaults standard;
    MacTrayPopover popover(MacTrayPopoverServices{loop, actions, reduce, standard,
                                                  [] { return std::string("builtin.77art"); }, std::string("zh_CN")},
                           nullptr, [] {});
    TrayPopoverSnapshot snapshot;
    snapshot.petName = "咪咪";
    snapshot.todayTally.waterML = 500;
    snapshot.sedentaryMinutes = 10;
    snapshot.sedentaryThresholdMinutes = 45;
    snapshot.nextReminderText = "35 分钟后";
    popover.setSnapshot(snapshot);
    MacTrayPopoverView view(popover, nullptr);
    view.show();
    loop.runPending();
    loop.advance(5);  // past the peek-in and the first blink
    QImage image(view.size() * view.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["width"] = view.width();
    state.counters["height"] = view.height();
}
BENCHMARK(BM_PaintOpenPopover)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nappaw
