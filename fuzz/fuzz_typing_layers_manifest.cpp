// The typing layers manifest ("riz77i_typing_layers.json"): sets and transitions left
// out one by one, and the head timing clamped as TypingHeadLayerSpec documents.
#include <cstdint>
#include <optional>

#include "clips/Diz77TypingLayersManifest.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "platform/ResourceFolder.hpp"

using namespace nappaw;

namespace {

// An absent segment passes, since each one is optional. For a present one, every frame number is
// held against the segment's own from and to, both inclusive: with from 10 and to 20, an active
// span of 12 to 18 passes and one of 8 to 18 fails.
void checkSegment(const std::optional<TypingHeadSegmentSpec>& segment) {
    if (!segment) return;
    const auto& s = *segment;
    FUZZ_CHECK(s.from <= s.to);
    FUZZ_CHECK(s.from <= s.activeStart && s.activeStart <= s.activeEnd && s.activeEnd <= s.to);
    FUZZ_CHECK(s.from <= s.peakFrame && s.peakFrame <= s.to);
    FUZZ_CHECK(!s.exits.empty());
    // Must come before the hold range check, which tests only holdFrom and then dereferences
    // holdTo as well.
    FUZZ_CHECK(s.holdFrom.has_value() == s.holdTo.has_value());
    if (s.holdFrom) FUZZ_CHECK(s.from <= *s.holdFrom && *s.holdFrom <= *s.holdTo && *s.holdTo <= s.to);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFolder scratch("typing-layers");
    scratch.write("riz77i_typing_layers.json", fuzz::text(data, size));
    const DirectoryResourceFolder folder(scratch.path());

    const auto manifest = Diz77TypingLayersManifest::load(&folder, "riz77i_typing_layers.json", MovieCheck::skip);
    // A manifest with no transitions or sets passes, as both loops then run zero times.
    for (const auto& [base, t] : manifest.transitionsByBaseID) {
        FUZZ_CHECK(t.frames >= 1);
        FUZZ_CHECK(t.fps > 0);
    }
    for (const auto& [id, set] : manifest.setsByClipID) {
        FUZZ_CHECK(set.id == id);
        FUZZ_CHECK(set.canvasWidth >= 1 && set.canvasHeight >= 1);
        const auto& head = set.head.layerSpec;
        FUZZ_CHECK(head.fps >= 1);
        FUZZ_CHECK(head.frames >= 1);
        // Frames count from 0, so the last is frames - 1; a head with a single frame must have all
        // its neutral frames at 0.
        FUZZ_CHECK(0 <= head.neutralFrom && head.neutralFrom <= head.neutralTo && head.neutralTo <= head.frames - 1);
        FUZZ_CHECK(0 <= head.p2NeutralFrame && head.p2NeutralFrame <= head.frames - 1);
        checkSegment(head.blink);
        checkSegment(head.blink2);
        checkSegment(head.glanceDown);
        checkSegment(head.glanceScreen);
        checkSegment(head.halfLid);
    }
    // The file is unchanged since the first load, so a difference would mean the result depends on
    // something besides its content.
    FUZZ_CHECK(Diz77TypingLayersManifest::load(&folder, "riz77i_typing_layers.json", MovieCheck::skip) == manifest);
    return 0;
}
