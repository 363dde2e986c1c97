// The clip manifests ("raz77_clips.json", "raz77v5_clips.json", "zaduvuz_clips.json"):
// the all-or-nothing decode, then the library built from the input as both the main and
// the v5 file, and the clamps and lookups it promises.
#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/JsonRead.hpp"
#include "clips/Diz77ClipManifest.hpp"
#include "clips/Diz77ClipManifestFile.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "motion/MacMotionParamsStore.hpp"

using namespace nappaw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = fuzz::text(data, size);

    // All or nothing: a decoded file holds every entry of its "clips" array.
    if (const auto file = Diz77ClipManifestFile::decode(text)) {
        const auto json = parseJsonBounded(text);
        FUZZ_CHECK(json && json->is_object());
        const auto clips = json->find("clips");
        FUZZ_CHECK(clips != json->end() && clips->is_array());
        FUZZ_CHECK(clips->size() == file->clips.size());
    }

    static const MacMotionParamsStore params;
    const Diz77ClipManifest manifest(text, text, nullptr, MovieCheck::skip, TypingClips::skip);
    FUZZ_CHECK(manifest.sitHeight >= 1);
    FUZZ_CHECK(manifest.sitDisplayRatio >= 0.2 && manifest.sitDisplayRatio <= 1.2);
    FUZZ_CHECK(manifest.maskGrid >= 8);
    FUZZ_CHECK(manifest.maskStride >= 1);

    const std::int64_t grid = manifest.maskGrid;
    for (const auto& [id, clip] : manifest.clipsByID) {
        FUZZ_CHECK(clip.id == id);
        FUZZ_CHECK(clip.frames >= 2);
        FUZZ_CHECK(clip.fps > 0);
        FUZZ_CHECK(clip.scale > 0);
        FUZZ_CHECK(manifest.clip(id) == &clip);
        if (clip.isV5) FUZZ_CHECK(manifest.v5AvailableIDs.contains(id));

        // Masks: a clip that counts masks has the first one; every answer is one grid.
        if (clip.maskCount > 0) FUZZ_CHECK(manifest.hitMask(id, 0).has_value());
        for (const std::int64_t index : {std::numeric_limits<std::int64_t>::min(), std::int64_t{-1}, std::int64_t{0},
                                         clip.maskCount - 1, clip.maskCount, std::numeric_limits<std::int64_t>::max()}) {
            if (const auto mask = manifest.hitMask(id, index)) {
                FUZZ_CHECK(clip.maskCount > 0);
                FUZZ_CHECK(static_cast<std::int64_t>(mask->size()) == grid * grid);
            }
        }
        (void)manifest.displayRect(clip, 100);
    }

    for (const double petSize : {40.0, 120.0}) {
        const auto canvas = manifest.canvasSize(petSize);
        FUZZ_CHECK(!std::isnan(canvas.width) && !std::isnan(canvas.height));
        FUZZ_CHECK(!std::isnan(canvas.anchorX) && !std::isnan(canvas.anchorY));
        FUZZ_CHECK(canvas.width >= 2 * 0.6 * petSize && canvas.height >= petSize);
    }

    // Every slot resolves to a clip of this library, or to none.
    V5FallbackNoteSet notes;
    for (const auto slot : kAllPetMotionSlots) {
        if (const auto* clip = manifest.resolvedClip(slot, params, notes)) FUZZ_CHECK(manifest.clip(clip->id) == clip);
    }
    return 0;
}
