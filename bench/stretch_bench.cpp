// What the stretch window costs per display frame and per frame file:
//  - one animation tick of an active set with every frame of its clip already decoded
//    (demonstrating, and following a live head), as the run loop's timer runs it;
//  - one decode of a follow-clip frame file on a worker.
// Frames come from the built bundle when LUMARO_BENCH_RESOURCES names it (a folder with
// FollowFrames/), else from stand-in frames of the same size drawn here.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "base/Defaults.hpp"
#include "platform/ResourceFolder.hpp"
#include "platform/fake/FakeAttitudeSource.hpp"
#include "platform/fake/FakeScreenReaderSetting.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "stretch/FollowClipMeta.hpp"
#include "stretch/MacHeadMotion.hpp"
#include "stretch/MacStretchSession.hpp"
#include "stretch/view/QtFollowFrameDecoder.hpp"

namespace {

using namespace nappaw;

// A sitting cat's width in the bundle's frames.
constexpr int kFrameWidth = 300;
constexpr int kFrameHeight = 300;

void drawStandIn(const std::filesystem::path& file, int index) {
    QImage image(kFrameWidth, kFrameHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 50, 40), 3));
    painter.setBrush(QColor(230, 160, 90));
    painter.drawEllipse(QRectF(60, 130, 180, 150));  // body
    painter.save();
    painter.translate(150, 110);
    painter.rotate(index - 45.0);
    painter.drawEllipse(QRectF(-60, -50, 120, 100));  // head
    painter.drawPolygon(QPolygonF({QPointF(-55, -20), QPointF(-40, -75), QPointF(-10, -45)}));
    painter.drawPolygon(QPolygonF({QPointF(55, -20), QPointF(40, -75), QPointF(10, -45)}));
    painter.restore();
    painter.end();
    image.save(QString::fromStdString(file.string()), "PNG");
}

struct Bundle {
    std::filesystem::path root;
    bool ownsRoot = false;

    Bundle() {
        if (const char* given = std::getenv("LUMARO_BENCH_RESOURCES");
            given && std::filesystem::exists(std::filesystem::path(given) / std::string(kFollowFrameFolder))) {
            root = given;
            return;
        }
        root = std::filesystem::temp_directory_path() / ("lumaro-stretch-bench-" + std::to_string(::getpid()));
        ownsRoot = true;
        const auto folder = root / std::string(kFollowFrameFolder);
        std::filesystem::create_directories(folder);
        for (const char* prefix : {"f77phone_pitch", "f77buds_pitch"})
            for (int i = 0; i < FollowClipMeta::kAxisFrameCount; ++i)
                drawStandIn(folder / (FollowClipMeta::frameResourceName(prefix, i) + ".png"), i);
    }
    ~Bundle() {
        if (ownsRoot) std::filesystem::remove_all(root);
    }
};

Bundle& bundle() {
    static Bundle shared;
    return shared;
}

struct ActiveSet {
    ManualRunLoop loop;
    FakeAttitudeSource attitude;
    MemoryDefaults standard;
    DirectoryResourceFolder resources{bundle().root};
    QtFollowFrameDecoder decoder{loop};
    FakeScreenReaderSetting screenReader;
    std::unique_ptr<MacStretchSession> session;

    explicit ActiveSet(bool followHead) {
        session = std::make_unique<MacStretchSession>(loop, std::make_unique<MacHeadMotion>(loop, attitude, standard),
                                                      resources, decoder, screenReader, MacStretchSession::Recorders{});
        session->setOpen(true);
        session->begin();
        session->head().start();
        session->startHeadPoll();
        if (followHead) attitude.deliver({0, 0, 0, 1});
        session->start();
        if (followHead) sample(0);
        // Warm the cache: wait until every frame of the clip has been decoded.
        for (int i = 0; i < 4000 && session->frames().pendingCount() > 0; ++i) {
            loop.waitForPost(0.01);
            loop.runPending();
        }
    }
    void sample(int step) {
        const double deg = 15.0 * std::sin(step * 0.05);
        attitude.deliver(FakeAttitudeSource::aboutAxis(0, 1, 0, deg));
    }
};

void BM_TickWarmCacheDemonstrating(benchmark::State& state) {
    ActiveSet set(false);
    if (set.session->frames().cache().size() < static_cast<std::size_t>(FollowClipMeta::kAxisFrameCount))
        state.SkipWithError("frames did not all decode");
    for (auto _ : state) set.loop.advance(MacStretchSession::kTickSeconds);
    state.counters["cached"] = static_cast<double>(set.session->frames().cache().size());
}
BENCHMARK(BM_TickWarmCacheDemonstrating);

void BM_TickWarmCacheFollowingHead(benchmark::State& state) {
    ActiveSet set(true);
    if (*set.session->follow() != MacStretchSession::Follow::buds) state.SkipWithError("not following the head");
    int step = 0;
    // Each iteration also takes one headphone sample (a moving head), so this is an upper
    // bound of the tick alone.
    for (auto _ : state) {
        set.sample(++step);
        set.loop.advance(MacStretchSession::kTickSeconds);
    }
}
BENCHMARK(BM_TickWarmCacheFollowingHead);

void BM_DecodeOneFollowFrame(benchmark::State& state) {
    ManualRunLoop loop;
    QtFollowFrameDecoder decoder(loop, 1);
    const auto file = bundle().root / std::string(kFollowFrameFolder) /
                      (FollowClipMeta::frameResourceName("f77phone_pitch", 45) + ".png");
    for (auto _ : state) {
        LayerImage image = decoder.decode(file);
        if (image.empty()) state.SkipWithError("frame did not decode");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_DecodeOneFollowFrame)->Unit(benchmark::kMillisecond);

}  // namespace
