// The drawn clips against the app's frame cache: the clips a walk across the floor plays
// (the leap down, the turn, the steps, the trot and the stand, the leap home) and what a
// resting cat plays between walks (its sitting loops, the look around, the yawn, the loaf
// and the curl, the hops about its tree), at the size a desktop of one pixel a point shows
// them, fit the cache's default bound together, packed. A walk then costs no decoding after
// the first, and a resting cat's clips, once each has played, come from memory however
// long it rests and however often it walks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "clips/Diz77ClipCatalog.hpp"
#include "linux/FfmpegMovieService.hpp"
#include "platform/ResourceFolder.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "platform/movie/RunUntil.hpp"
#include "stage/CachedMovieService.hpp"
#include "support/BuildTree.hpp"

namespace nappaw {
namespace {

constexpr double kDesktopPetSize = 104;

TEST(ClipCacheArt, aWalkAcrossTheFloorAndWhatARestingCatPlaysFitTheDefaultBoundPacked) {
    DirectoryResourceFolder folder(testsupport::inBuildTree(LUMARO_ART_BUNDLE_IN_TREE));
    Diz77ClipCatalogCache catalogs(&folder);
    const auto catalog = catalogs.shared77();
    ASSERT_NE(catalog, nullptr);

    ManualRunLoop loop;
    FfmpegMovieService decoder{loop};
    CachedMovieService movies{loop, decoder};
    std::size_t frames = 0;
    for (const char* id : {// the walk
                           "tr.sitToStandR", "jump.down.m", "tr.turnR2L", "loco.walkR", "loco.trotR", "tr.sitToCrouch",
                           "jump.up.m", "tr.standLToSit", "idle.stand",
                           // the resting cat
                           "idle.sit.a", "idle.sit.b", "idle.sitTail", "act.lookaround", "act.yawn", "tb1",
                           "tr.sitToLoaf", "tr.loafToCurl", "idle.curl", "tr.curlToSit", "j3"}) {
        const Diz77ClipInfo* clip = catalog->clip(id);
        ASSERT_NE(clip, nullptr) << id;
        // As the stage sizes a clip's decode: its largest frame on screen, whole pixels, never
        // above the movie's own.
        double largestFactor = 1;
        for (double f : clip->frameScale)
            if (std::isfinite(f)) largestFactor = std::max(largestFactor, std::min(f, 1.4));
        const Rect shown = catalog->manifest.displayRect(*clip, kDesktopPetSize, largestFactor);
        const MoviePixelSize size{static_cast<int>(std::min(std::ceil(shown.width()), std::ceil(clip->size.width))),
                                  static_cast<int>(std::min(std::ceil(shown.height()), std::ceil(clip->size.height)))};
        std::optional<MovieService::SequenceResult> decoded;
        movies.decodeContiguous(clip->url, static_cast<int>(clip->frames), size,
                                [&](MovieService::SequenceResult result) { decoded = std::move(result); });
        ASSERT_TRUE(test::runUntil(loop, [&] { return decoded.has_value(); })) << id;
        ASSERT_TRUE(*decoded) << id;
        ASSERT_EQ(static_cast<std::int64_t>((*decoded)->size()), clip->frames) << id;
        frames += (*decoded)->size();
    }

    // Every frame is still held: none was pushed out or refused.
    const MovieFrameCache& cache = movies.frames();
    EXPECT_EQ(cache.frameCount(), frames) << cache.bytesHeld() << " bytes held of " << cache.capacityBytes();
    EXPECT_LE(cache.bytesHeld(), cache.capacityBytes());
}

}  // namespace
}  // namespace nappaw
