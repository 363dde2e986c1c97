// What one tick of the panel's hit check costs: the coordinator asks, every 1/30 s while it
// polls eagerly, whether the pointer hits something of the pet's, which rects take the
// pointer, which the pet's things cover, and how eagerly to poll. Measured with the tree,
// a mat and two accessories placed and the pointer over a transparent pixel of the tree
// (the costly case: every object is asked, down to the tree's silhouette and its ball).
// The budget is 50 µs per tick in a Release build.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchWorldKit.hpp"
#include "desktop/PlaygroundSilhouetteCache.hpp"
#include "platform/Layer.hpp"
#include "props/MacPropSelection.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/props/Props.hpp"
#include "world/hit/HitTesting.hpp"

namespace {

using namespace nappaw;

// Pictures drawn from a few shapes: a tree with a post and two perches, a basket, a box and
// a ball of yarn, each as large as its style.
class ShapePictures final : public SilhouetteRasterizer {
public:
    std::optional<Size> imageSize(std::string_view name) const override {
        if (name == "MacPropTree1") return Size{247, 320};
        if (name == "MacPropMat3") return Size{160, 115};
        if (name == "MacPropBox") return Size{120, 110};
        if (name == "MacPropYarn") return Size{62, 63};
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> rasterizeImage(std::string_view name, int columns,
                                                            int rows) const override {
        if (!imageSize(name)) return std::nullopt;
        std::vector<std::uint8_t> alpha;
        alpha.reserve(static_cast<std::size_t>(columns) * rows);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                const double u = (c + 0.5) / columns;
                const double v = (r + 0.5) / rows;
                alpha.push_back(opaque(name, u, v) ? 255 : 0);
            }
        }
        return alpha;
    }
    std::optional<std::vector<std::uint8_t>> rasterizeShapes(const std::vector<SilhouetteShape>&, Size, int columns,
                                                             int rows) const override {
        return std::vector<std::uint8_t>(static_cast<std::size_t>(columns) * rows, 255);
    }

private:
    static bool opaque(std::string_view name, double u, double v) {
        if (name == "MacPropTree1") {
            const bool post = u > 0.22 && u < 0.34;
            const bool top = v > 0.04 && v < 0.1 && u > 0.12 && u < 0.53;
            const bool mid = v > 0.43 && v < 0.48 && u > 0.46 && u < 0.92;
            const bool base = v > 0.9 && u > 0.05 && u < 0.95;
            return post || top || mid || base;
        }
        if (name == "MacPropMat3") return v > 0.3 && u > 0.04 && u < 0.96;
        if (name == "MacPropBox") return v > 0.08 && u > 0.03 && u < 0.97;
        const double du = u - 0.5;
        const double dv = v - 0.5;
        return du * du + dv * dv < 0.2;
    }
};

struct Furnished : bench::BenchWorldKit {
    MacIdleMonitor idleMonitor{loop, systemIdle};
    ShapePictures pictures;
    PlaygroundSilhouetteCache silhouettes{pictures};
    std::shared_ptr<Layer> host = Layer::make();
    std::shared_ptr<PlaygroundWorld> world;

    Furnished() {
        world = PlaygroundWorld::make(services(), {.presence = &presence, .idleMonitor = &idleMonitor});
        world->clipStage().attachHostLayer(host, Rect(0, 0, 400, 300), 104);
        world->macPropImage = [](std::string_view, const std::optional<std::string>&) { return true; };
        world->setCanvasSize(Size{1440, 860});
        world->hitTestingFamily().attachSilhouettes(silhouettes);
        MacPropSelection selection;
        selection.matID = "mat3";
        selection.matX = 0.3;
        selection.accessoryIDs = {"box", "yarn"};
        selection.accessoryX = {{"box", 0.45}, {"yarn", 0.6}};
        world->setProps(selection);
        world->setActivity(PlaygroundActivity::Kind::groundPaused);
        world->setPetPos({150, world->floorY()});
        loop.runPending();
    }
};

void BM_PanelHitCheckTick(benchmark::State& state) {
    Furnished f;
    PlaygroundWorld& w = *f.world;
    const Rect tree = w.catTreeRect();
    // Right of the post and between the perches: clear, and out of the ball's reach.
    const Point pointer{tree.minX() + 0.8 * tree.width(), tree.minY() + 0.7 * tree.height()};
    if (w.hitTestingFamily().hitTest(pointer) || w.propsFamily().propPlacements().size() != 3) {
        state.SkipWithError("the pointer must miss a furnished playground");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.hitTestingFamily().hitTest(pointer));
        benchmark::DoNotOptimize(w.hitTestingFamily().interactiveRects());
        benchmark::DoNotOptimize(w.hitTestingFamily().overlayRects());
        benchmark::DoNotOptimize(w.hitTestingFamily().needsEagerPointerPolling());
    }
}
BENCHMARK(BM_PanelHitCheckTick)->Unit(benchmark::kMicrosecond);

}  // namespace
