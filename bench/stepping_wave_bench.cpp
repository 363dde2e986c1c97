// One frame of the text-line wave as the effect layer draws it: a 600 × 40 point line
// (a 2× picture, 1200 × 80 pixels) over its cover colour, cut into 18 strips that sink
// around the foot. Budget: under 1 ms.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <vector>

#include "desktopplay/MacDirectVisualEffectsState.hpp"
#include "desktopplay/view/MacDirectPlayOverlayLayer.hpp"

namespace {

nappaw::LayerImage waveBenchPicture(int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Dark "glyph" columns on a light page, so the draw is not one flat colour.
            const bool ink = (x / 7 + y / 9) % 3 == 0;
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = ink ? 40 : 245;
            p[1] = ink ? 40 : 245;
            p[2] = ink ? 40 : 245;
            p[3] = 255;
        }
    }
    return nappaw::LayerImage::fromPixels(width, height, static_cast<std::size_t>(width) * 4, std::move(pixels));
}

void BM_TextLineWaveFrame(benchmark::State& state) {
    QImage canvas(720, 160, QImage::Format_ARGB32_Premultiplied);
    nappaw::MacDirectTextLineWaveEffect wave{.image = waveBenchPicture(1200, 80),
                                             .playgroundRect = nappaw::Rect(60, 50, 600, 40),
                                             .footX = 300,
                                             .phase = 0.04,
                                             .maxSink = 8,
                                             .coverColor = nappaw::MacDirectRgbaColor{245, 245, 245, 255}};
    int frame = 0;
    for (auto _ : state) {
        // Every frame a new phase, as the effects tick advances it.
        wave.phase = 0.04 + 0.016 * (frame++ % 60);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        nappaw::MacDirectPlayOverlayLayer::paintTextLineWave(painter, wave);
        painter.end();
        benchmark::DoNotOptimize(canvas.constBits());
    }
}
BENCHMARK(BM_TextLineWaveFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
