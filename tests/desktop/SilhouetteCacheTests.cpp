/*
 * Checks what the silhouette cache builds, keeps and refuses to keep. The fake rasterizer's call
 * counters show whether an answer came from the cache or was built again, and changing its
 * pictures or its failure switch between calls shows whether a failed result was remembered.
 * Poses, props, furniture, the body and clip masks are covered, and finally several threads share
 * one cache.
 */
#include <gtest/gtest.h>

#include <thread>

#include "FakeRasterizer.hpp"
#include "clips/Diz77ClipCatalog.hpp"
#include "desktop/PlaygroundSilhouetteCache.hpp"

namespace nappaw {
namespace {

using test::FakeRasterizer;

struct SilhouetteCacheTest : ::testing::Test {
    // Must be declared before the cache, which is constructed from it.
    FakeRasterizer raster;
    PlaygroundSilhouetteCache cache{raster};
};

TEST_F(SilhouetteCacheTest, PoseEntryIsBuiltOnceThenServedFromTheCache) {
    raster.addOpaque("Pose", {200, 100});
    auto first = cache.imageEntry("Pose");
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->aspectRatio, 2.0);
    // The pose grid is 64 × 64 even for a 2:1 picture; the shape is carried by aspectRatio
    // instead.
    EXPECT_EQ(first->silhouette.gridWidth, 64);
    EXPECT_EQ(first->silhouette.gridHeight, 64);
    EXPECT_EQ(cache.imageEntry("Pose"), first);
    EXPECT_EQ(raster.imageCalls, 1);
}

TEST_F(SilhouetteCacheTest, TransparentPoseIsTriedAgainButTransparentPropIsNot) {
    // Alpha 17 is the highest value that still leaves a cell empty, so the picture exists but
    // yields no filled cell.
    raster.add("Clear", {10, 10}, [](double, double) { return std::uint8_t{17}; });
    EXPECT_FALSE(cache.imageEntry("Clear"));
    EXPECT_FALSE(cache.imageEntry("Clear"));
    EXPECT_EQ(raster.imageCalls, 2);

    // Restarts the count so that the prop half of the test is measured alone.
    raster.imageCalls = 0;
    EXPECT_FALSE(cache.propSilhouette("Clear"));
    EXPECT_FALSE(cache.propSilhouette("Clear"));
    EXPECT_EQ(raster.imageCalls, 1);
    // Failed for good, even once the picture exists.
    raster.addOpaque("Clear", {10, 10});
    EXPECT_FALSE(cache.propSilhouette("Clear"));
}

TEST_F(SilhouetteCacheTest, PoseCellsAreDilatedByOneRing) {
    // One opaque cell in the middle of the 64 × 64 grid.
    raster.add("Dot", {64, 64}, [](double u, double v) {
        // Only column and row 32 have their centre in this range: 32.5 / 64 = 0.508, while the
        // neighbours lie at 0.492 and 0.523. One added ring makes it 3 × 3 = 9 cells.
        return std::uint8_t{(u > 0.5 && u < 0.51 && v > 0.5 && v < 0.51) ? std::uint8_t{255} : std::uint8_t{0}};
    });
    const auto entry = cache.imageEntry("Dot");
    ASSERT_TRUE(entry);
    EXPECT_EQ(std::count(entry->silhouette.cells.begin(), entry->silhouette.cells.end(), 1), 9);
}

struct PropGridCase {
    Size size;
    int columns;
    int rows;
};

class PropGrid : public ::testing::TestWithParam<PropGridCase> {};

TEST_P(PropGrid, LongerSideHas96Cells) {
    FakeRasterizer raster;
    PlaygroundSilhouetteCache cache(raster);
    raster.addOpaque("Prop", GetParam().size);
    const auto silhouette = cache.propSilhouette("Prop");
    ASSERT_TRUE(silhouette);
    EXPECT_EQ(silhouette->gridWidth, GetParam().columns);
    EXPECT_EQ(silhouette->gridHeight, GetParam().rows);
}

// The shorter side keeps the picture's proportions, 96 * 50 / 200 = 24, but has a floor of 16: for
// 10 × 1000 the proportion would give less than one cell.
INSTANTIATE_TEST_SUITE_P(Sizes, PropGrid,
                         ::testing::Values(PropGridCase{{200, 50}, 96, 24}, PropGridCase{{50, 200}, 24, 96},
                                           PropGridCase{{10, 1000}, 16, 96}, PropGridCase{{100, 100}, 96, 96}));

TEST_F(SilhouetteCacheTest, MissingCutoutGivesTheDrawnCatTree) {
    const BinaryHitSilhouette tree = cache.furnitureSilhouette(MacFurnitureKind::catTree);
    EXPECT_EQ(tree.gridWidth, 92);
    EXPECT_EQ(tree.gridHeight, 170);
    // The left post's middle is solid, the gap between the posts under the top shelf empty.
    EXPECT_TRUE(tree.cell(33, 100));
    EXPECT_FALSE(tree.cell(50, 60));
    cache.furnitureSilhouette(MacFurnitureKind::catTree);
    // The second request must come from the cache, so the shapes were rasterized only once.
    EXPECT_EQ(raster.shapeCalls, 1);
}

TEST_F(SilhouetteCacheTest, CutoutPictureIsUsedWhenPresent) {
    raster.addOpaque("MacCatTreeCutout", {184, 340});
    const BinaryHitSilhouette tree = cache.furnitureSilhouette(MacFurnitureKind::catTree);
    // The grid size tells the sources apart: 72 × 136 from the picture, 92 × 170 when drawn. The
    // shape count of zero confirms that nothing was drawn.
    EXPECT_EQ(tree.gridWidth, 72);
    EXPECT_EQ(tree.gridHeight, 136);
    EXPECT_EQ(raster.shapeCalls, 0);
    // Other furniture is always drawn.
    EXPECT_EQ(cache.furnitureSilhouette(MacFurnitureKind::cushion).gridWidth, 86);
}

TEST_F(SilhouetteCacheTest, DrawnSilhouetteWhoseBitmapFailedIsNotKept) {
    raster.failShapes = true;
    // A failed bitmap still returns a silhouette, one without a filled cell, so callers need no
    // separate error path.
    const BinaryHitSilhouette failed = cache.furnitureSilhouette(MacFurnitureKind::dogBed);
    EXPECT_FALSE(failed.hasFilledCell());
    EXPECT_FALSE(cache.bodySilhouette().hasFilledCell());
    // Once bitmaps can be made again the real shapes appear: the empty ones were not cached.
    raster.failShapes = false;
    EXPECT_TRUE(cache.furnitureSilhouette(MacFurnitureKind::dogBed).hasFilledCell());
    EXPECT_TRUE(cache.bodySilhouette().hasFilledCell());
}

// Builds a catalog with an empty roster and the same tiny masks for every clip id, enough to ask
// for silhouettes without real clip data.
Diz77ClipCatalog catalogWithMasks(const std::string& skin, const std::vector<std::string>& clips) {
    Diz77ClipManifest manifest;
    manifest.maskGrid = 4;
    // A 4 × 4 grid has 16 cells at one bit each, hence 2 bytes per mask; mask 1 starts at byte 2.
    for (const auto& id : clips) {
        // Two masks of 4 × 4 cells, 2 bytes each: the first with its top row set, the second empty.
        manifest.masksByID[id] = {0x0f, 0x00, 0x00, 0x00};
        Diz77ClipInfo info;
        info.id = id;
        info.maskCount = 2;
        manifest.clipsByID[id] = info;
    }
    return Diz77ClipCatalog(skin, Diz77ClipRoster::emptyRoster(), manifest, std::nullopt);
}

TEST_F(SilhouetteCacheTest, ClipMasksOfOneClipAtATime) {
    const auto catalog = catalogWithMasks("builtin.77art", {"a", "b"});
    // Asks the manifest directly first, so a wrong fixture is reported as such and not as a cache
    // failure.
    const auto mask = catalog.manifest.hitMask("a", 0);
    ASSERT_TRUE(mask) << "the fixture's mask layout";
    const auto a0 = cache.clipSilhouette("a", 0, catalog);
    ASSERT_TRUE(a0);
    EXPECT_EQ(a0->gridWidth, 4);
    EXPECT_FALSE(cache.clipSilhouette("a", 1, catalog)) << "an empty mask gives none";
    EXPECT_TRUE(cache.clipSilhouette("b", 0, catalog));
    // The comparison is by value: a silhouette built anew must equal the first one.
    EXPECT_EQ(cache.clipSilhouette("a", 0, catalog), a0) << "rebuilt after b took the cache";
}

TEST_F(SilhouetteCacheTest, ConcurrentCallersGetEqualSilhouettes) {
    // All pictures are registered before the threads start, so every thread sees the same set.
    for (int i = 0; i < 8; ++i) raster.addOpaque("P" + std::to_string(i), {40.0 + i, 30});
    std::vector<std::thread> threads;
    // Sized up front, with each thread appending only to its own entry, so the results need no
    // lock.
    std::vector<std::vector<BinaryHitSilhouette>> results(4);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (int i = 0; i < 8; ++i) {
                    if (auto e = cache.imageEntry("P" + std::to_string(i))) results[t].push_back(e->silhouette);
                    results[t].push_back(cache.furnitureSilhouette(MacFurnitureKind::cushion));
                }
        });
    }
    // Joining comes before the comparison because the vectors may be read only once their writers
    // have finished.
    for (auto& th : threads) th.join();
    for (const auto& r : results) {
        ASSERT_EQ(r.size(), results[0].size());
        EXPECT_EQ(r, results[0]);
    }
}

}  // namespace
}  // namespace nappaw
