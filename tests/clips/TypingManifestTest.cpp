// The typing clips manifest and its layered sets.
#include <gtest/gtest.h>

#include <string>

#include "ClipTestSupport.hpp"
#include "clips/Diz77TypingManifest.hpp"

namespace nappaw {
namespace {

using cliptest::PrintTo;

using cliptest::ScratchFolder;
using Layers = Diz77TypingLayersManifest;

constexpr std::string_view kClipsFile = "riz77i_typing_clips.json";
// Diz77TypingManifest::load is handed just the clips name, yet it is expected to pick up the
// layers file too, so this string must equal the name the loader uses by itself.
constexpr std::string_view kLayersFile = "riz77i_typing_layers.json";

// Builds one valid clip entry of 30 frames, so frame indexes run from 0 to 29. Extra members go
// last, and some tests repeat a key such as "frames" there, relying on the parser to let the last
// duplicate win.
std::string typingClip(std::string_view id, std::string_view extra = {}) {
    std::string s = R"({"id":")" + std::string(id) + R"(","file":")" + std::string(id) +
                    R"(","frames":30,"fps":30,"width":220,"height":200,"anchorX":110,"footY":190,"nativeFacingLeft":false)";
    if (!extra.empty()) s += "," + std::string(extra);
    return s + "}";
}

// The root text is followed directly by a comma, so it must hold at least one JSON member. Movie
// checks are skipped because no movie is written to the folder.
Diz77TypingManifest loadClips(std::string_view root, std::string_view clips = {}) {
    ScratchFolder scratch;
    scratch.write(kClipsFile, "{" + std::string(root) + R"(,"clips":[)" + std::string(clips) + "]}");
    return Diz77TypingManifest::load(&scratch.folder(), kClipsFile, MovieCheck::skip);
}

struct ScaleCase {
    const char* name;
    const char* root;
    double expected;
};

class TypingScale : public testing::TestWithParam<ScaleCase> {};

// The factor has to reach each clip's own scale as well as the manifest, since the two are stored
// separately.
TEST_P(TypingScale, FactorToMainClips) {
    const auto m = loadClips(GetParam().root, typingClip("k1"));
    EXPECT_DOUBLE_EQ(m.scaleToRaz77, GetParam().expected);
    ASSERT_NE(m.clipsByID.find("k1"), m.clipsByID.end());
    EXPECT_DOUBLE_EQ(m.clipsByID.at("k1").scale, GetParam().expected);
}

// An explicit factor beats the ratio, 1.5 over 300 / 100 = 3, but is raised to at least 0.1.
// Otherwise the factor is reference height over sit height, with 423 as the default reference.
// Both heights are raised to at least 1 first: a sit height of 0 gives 423 / 1, and a reference of
// 0.5 gives 1 / 2 = 0.5 where the raw ratio would be 0.25.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypingScale,
    testing::Values(ScaleCase{"explicitLow", R"("sitHeight":220,"scaleToRaz77":0.05)", 0.1},
                    ScaleCase{"explicit", R"("sitHeight":100,"referenceSitHeight":300,"scaleToRaz77":1.5)", 1.5},
                    ScaleCase{"ratio", R"("sitHeight":220)", 423.0 / 220.0},
                    ScaleCase{"zeroSit", R"("sitHeight":0)", 423},
                    ScaleCase{"smallReference", R"("sitHeight":2,"referenceSitHeight":0.5)", 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing required member or a value of the wrong type anywhere, even inside one clip's segment
// or the props, rejects the whole file. The result is then an empty manifest with the default
// scale, not a partly filled one.
TEST(TypingManifest, UnusableFilesGiveAnEmptyManifest) {
    for (const std::string& text :
         {std::string("{"), std::string(R"({"clips":[]})"), std::string(R"({"sitHeight":220,"clips":[{"id":"k1"}]})"),
          std::string(R"({"sitHeight":220,"sitDisplayRatio":"x","clips":[]})"),
          std::string(R"({"sitHeight":220,"props":{"file":"p.png"},"clips":[]})"),
          R"({"sitHeight":220,"clips":[)" + typingClip("k1", R"("segments":{"loop":{"from":"1","to":2}})") + "]}"}) {
        ScratchFolder scratch;
        scratch.write(kClipsFile, text);
        const auto m = Diz77TypingManifest::load(&scratch.folder(), kClipsFile, MovieCheck::skip);
        EXPECT_TRUE(m.clipsByID.empty()) << text;
        EXPECT_FALSE(m.propsInfo) << text;
        EXPECT_DOUBLE_EQ(m.scaleToRaz77, Diz77TypingManifest::kDefaultScaleToRaz77);
    }
    // A null folder is accepted and treated like an unusable file.
    EXPECT_TRUE(Diz77TypingManifest::load(nullptr, kClipsFile, MovieCheck::skip).clipsByID.empty());
}

// Well-formed entries with unusable numbers cost just that clip, unlike the malformed files above.
// One frame or a rate of 0 is refused, and two frames is the smallest length accepted here.
TEST(TypingManifest, ClipsAreAcceptedOneByOne) {
    const auto m = loadClips(R"("sitHeight":220)", typingClip("one", R"("frames":1)") + "," +
                                                       typingClip("zero", R"("fps":0)") + "," +
                                                       typingClip("two", R"("frames":2,"scrubCenter":5)"));
    EXPECT_EQ(m.clipsByID.size(), 1u);
    EXPECT_TRUE(m.segmentsByClipID.contains("two"));
    // A refused clip must leave nothing behind in the side tables, or a lookup there would find
    // data for an id that clipsByID lacks.
    EXPECT_FALSE(m.segmentsByClipID.contains("one"));
    EXPECT_FALSE(m.scrubCenterByClipID.contains("zero"));
    // With two frames the last index is 1, so the written center 5 is pulled back to 1.
    EXPECT_EQ(m.scrubCenterByClipID.at("two"), 1);
}

struct SegmentCase {
    const char* name;
    const char* segment;
    // Positional order is from, to, reverse, activeStart, activeEnd.
    Diz77TypingSegment expected;
};

class TypingSegments : public testing::TestWithParam<SegmentCase> {};

TEST_P(TypingSegments, ClampIntoTheClip) {
    const auto m = loadClips(R"("sitHeight":220)",
                             typingClip("k1", std::string(R"("segments":{"s":)") + GetParam().segment + "}"));
    // Compares an optional with a plain value, so a segment that was not found fails here as
    // unequal.
    EXPECT_EQ(m.segment("k1", "s"), GetParam().expected);
}

// The ends are first held to 0 to 29, and an end below its start is raised to it, not swapped: 12
// to 4 becomes 12 to 12. The active range is then held inside the segment by the same rule, so 14
// to 5 becomes 14 to 14. When left out, the active ends default to the segment ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypingSegments,
    testing::Values(
        SegmentCase{"wide", R"({"from":-5,"to":100})", {0, 29, false, 0, 29}},
        SegmentCase{"reversedEnds", R"({"from":12,"to":4})", {12, 12, false, 12, 12}},
        SegmentCase{"activeStartLow", R"({"from":10,"to":20,"activeStart":2})", {10, 20, false, 10, 20}},
        SegmentCase{"activeEndBelowStart", R"({"from":10,"to":20,"activeStart":14,"activeEnd":5})",
                    {10, 20, false, 14, 14}},
        SegmentCase{"reverse", R"({"from":3,"to":6,"reverse":true,"activeEnd":5})", {3, 6, true, 3, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TypingManifest, ClipInfoFromSegmentsAndExits) {
    const auto m = loadClips(
        R"("sitHeight":220)",
        typingClip("k1", R"("segments":{"loop":{"from":8,"to":20}},"exits":[6,2,25],"scrubCenter":-3)") + "," +
            typingClip("k5", R"("exits":[])") + "," + typingClip("k2"));
    const auto& k1 = m.clipsByID.at("k1");
    EXPECT_EQ(k1.loopStart, 8);
    EXPECT_EQ(k1.loopEnd, 20);
    // The active range comes from the exits, not from the loop segment. The start is the first
    // exit listed, 6, although 2 is smaller, so the written order matters and the list must not be
    // sorted.
    EXPECT_EQ(k1.activeStart, 6);
    EXPECT_EQ(k1.activeEnd, 25);
    EXPECT_EQ(k1.exits, (std::vector<std::int64_t>{6, 2, 25}));
    EXPECT_EQ(k1.maskCount, 0);
    EXPECT_FALSE(k1.isV5);
    // A center below the clip is raised to frame 0.
    EXPECT_EQ(m.scrubCenterByClipID.at("k1"), 0);

    const auto& k5 = m.clipsByID.at("k5");
    EXPECT_FALSE(k5.loopStart);
    // An empty exit list supplies no frames, so the active range falls back to the whole clip, 0
    // to 29.
    EXPECT_EQ(k5.activeStart, 0);
    EXPECT_EQ(k5.activeEnd, 29);
    // An empty list and an absent one stay distinct: k5 holds an empty vector, while k2 holds no
    // vector at all.
    EXPECT_EQ(k5.exits, std::vector<std::int64_t>{});
    EXPECT_FALSE(m.clipsByID.at("k2").exits);

    // A clip without segments still gets an entry in the table, an empty one. Asking for a segment
    // by an unknown clip id gives an empty result and does not throw.
    EXPECT_TRUE(m.segmentsByClipID.at("k5").empty());
    EXPECT_FALSE(m.segment("k5", "loop"));
    EXPECT_FALSE(m.segment("missing", "loop"));
    EXPECT_TRUE(m.hasClips("k1", "k5"));
    EXPECT_FALSE(m.hasClips("k1", "ka5"));
}

// Clip data and segments are overwritten by each accepted entry, so the second k1 clears segment
// "a". The scrub center is stored just when an entry names one, so 4 survives from the first.
TEST(TypingManifest, LaterClipReplacesEarlierButKeepsScrubWhenItGivesNone) {
    const auto m = loadClips(R"("sitHeight":220)",
                             typingClip("k1", R"("scrubCenter":4,"segments":{"a":{"from":1,"to":2}})") + "," +
                                 typingClip("k1", R"("frames":12)"));
    EXPECT_EQ(m.clipsByID.at("k1").frames, 12);
    EXPECT_TRUE(m.segmentsByClipID.at("k1").empty());
    EXPECT_EQ(m.scrubCenterByClipID.at("k1"), 4);
}

TEST(TypingManifest, MovieCheckAppliesToClipsAndProps) {
    ScratchFolder scratch;
    // The clip entry names its file "k1" without an extension; the movie looked for on disk is
    // k1.mov.
    scratch.touch("k1.mov");
    scratch.write(kClipsFile, std::string(R"({"sitHeight":220,"props":{"file":"props.png","width":10,"height":8,"anchorX":5,"footY":7},"clips":[)") +
                                  typingClip("k1") + "," + typingClip("k5") + "]}");
    const auto checked = Diz77TypingManifest::load(&scratch.folder(), kClipsFile, MovieCheck::require);
    EXPECT_TRUE(checked.clipsByID.contains("k1"));
    EXPECT_FALSE(checked.clipsByID.contains("k5"));
    // A missing props image removes the props alone; the file still loads and k1 stays available.
    EXPECT_FALSE(checked.propsInfo);

    const auto unchecked = Diz77TypingManifest::load(&scratch.folder(), kClipsFile, MovieCheck::skip);
    ASSERT_TRUE(unchecked.propsInfo);
    EXPECT_EQ(unchecked.propsInfo->url, scratch.root() / "props.png");
    EXPECT_EQ(unchecked.propsInfo->size, (Size{10, 8}));
    // Props get the same factor as the clips, so both keep their proportions when drawn together.
    EXPECT_DOUBLE_EQ(unchecked.propsInfo->scaleToRaz77, 423.0 / 220.0);

    scratch.touch("props.png");
    // Loading reads the folder again, so the image created a moment ago is now found.
    EXPECT_TRUE(Diz77TypingManifest::load(&scratch.folder(), kClipsFile, MovieCheck::require).propsInfo);
}

// --- layered sets ---

std::string head(std::string_view extra = {}) {
    // Ten frames, so the last valid index in the head tests is 9.
    std::string s = R"({"file":"h.mov","rect":[1,2,3,4],"frames":10,"fps":24)";
    if (!extra.empty()) s += "," + std::string(extra);
    return s + "}";
}

// Builds one complete set that refers to three files: m.png, t.mov and the file named by the head.
// The tail rectangle is passed as text so that a test can give it the wrong number of values, and
// extra members go last to override earlier keys.
std::string layerSet(std::string_view id, std::string_view headJSON, std::string_view tailRect = "[0,0,5,6]",
                     std::string_view extra = {}) {
    std::string s = R"({"id":")" + std::string(id) +
                    R"(","set":"calm","loopFrom":3,"loopTo":40,"canvasWidth":300,"canvasHeight":200,"bodyMaskFile":"m.png","tail":{"file":"t.mov","rect":)" +
                    std::string(tailRect) + R"(,"frames":16,"fps":24},"head":)" + std::string(headJSON);
    if (!extra.empty()) s += "," + std::string(extra);
    return s + "}";
}

// Pass an existing folder when the test needs files already in it or compares paths with its root.
// Without one a local folder is used, which lasts just for this call.
Layers loadLayers(std::string_view text, MovieCheck check = MovieCheck::skip, const ScratchFolder* existing = nullptr) {
    ScratchFolder scratch;
    const ScratchFolder& folder = existing ? *existing : scratch;
    folder.write(kLayersFile, text);
    return Layers::load(&folder.folder(), kLayersFile, check);
}

TEST(TypingLayers, SetsAndTransitions) {
    ScratchFolder scratch;
    const auto m = loadLayers(
        R"({"transitions":{"k2":{"id":"t2","baseClipId":"k2","file":"k2t.mov","sourceFrom":4,"sourceTo":9,"frames":6,"fps":24},)"
        R"("k4":{"id":"t4","baseClipId":"k4","file":"k4t.mov","sourceFrom":0,"sourceTo":1,"frames":0,"fps":24},)"
        R"("k6":{"id":"t6","baseClipId":"k6","file":"k6t.mov","sourceFrom":0,"sourceTo":1,"frames":1,"fps":0.5}},)"
        R"("sets":[)" + layerSet("k1", head()) + "," + layerSet("k3", head(), "[0,0,5]") + "," +
            layerSet("k5", head(), "[0,0,5,6,7]") + "," + layerSet("k7", head(), "[0,0,5,6]", R"("canvasWidth":0)") + "]}",
        MovieCheck::skip, &scratch);
    // A transition needs at least one frame: k4 with 0 is dropped, while k6 with a single frame at
    // 0.5 fps is kept.
    EXPECT_EQ(m.transitionsByBaseID.size(), 2u);
    EXPECT_EQ(m.transitionsByBaseID.at("k2").url, scratch.root() / "k2t.mov");
    EXPECT_TRUE(m.transitionsByBaseID.contains("k6"));
    EXPECT_FALSE(m.transitionsByBaseID.contains("k4"));

    // A rectangle takes exactly four numbers. The sets with three and five are dropped singly, and
    // their neighbors still load.
    EXPECT_EQ(m.setsByClipID.size(), 2u);
    const auto& k1 = m.setsByClipID.at("k1");
    EXPECT_EQ(k1.set, "calm");
    EXPECT_EQ(k1.loopTo, 40);
    EXPECT_EQ(k1.bodyMaskURL, scratch.root() / "m.png");
    EXPECT_EQ(k1.tail.rect, Rect(0, 0, 5, 6));
    EXPECT_EQ(k1.tail.wrapFrame, 0);
    EXPECT_EQ(k1.head.rect, Rect(1, 2, 3, 4));
    // A canvas width of 0 is raised to 1 and does not cost the set.
    EXPECT_EQ(m.setsByClipID.at("k7").canvasWidth, 1);
}

// Wrong types and missing members reject the whole file, where a wrong rectangle length above cost
// one set. This holds even for parts nobody asks for: the segment "other" fails for lacking
// activeEnd, and one incomplete transition takes a valid set down with it.
TEST(TypingLayers, UnusableFiles) {
    EXPECT_TRUE(Layers::load(nullptr, kLayersFile, MovieCheck::skip).setsByClipID.empty());
    for (const std::string& text :
         {std::string(R"({"transitions":{}})"), std::string(R"({"sets":{}})"), std::string("[1"),
          R"({"sets":[)" + layerSet("k1", head(R"("segments":{"blink":{"from":1}})")) + "]}",
          R"({"sets":[)" + layerSet("k1", head(R"("segments":{"other":{"from":1,"to":2,"activeStart":1}})")) + "]}",
          R"({"sets":[)" + layerSet("k1", R"({"file":"h.mov","rect":["a"],"frames":1,"fps":1})") + "]}",
          R"({"transitions":{"k2":{"id":"t"}},"sets":[)" + layerSet("k1", head()) + "]}"}) {
        EXPECT_TRUE(loadLayers(text).setsByClipID.empty()) << text;
    }
}

TEST(TypingLayers, EmptySetsAreDroppedByTheTypingManifest) {
    ScratchFolder scratch;
    scratch.write(kLayersFile,
                  R"({"transitions":{"k2":{"id":"t","baseClipId":"k2","file":"k2t.mov","sourceFrom":0,"sourceTo":1,"frames":2,"fps":24}},"sets":[]})");
    const auto layers = Layers::load(&scratch.folder(), kLayersFile, MovieCheck::skip);
    EXPECT_TRUE(layers.setsByClipID.empty());
    // Loaded directly, the layers keep their transitions without any set; it is the typing
    // manifest that discards them.
    EXPECT_EQ(layers.transitionsByBaseID.size(), 1u);
    // Loaded even without a clips file, and dropped for having no set.
    EXPECT_FALSE(Diz77TypingManifest::load(&scratch.folder(), kClipsFile, MovieCheck::skip).layersManifest);

    // Overwrites the file in the same folder. One usable set is enough for the layers to be kept,
    // even though the clips file is still absent.
    scratch.write(kLayersFile, R"({"sets":[)" + layerSet("k1", head()) + "]}");
    const auto withSet = Diz77TypingManifest::load(&scratch.folder(), kClipsFile, MovieCheck::skip);
    ASSERT_TRUE(withSet.layersManifest);
    EXPECT_TRUE(withSet.clipsByID.empty());
}

TEST(TypingLayers, MovieCheckNeedsEveryLayerFile) {
    ScratchFolder scratch;
    scratch.touch("m.png");
    scratch.touch("t.mov");
    const std::string text = R"({"sets":[)" + layerSet("k1", head()) + "]}";
    // Mask and tail exist but the head movie does not, and a set with one file missing is dropped
    // whole. Adding h.mov is all that changes before the second load.
    EXPECT_TRUE(loadLayers(text, MovieCheck::require, &scratch).setsByClipID.empty());
    scratch.touch("h.mov");
    EXPECT_EQ(loadLayers(text, MovieCheck::require, &scratch).setsByClipID.size(), 1u);
}

// Head JSON and the clock values derived from it. A count includes its first frame: 3 with count 4
// ends at 3 + 4 - 1 = 6, and a count of 0 acts as 1. An end past the head stops at frame 9, also
// for the largest 64-bit start and count, whose sum would overflow. A "neutral" segment overrides
// neutralFrame: 12 to 4 is clamped to 9 and 4, then ordered as 4 to 9.
struct HeadSpecCase {
    const char* name;
    std::string head;
    // Raised to at least 1, so a head with 0 frames still has a valid index 0, and its neutral
    // frame 5 becomes 0.
    std::int64_t frames;
    double fps;
    std::int64_t neutralFrom;
    std::int64_t neutralTo;
    // Held to the head's frames as well: -2 becomes 0 and 50 becomes 9.
    std::int64_t p2NeutralFrame;
};

class TypingHeadSpec : public testing::TestWithParam<HeadSpecCase> {};

TEST_P(TypingHeadSpec, BuildsTheHeadClockSpec) {
    const auto& c = GetParam();
    const auto m = loadLayers(R"({"sets":[)" + layerSet("k1", c.head) + "]}");
    ASSERT_TRUE(m.setsByClipID.contains("k1"));
    const auto& h = m.setsByClipID.at("k1").head;
    EXPECT_EQ(h.layerSpec.frames, c.frames);
    EXPECT_EQ(h.layerSpec.fps, c.fps);
    EXPECT_EQ(h.layerSpec.neutralFrom, c.neutralFrom);
    EXPECT_EQ(h.layerSpec.neutralTo, c.neutralTo);
    EXPECT_EQ(h.layerSpec.p2NeutralFrame, c.p2NeutralFrame);
}

// The neutral range runs neutralCount frames from neutralFrame.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypingHeadSpec,
    testing::Values(
        HeadSpecCase{"defaults", head(), 10, 24, 0, 0, 0},
        HeadSpecCase{"frameAndCount", head(R"("neutralFrame":3,"neutralCount":4)"), 10, 24, 3, 6, 0},
        HeadSpecCase{"countOnly", head(R"("neutralCount":6)"), 10, 24, 0, 5, 0},
        HeadSpecCase{"frameOnly", head(R"("neutralFrame":3)"), 10, 24, 3, 3, 0},
        HeadSpecCase{"countZero", head(R"("neutralFrame":3,"neutralCount":0)"), 10, 24, 3, 3, 0},
        HeadSpecCase{"countPastEnd", head(R"("neutralFrame":7,"neutralCount":9)"), 10, 24, 7, 9, 0},
        HeadSpecCase{"countHuge", head(R"("neutralFrame":9223372036854775807,"neutralCount":9223372036854775807)"), 10,
                     24, 9, 9, 0},
        HeadSpecCase{"neutralSegment",
                     head(R"("neutralFrame":1,"segments":{"neutral":{"from":12,"to":4,"activeStart":0,"activeEnd":0}})"),
                     10, 24, 4, 9, 0},
        HeadSpecCase{"noFrames", R"({"file":"h.mov","rect":[0,0,1,1],"frames":0,"fps":24,"neutralFrame":5,"p2NeutralFrame":5})",
                     1, 24, 0, 0, 0},
        HeadSpecCase{"slowFps", R"({"file":"h.mov","rect":[0,0,1,1],"frames":10,"fps":0.5})", 10, 1, 0, 0, 0},
        HeadSpecCase{"p2Low", head(R"("p2NeutralFrame":-2)"), 10, 24, 0, 0, 0},
        HeadSpecCase{"p2High", head(R"("p2NeutralFrame":50,"hasP2Acting":true)"), 10, 24, 0, 0, 9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TypingHeadSpec, HeadKeepsItsWrittenFramesAndRate) {
    const auto m = loadLayers(R"({"sets":[)" +
                              layerSet("k1", R"({"file":"h.mov","rect":[0,0,1,1],"frames":0,"fps":0.5})") + "]}");
    const auto& h = m.setsByClipID.at("k1").head;
    // The head keeps 0 frames and 0.5 fps as written; the raising to 1 happens just in its
    // layerSpec. Code that steps through frames must pick the right pair.
    EXPECT_EQ(h.frames, 0);
    EXPECT_EQ(h.fps, 0.5);
    EXPECT_FALSE(h.layerSpec.hasP2Acting);
}

struct HeadSegmentCase {
    const char* name;
    // Positional order is from, to, activeStart, activeEnd, peak, exits, holdFrom, holdTo, the
    // same as in the expected spec.
    Layers::RawHeadSegment raw;
    TypingHeadSegmentSpec expected;
};

class TypingHeadSegment : public testing::TestWithParam<HeadSegmentCase> {};

TEST_P(TypingHeadSegment, DefaultsAndClamps) {
    Layers::RawHead rawHead;
    // The segment map is itself optional and must be created before anything is put in it.
    rawHead.segments.emplace();
    rawHead.segments->emplace("blink", GetParam().raw);
    EXPECT_EQ(Layers::headSegment(rawHead, "blink"), GetParam().expected);
    EXPECT_FALSE(Layers::headSegment(rawHead, "halfLid"));
    // A head with no segment map at all gives the same empty result as a map that lacks the name.
    EXPECT_FALSE(Layers::headSegment(Layers::RawHead{}, "blink"));
}

// Reversed ends are swapped, and the peak defaults to their midpoint, (2 + 10) / 2 = 6. Absent
// exits take the ends as written, {10, 2}, while an empty list takes the ordered ends, {2, 10}.
// Given exits pass unclamped. A hold needs both ends, or neither is kept. The negative row pins
// the rounding: -11 / 2 truncates to -5, where from + (to - from) / 2 would give -6.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypingHeadSegment,
    testing::Values(
        HeadSegmentCase{"reversedNoExits", {10, 2, 0, 20, {}, {}, {}, {}}, {2, 10, 2, 10, 6, {10, 2}, {}, {}}},
        HeadSegmentCase{"emptyExits", {10, 2, 0, 20, {}, std::vector<std::int64_t>{}, {}, {}},
                        {2, 10, 2, 10, 6, {2, 10}, {}, {}}},
        HeadSegmentCase{"givenExitsAndPeak", {2, 10, 4, 3, 40, std::vector<std::int64_t>{30, -1}, {}, {}},
                        {2, 10, 4, 4, 10, {30, -1}, {}, {}}},
        HeadSegmentCase{"holdOnlyFrom", {2, 10, 2, 10, {}, {}, 9, {}}, {2, 10, 2, 10, 6, {2, 10}, {}, {}}},
        HeadSegmentCase{"holdReversed", {2, 10, 2, 10, {}, {}, 9, 5}, {2, 10, 2, 10, 6, {2, 10}, 5, 9}},
        HeadSegmentCase{"holdOutside", {2, 10, 2, 10, {}, {}, -4, 40}, {2, 10, 2, 10, 6, {2, 10}, 2, 10}},
        HeadSegmentCase{"negativeMidpoint", {-9, -2, -9, -2, {}, {}, {}, {}}, {-9, -2, -9, -2, -5, {-9, -2}, {}, {}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TypingHeadSpec, NamedSegmentsReachTheLayerSpec) {
    const auto m = loadLayers(
        R"({"sets":[)" +
        layerSet("k1", head(R"("segments":{"blink":{"from":1,"to":3,"activeStart":1,"activeEnd":3},"glanceDown":{"from":4,"to":8,"activeStart":5,"activeEnd":7,"holdFrom":6,"holdTo":6},"wink":{"from":0,"to":1,"activeStart":0,"activeEnd":1}})")) +
        "]}");
    const auto& spec = m.setsByClipID.at("k1").head.layerSpec;
    ASSERT_TRUE(spec.blink);
    // No peak is written, so it is the midpoint, (1 + 3) / 2 = 2.
    EXPECT_EQ(spec.blink->peakFrame, 2);
    ASSERT_TRUE(spec.glanceDown);
    // A hold of a single frame, 6 to 6, is valid and is not taken for a missing one.
    EXPECT_EQ(spec.glanceDown->holdFrom, 6);
    // Names absent from the JSON stay empty, and the unknown "wink" neither fills one of them nor
    // stops the set from loading.
    EXPECT_FALSE(spec.blink2);
    EXPECT_FALSE(spec.glanceScreen);
    EXPECT_FALSE(spec.halfLid);
}

}  // namespace
}  // namespace nappaw
