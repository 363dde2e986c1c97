// What the clip stage's per-frame placement costs the motion loop: one call of
// updateLayerTransform per display frame (up to 120 a second), over a library of 400
// clips, for a clip without per-frame data, one whose values stay put, and one whose
// placement changes every frame (the layer is laid out again each call).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "clips/Diz77ClipCatalog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "platform/Layer.hpp"
#include "platform/fake/FakeMovieService.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "stage/Diz77ClipStage.hpp"

namespace {

using namespace nappaw;

enum class ClipKind { plain, perFrameSteady, perFrameChanging };

struct Playing {
    ManualRunLoop loop;
    FakeMovieService movies{loop};
    MacMotionParamsStore params;
    std::shared_ptr<Layer> host = Layer::make();
    std::shared_ptr<Diz77ClipStage> stage;

    explicit Playing(ClipKind kind) {
        Diz77ClipManifest manifest;
        for (int i = 0; i < 400; ++i) {
            Diz77ClipInfo c;
            c.id = "clip." + std::to_string(i);
            c.url = "/clips/" + c.id + ".mov";
            c.frames = 60;
            c.fps = 30;
            c.size = {400, 420};
            c.anchorX = 200;
            c.footY = 380;
            manifest.clipsByID[c.id] = c;
        }
        Diz77ClipInfo& shown = manifest.clipsByID["clip.0"];
        if (kind != ClipKind::plain) {
            shown.frameScale.assign(60, 1.1);
            shown.landingFloorClamp = Diz77ClipInfo::FloorClampTrack{0, 1, std::vector<double>(60, 4.0)};
            shown.mirrorSwapFrame = 0;
        }
        movies.addMovie(shown.url, 60, 30);
        auto catalog = std::make_shared<Diz77ClipCatalog>("bench", Diz77ClipRoster{}, manifest, std::nullopt);
        stage = Diz77ClipStage::make({loop, movies, params, nullptr}, catalog);
        stage->attachHostLayer(host, Rect(0, 0, 1440, 900), 104);
        Diz77ClipPlan plan;
        plan.steps.push_back(Diz77ClipStep{"clip.0", 0, std::nullopt, false, 0.0f, false});
        stage->startPlan(plan);
        loop.runPending();
        stage->outerFacingLeft = true;
        stage->displayTargetLeadSeconds = 0.008;
        stage->updateLayerTransform();
    }
};

void runPlacement(benchmark::State& state, ClipKind kind) {
    Playing playing(kind);
    if (!playing.stage->livePlayhead()) {
        state.SkipWithError("nothing on screen");
        return;
    }
    bool facingLeft = true;
    for (auto _ : state) {
        if (kind == ClipKind::perFrameChanging) {
            // The mirror swap flips with the facing, so every call lays the layer out again.
            facingLeft = !facingLeft;
            playing.stage->outerFacingLeft = facingLeft;
        }
        playing.stage->updateLayerTransform();
        benchmark::ClobberMemory();
    }
}

void BM_PlacementPlainClip(benchmark::State& state) { runPlacement(state, ClipKind::plain); }
void BM_PlacementPerFrameDataSteady(benchmark::State& state) { runPlacement(state, ClipKind::perFrameSteady); }
void BM_PlacementPerFrameDataChanging(benchmark::State& state) { runPlacement(state, ClipKind::perFrameChanging); }

BENCHMARK(BM_PlacementPlainClip);
BENCHMARK(BM_PlacementPerFrameDataSteady);
BENCHMARK(BM_PlacementPerFrameDataChanging);

}  // namespace
