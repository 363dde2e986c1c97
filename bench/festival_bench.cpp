// What one frame of the festival decor costs the playground (30 a second while it shows):
// the overlay's tick (the snow step, and the window scan every 1.2 s) and both layers
// painted into what the frame repaints of a 1920×1080 canvas (where the snow was and is), as
// the root view repaints it. Christmas at its fullest (the live festival: back snow, tree
// and open gift, ledge and stocking on the front window), calm, and in a preview's flurry
// with the front flakes; and the whole canvas painted, as on any other change of the decor.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Calendar.hpp"
#include "festivals/MacFestivalOverlayState.hpp"
#include "festivals/view/FestivalSprites.hpp"
#include "festivals/view/MacFestivalDecor.hpp"
#include "platform/fake/FakeWindowList.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace {

using namespace nappaw;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kFrameSeconds = 1.0 / 30;

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "festival_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return *instance;
}

// Pictures of the sizes the bundle's art comes in, so their scaling costs what it will.
QImage picture(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

struct FestivalFrame {
    ManualRunLoop loop{1000.0, Calendar::fixed("UTC0").epochMillisOf({2026, 12, 20, 12, 0, 0, 1})};
    FakeWindowList windows;
    std::unique_ptr<MacFestivalOverlayState> overlay;
    std::map<std::string, QImage, std::less<>> art{
        {"MacPropXmasTree", picture(384, 528, QColor(20, 120, 40))},
        {"MacPropXmasGiftOpen", picture(312, 312, QColor(230, 120, 10))},
        {"MacPropXmasGiftClosed", picture(312, 312, QColor(200, 30, 30))},
        {"MacPropXmasSnowLedge", picture(1024, 104, QColor(240, 248, 255))},
        {"MacPropXmasStocking", picture(160, 376, QColor(120, 20, 160))},
    };
    FestivalPictureLookup pictures = [this](std::string_view name) -> const QImage* {
        const auto it = art.find(name);
        return it == art.end() ? nullptr : &it->second;
    };
    QImage canvas{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
    FestivalSpriteCache sprites;
    std::vector<QRect> moving;  // what the last frame's snow covered

    FestivalFrame() {
        app();
        DesktopWindow front;
        front.id = 7;
        front.ownerPID = 500;
        front.bounds = Rect(600, 240, 900, 600);
        windows.stack = {front};
        MacFestivalOverlayServices services;
        services.loop = &loop;
        services.calendar = Calendar::fixed("UTC0");
        services.windows = &windows;
        services.ownPID = 1;
        overlay = std::make_unique<MacFestivalOverlayState>(services);
        // Settled snow, as after a few seconds on screen.
        for (int i = 0; i < 300; ++i) step();
    }

    void step() {
        loop.advance(kFrameSeconds);
        overlay->tick(loop.epochMillis(), kWidth, kHeight);
    }

    void paintIn(QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        paintFestivalBackground(painter, *overlay, QSizeF(kWidth, kHeight), false, pictures, sprites);
        paintFestivalForeground(painter, *overlay, false, sprites);
    }

    // A frame: where the snow was and is now, cleared and painted again.
    void paintMoved() {
        std::vector<QRect> now = festivalMovingRects(*overlay, false);
        const QRegion region = festivalRepaintRegion(moving, now);
        moving = std::move(now);
        QPainter painter(&canvas);
        painter.setClipRegion(region);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(canvas.rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        paintIn(painter);
    }

    void paintAll() {
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        paintIn(painter);
    }
};

void BM_FestivalFrameCalm(benchmark::State& state) {
    FestivalFrame frame;
    for (auto _ : state) {
        frame.step();
        frame.paintMoved();
        benchmark::DoNotOptimize(frame.canvas.constBits());
    }
}
BENCHMARK(BM_FestivalFrameCalm)->Unit(benchmark::kMillisecond);

void BM_FestivalFrameInAFlurry(benchmark::State& state) {
    FestivalFrame frame;
    int frames = 0;
    for (auto _ : state) {
        // A card's preview starts a flurry; started again before it dies down.
        if (frames++ % 120 == 0) {
            state.PauseTiming();
            frame.overlay->togglePreview("event.xmas2026");
            if (!frame.overlay->isPreviewing("event.xmas2026")) frame.overlay->togglePreview("event.xmas2026");
            state.ResumeTiming();
        }
        frame.step();
        frame.paintMoved();
        benchmark::DoNotOptimize(frame.canvas.constBits());
    }
}
BENCHMARK(BM_FestivalFrameInAFlurry)->Unit(benchmark::kMillisecond);

void BM_FestivalWholeCanvas(benchmark::State& state) {
    FestivalFrame frame;
    for (auto _ : state) {
        frame.step();
        frame.paintAll();
        benchmark::DoNotOptimize(frame.canvas.constBits());
    }
}
BENCHMARK(BM_FestivalWholeCanvas)->Unit(benchmark::kMillisecond);

}  // namespace
