// The typing clips manifest ("riz77i_typing_clips.json") read from a resource folder:
// every accepted clip has its segments, clamped into the clip's frames.
#include <cstdint>

#include "clips/Diz77TypingManifest.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "platform/ResourceFolder.hpp"

using namespace nappaw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFolder scratch("typing");
    scratch.write("riz77i_typing_clips.json", fuzz::text(data, size));
    const DirectoryResourceFolder folder(scratch.path());

    const auto manifest = Diz77TypingManifest::load(&folder, "riz77i_typing_clips.json", MovieCheck::skip);
    FUZZ_CHECK(manifest.scaleToRaz77 > 0);
    if (manifest.propsInfo) FUZZ_CHECK(manifest.propsInfo->scaleToRaz77 == manifest.scaleToRaz77);
    // No layers file here: the layered sets stay absent.
    FUZZ_CHECK(!manifest.layersManifest);

    for (const auto& [id, clip] : manifest.clipsByID) {
        FUZZ_CHECK(clip.id == id);
        FUZZ_CHECK(clip.frames >= 2 && clip.fps > 0);
        FUZZ_CHECK(clip.scale == manifest.scaleToRaz77);
        const std::int64_t last = clip.frames - 1;
        const auto segments = manifest.segmentsByClipID.find(id);
        FUZZ_CHECK(segments != manifest.segmentsByClipID.end());
        for (const auto& [name, s] : segments->second) {
            FUZZ_CHECK(0 <= s.from && s.from <= s.to && s.to <= last);
            FUZZ_CHECK(s.from <= s.activeStart && s.activeStart <= s.activeEnd && s.activeEnd <= s.to);
            FUZZ_CHECK(manifest.segment(id, name) == s);
        }
        if (clip.loopStart) FUZZ_CHECK(clip.loopEnd && 0 <= *clip.loopStart && *clip.loopStart <= *clip.loopEnd &&
                                       *clip.loopEnd <= last);
        // Clamped into the clip that gave it; a later entry of the same id that gives none
        // keeps it as it stands, so only the lower bound holds for every clip.
        if (const auto scrub = manifest.scrubCenterByClipID.find(id); scrub != manifest.scrubCenterByClipID.end())
            FUZZ_CHECK(0 <= scrub->second);
    }
    for (const auto& [id, segments] : manifest.segmentsByClipID) FUZZ_CHECK(manifest.clipsByID.contains(id));
    for (const auto& [id, centre] : manifest.scrubCenterByClipID) FUZZ_CHECK(manifest.clipsByID.contains(id));

    // Reading the same file again gives the same manifest.
    FUZZ_CHECK(Diz77TypingManifest::load(&folder, "riz77i_typing_clips.json", MovieCheck::skip) == manifest);
    return 0;
}
