/*
 * Builds a world with a small typing manifest and gives tests the means to drive and read its
 * typing stage. buildStage has to come first, since it fills the manifest before the world is made
 * from it; preload then waits for the decoded frames. companionInSession brings the companion to
 * its keys through made-up times, and shownFrame and shownClip read back what the overlay holds.
 */
#include "TypingStageFixture.hpp"

#include "platform/fake/FakeMovieAsset.hpp"
#include "stage/Diz77ClipStage.hpp"

namespace nappaw::test {

namespace {

// Uses the same range for both pairs of frame numbers. A segment whose inner range is shorter,
// such as tapKey below, has to be written out in full.
Diz77TypingSegment segment(std::int64_t from, std::int64_t to, bool reverse = false) {
    return {from, to, reverse, from, to};
}

}  // namespace

void TypingStageTest::buildStage(bool withTypingManifest) {
    if (withTypingManifest) {
        for (auto [id, frames] : {std::pair{"k1", 50}, {"k5", 12}, {"k2", 30}, {"k4", 30}}) {
            addClip(id, frames);
            // Copied after addClip, so both manifests describe the same movie.
            typing.clipsByID[id] = manifest.clipsByID[id];
        }
        auto& k1 = typing.segmentsByClipID["k1"];
        k1["loop"] = segment(10, 20);
        k1["strikeRight"] = segment(10, 20);
        k1["strikeLeft"] = segment(10, 20, true);
        k1["restKeys"] = segment(3, 3);
        auto& k2 = typing.segmentsByClipID["k2"];
        k2["pawsOn"] = segment(5, 9);
        k2["retract"] = segment(5, 9, true);  // the paws-on frames, backwards
        k2["flat"] = segment(7, 7);
        auto& k4 = typing.segmentsByClipID["k4"];
        k4["toMouse"] = segment(2, 4);
        k4["toKeys"] = segment(2, 4, true);  // the switch frames, backwards
        auto& k5 = typing.segmentsByClipID["k5"];
        k5["scrub"] = segment(0, 11);
        k5["tapKey"] = {2, 8, false, 2, 5};
        typing.scrubCenterByClipID["k5"] = 6;
        // The finished manifest is assigned here, before the world is built; changes to typing
        // after this line do not reach it.
        manifest.typingManifest = typing;
    }
    buildPerch(false);
}

// Only k1 and k5 are named, but k2's frames must be there as well when the preload ends.
void TypingStageTest::preload() {
    w().clipStage().typingOverlay().preloadTyping("k1", "k5");
    ASSERT_TRUE(runUntil([&] { return !w().clipStage().typingOverlay().isTypingPreloadRunning(); }));
    ASSERT_TRUE(w().clipStage().typingOverlay().hasTypingFrames("k2"));
}

// A layer may exist while it is not active, so both are checked before its contents are read.
int TypingStageTest::shownFrame() const {
    const auto& layer = world->clipStage().typingOverlay().typingFrameLayer();
    if (!layer || !world->clipStage().isTypingFrameLayerActive().value()) return -1;
    return FakeMovieAsset::frameIndexOf(layer->contents());
}

// Unlike shownFrame this does not ask whether the layer is active, so it can name a clip while
// shownFrame gives -1.
std::string TypingStageTest::shownClip() const {
    const auto& clip = world->clipStage().typingOverlay().typingFrameClip();
    return clip ? clip->id : std::string();
}

// The steps must run in rising time: two samples, the arrival 0.4 s before t, and a last step at t
// that finds the paws on and the phase at keys.
void TypingStageTest::companionInSession(double t) {
    MacTypingCompanion& c = w().typingCompanionFamily().typingCompanion();
    c.forceComeOver();
    (void)c.step(0, false, false, 0, true, t - 0.5, 0, 0);  // the first sample only records
    (void)c.step(0, false, false, 0, true, t - 0.45, 0, 0);
    (void)c.arrive(t - 0.4);
    (void)c.step(0, false, false, 0, true, t, 0, 0);
    ASSERT_EQ(c.phase(), MacTypingPhase::keys);
}

}  // namespace nappaw::test
