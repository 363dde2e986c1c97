// Reading clip manifests: the strict schema, clamps, the v5 merge, slots and masks.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ClipTestSupport.hpp"
#include "clips/Diz77ClipManifest.hpp"
#include "clips/Diz77ClipManifestFile.hpp"

namespace nappaw {
namespace {

using cliptest::PrintTo;

using cliptest::clipJSON;
using cliptest::manifestJSON;

// Turns optional texts into a manifest without a folder: a null folder pointer, the movie check
// and the typing clips skipped. The views point into the by-value parameters, so the texts live
// until this returns and no longer. std::nullopt stands for an absent file, which is not the same
// as a present text that fails to decode.
Diz77ClipManifest build(std::optional<std::string> main, std::optional<std::string> v5 = std::nullopt) {
    return Diz77ClipManifest(main ? std::optional<std::string_view>(*main) : std::nullopt,
                             v5 ? std::optional<std::string_view>(*v5) : std::nullopt, nullptr, MovieCheck::skip,
                             TypingClips::skip);
}

// Encodes with the standard alphabet and '=' padding, three bytes to four characters. The bytes
// 0x81 0x40 form the group 0x814000, whose 6-bit parts are 32, 20 and 0, so the result is "gUA=".
std::string base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t b0 = bytes[i];
        // Bytes past the end count as zero, so a short last group still fills 24 bits. The
        // characters that would come from such bytes alone are replaced by '=' below.
        const std::uint32_t b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const std::uint32_t b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const std::uint32_t group = b0 << 16 | b1 << 8 | b2;
        // The shift binds tighter than the mask, so this reads as (group >> 18) & 63 and stays
        // inside the 64 characters.
        out += kAlphabet[group >> 18 & 63];
        out += kAlphabet[group >> 12 & 63];
        out += i + 1 < bytes.size() ? kAlphabet[group >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
    }
    return out;
}

// The state of a manifest that took nothing from a main file. Most rejected texts carry 423, grid
// 8 and stride 6, so the grid of 40 is the value here that tells a kept default from a root value
// that leaked through.
void expectDefaults(const Diz77ClipManifest& m) {
    EXPECT_EQ(m.sitHeight, 423);
    EXPECT_EQ(m.sitDisplayRatio, 0.98);
    EXPECT_EQ(m.maskGrid, 40);
    EXPECT_EQ(m.maskStride, 6);
    EXPECT_TRUE(m.clipsByID.empty());
    // The slot table is filled even without clips: it holds ids, and whether an id has a clip is
    // settled at lookup.
    EXPECT_EQ(m.slotMap, Diz77ClipManifest::builtInSlotTable());
    EXPECT_FALSE(m.hasExplicitSlots);
    EXPECT_TRUE(m.v5AvailableIDs.empty());
    EXPECT_TRUE(m.masksByID.empty());
    EXPECT_FALSE(m.typingManifest.has_value());
}

TEST(ClipManifest, NoFilesGiveTheDefaultsAndNoSlotResolves) {
    const auto m = Diz77ClipManifest::load(nullptr, "raz77_clips.json", MovieCheck::require);
    expectDefaults(m);
    MacMotionParamsStore params;
    V5FallbackNoteSet notes;
    // The built-in table still names ids here, but no clip is loaded for them, so the lookup has
    // to end in a null pointer and not in a dangling entry.
    for (const auto slot : kAllPetMotionSlots) EXPECT_EQ(m.resolvedClip(slot, params, notes), nullptr);
}

// Any of these makes the whole main file absent: the defaults are kept, no clip loads.
struct UnusableFile {
    const char* name;
    std::string text;
};

class ClipManifestUnusableFile : public testing::TestWithParam<UnusableFile> {};

// Checks two layers with one text: the manifest must fall back to its defaults, and the decoder on
// its own must report failure. Without the second check, a decoder that returned a half-filled
// result could go unnoticed.
TEST_P(ClipManifestUnusableFile, KeepsTheDefaults) {
    const auto m = build(GetParam().text);
    expectDefaults(m);
    EXPECT_FALSE(Diz77ClipManifestFile::decode(GetParam().text).has_value());
}

// These are faults of form: missing keys, wrong types, fractions and numbers out of range for
// their type. One such fault in one clip voids the whole file, as in "fpsText", where the good
// clip "b" is lost too. The cut at 60 characters falls right after the first clip's "id" key and
// colon. The row names become test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Hostile, ClipManifestUnusableFile,
    testing::Values(
        UnusableFile{"empty", ""}, UnusableFile{"notJson", "clips please"}, UnusableFile{"array", "[]"},
        UnusableFile{"null", "null"},
        UnusableFile{"truncated", manifestJSON(clipJSON("a")).substr(0, 60)},
        UnusableFile{"noSitHeight", R"({"maskGrid":8,"maskStride":6,"clips":[]})"},
        UnusableFile{"sitHeightText", manifestJSON("", R"("sitHeight":"423","maskGrid":8,"maskStride":6)")},
        UnusableFile{"maskGridFraction", manifestJSON("", R"("sitHeight":423,"maskGrid":8.5,"maskStride":6)")},
        UnusableFile{"maskGridHuge", manifestJSON("", R"("sitHeight":423,"maskGrid":1e30,"maskStride":6)")},
        UnusableFile{"sitHeightOverflow", manifestJSON("", R"("sitHeight":1e400,"maskGrid":8,"maskStride":6)")},
        UnusableFile{"clipsNotArray", R"({"sitHeight":423,"maskGrid":8,"maskStride":6,"clips":{}})"},
        UnusableFile{"clipNotObject", manifestJSON("7")},
        UnusableFile{"clipWithoutFrames",
                     manifestJSON(R"({"id":"a","file":"a","fps":24,"width":1,"height":1,"anchorX":0,"footY":0,"nativeFacingLeft":false})")},
        UnusableFile{"framesNull", manifestJSON(clipJSON("a", R"("frames":null)"))},
        UnusableFile{"fpsText", manifestJSON(clipJSON("b") + "," + clipJSON("a", R"("fps":"24")"))},
        UnusableFile{"framesBeyondInt64", manifestJSON(clipJSON("a", R"("frames":18446744073709551615)"))},
        UnusableFile{"facingNumber", manifestJSON(clipJSON("a", R"("nativeFacingLeft":1)"))},
        UnusableFile{"masksNumber", manifestJSON(clipJSON("a", R"("masks":5)"))},
        UnusableFile{"exitsFraction", manifestJSON(clipJSON("a", R"("exits":[1.5])"))},
        UnusableFile{"walkWithoutDx", manifestJSON(clipJSON("a", R"("walk":{"loopStart":0,"loopEnd":3})"))},
        UnusableFile{"walkDxText", manifestJSON(clipJSON("a", R"("walk":{"loopStart":0,"loopEnd":3,"dx":["a"]})"))},
        UnusableFile{"footTrackWithoutDy",
                     manifestJSON(clipJSON("a", R"("footTrack":{"startFrame":0,"stride":1,"dx":[1]})"))},
        UnusableFile{"startHubNumber", manifestJSON(clipJSON("a", R"("startHub":3)"))},
        UnusableFile{"deepNesting", std::string(100000, '[') + std::string(100000, ']')}),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart of "maskGridFraction": 8.0 and 3.0 have no fractional part and are accepted for
// integer members, while 8.5 voids the file.
TEST(ClipManifest, IntegralNumbersReadAsIntegers) {
    const auto m = build(manifestJSON(clipJSON("a", R"("activeStart":3.0)"),
                                      R"("sitHeight":423,"maskGrid":8.0,"maskStride":2)"));
    // clip() gives a null pointer for an unknown id, so this has to stop the test before the
    // dereference.
    ASSERT_NE(m.clip("a"), nullptr);
    EXPECT_EQ(m.clip("a")->activeStart, 3);
}

// Root members as written, followed by the values the manifest must hold after clamping.
struct RootClamp {
    const char* name;
    const char* root;
    double sitHeight;
    double sitDisplayRatio;
    std::int64_t maskGrid;
    std::int64_t maskStride;
};

class ClipManifestRootClamp : public testing::TestWithParam<RootClamp> {};

TEST_P(ClipManifestRootClamp, ClampsTheRootValues) {
    const auto& c = GetParam();
    const auto m = build(manifestJSON(clipJSON("a"), c.root));
    EXPECT_EQ(m.sitHeight, c.sitHeight);
    EXPECT_DOUBLE_EQ(m.sitDisplayRatio, c.sitDisplayRatio);
    EXPECT_EQ(m.maskGrid, c.maskGrid);
    EXPECT_EQ(m.maskStride, c.maskStride);
    // A root value out of range is corrected and does not void the file, so the clip still loads.
    EXPECT_NE(m.clip("a"), nullptr);
}

// The rows fix the limits: sitHeight is at least 1, the ratio lies in 0.2 to 1.2, the grid is at
// least 8 and the stride at least 1. A grid of 9 stays 9, so it is not rounded to a multiple of 8.
// An absent ratio becomes 0.98, whereas an absent sitHeight voids the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipManifestRootClamp,
    testing::Values(RootClamp{"asWritten", R"("sitHeight":300,"sitDisplayRatio":0.5,"maskGrid":40,"maskStride":3)",
                              300, 0.5, 40, 3},
                    RootClamp{"low", R"("sitHeight":0,"sitDisplayRatio":0.1,"maskGrid":3,"maskStride":0)", 1, 0.2, 8,
                              1},
                    RootClamp{"negative", R"("sitHeight":-5,"sitDisplayRatio":-1,"maskGrid":-40,"maskStride":-6)", 1,
                              0.2, 8, 1},
                    RootClamp{"high", R"("sitHeight":900,"sitDisplayRatio":1.5,"maskGrid":9,"maskStride":2)", 900,
                              1.2, 9, 2},
                    RootClamp{"ratioAbsent", R"("sitHeight":423,"maskGrid":8,"maskStride":1)", 423, 0.98, 8, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Slots are the lenient part of the schema. The decoder skips values that are not text, and the
// manifest then filters names and ids, so a bad slot never costs the clips.
TEST(ClipManifest, SlotsDecodeLeniently) {
    const auto decoded = Diz77ClipManifestFile::decode(manifestJSON(
        "", R"("sitHeight":423,"maskGrid":8,"maskStride":6,"slots":{"walk.loop":7,"bogus":"x","walk.in":"","walk.out":"w2"})"));
    ASSERT_TRUE(decoded && decoded->slots);
    // The number 7 for "walk.loop" is the one skipped value. The unknown name "bogus" and the
    // empty id for "walk.in" are still text, so they count among the three values kept at this
    // stage.
    EXPECT_EQ(decoded->slots->skipped, 1);
    EXPECT_EQ(decoded->slots->values.size(), 3u);

    const auto m = build(manifestJSON(clipJSON("w2"), R"("sitHeight":423,"maskGrid":8,"maskStride":6,"slots":{"walk.loop":7,"bogus":"x","walk.in":"","walk.out":"w2"})"));
    EXPECT_TRUE(m.hasExplicitSlots);
    // The second stage drops the unknown slot name and the empty id. Of the four members one is
    // left, and the built-in table does not fill the gaps.
    EXPECT_EQ(m.slotMap, (Diz77ClipManifest::SlotMap{{PetMotionSlot::walkOut, "w2"}}));

    // A "slots" member of the wrong type is treated as present but empty, with one skip counted.
    // The file stays usable.
    const auto notObject = Diz77ClipManifestFile::decode(
        manifestJSON("", R"("sitHeight":423,"maskGrid":8,"maskStride":6,"slots":"x")"));
    ASSERT_TRUE(notObject && notObject->slots);
    EXPECT_EQ(notObject->slots->skipped, 1);
    EXPECT_TRUE(notObject->slots->values.empty());
}

struct SlotTableCase {
    const char* name;
    const char* slots;  // root member, or "" for none
    bool explicitSlots;
    bool walkLoopResolves;
};

// Walk loop is the probe: the file has the clip "w1", which the built-in table names for that
// slot, so the lookup shows which table is in force.
class ClipManifestSlotTable : public testing::TestWithParam<SlotTableCase> {};

TEST_P(ClipManifestSlotTable, ChoosesBetweenFileAndBuiltInTable) {
    const auto& c = GetParam();
    std::string root = R"("sitHeight":423,"maskGrid":8,"maskStride":6)";
    if (*c.slots) root += std::string(",") + c.slots;
    const auto m = build(manifestJSON(clipJSON("w1"), root));
    EXPECT_EQ(m.hasExplicitSlots, c.explicitSlots);
    // Pins the library to v4, so that the lookup goes to "w1" directly and the result depends on
    // the slot table alone.
    auto params = cliptest::paramsWith(R"("motionLibrary":"v4")");
    V5FallbackNoteSet notes;
    EXPECT_EQ(m.resolvedClip(PetMotionSlot::walkLoop, *params, notes) != nullptr, c.walkLoopResolves);
}

// Absent and null both mean the built-in table. An empty object or a value of the wrong type
// counts as an explicit table without rows, which replaces the built-in one completely, so walk
// loop finds nothing.
INSTANTIATE_TEST_SUITE_P(Cases, ClipManifestSlotTable,
                         testing::Values(SlotTableCase{"absent", "", false, true},
                                         SlotTableCase{"null", R"("slots":null)", false, true},
                                         SlotTableCase{"emptyObject", R"("slots":{})", true, false},
                                         SlotTableCase{"notObject", R"("slots":"x")", true, false},
                                         SlotTableCase{"named", R"("slots":{"walk.loop":"w1"})", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Values that are well-formed but unusable cost just their own entry. A clip needs at least 2
// frames and an fps above 0, so "one" and "zero" go while "two" stays.
TEST(ClipManifest, EntriesAreDroppedOneByOneAndLaterIdsWin) {
    const auto m = build(manifestJSON(clipJSON("a", R"("fps":10)") + "," + clipJSON("one", R"("frames":1)") + "," +
                                      clipJSON("zero", R"("fps":0)") + "," + clipJSON("two", R"("frames":2)") + "," +
                                      clipJSON("a", R"("fps":12)")));
    // Five entries leave two clips: two are dropped, and the second "a" replaces the first.
    EXPECT_EQ(m.clipsByID.size(), 2u);
    ASSERT_NE(m.clip("a"), nullptr);
    EXPECT_EQ(m.clip("a")->fps, 12);
    EXPECT_NE(m.clip("two"), nullptr);
    EXPECT_EQ(m.clip("one"), nullptr);
    EXPECT_EQ(m.clip("zero"), nullptr);
    // Without a folder the path is built relative to ".", with ".mov" added to the entry's file
    // name.
    EXPECT_EQ(m.clip("a")->url, std::filesystem::path(".") / "a.mov");
}

struct ClipFieldCase {
    const char* name;
    const char* extra;
    bool libraryV5;
    bool isV5;
    double scale;
};

class ClipManifestClipField : public testing::TestWithParam<ClipFieldCase> {};

// The flag on the clip and the set of available v5 ids are two records of the same fact, so both
// are compared with one expected value.
TEST_P(ClipManifestClipField, MarksV5AndScales) {
    const auto& c = GetParam();
    const std::string root = c.libraryV5 ? R"("libraryVersion":"v5","sitHeight":423,"maskGrid":8,"maskStride":6)"
                                         : std::string(cliptest::kPlainRoot);
    const auto m = build(manifestJSON(clipJSON("a", c.extra), root));
    ASSERT_NE(m.clip("a"), nullptr);
    EXPECT_EQ(m.clip("a")->isV5, c.isV5);
    EXPECT_EQ(m.v5AvailableIDs.contains("a"), c.isV5);
    EXPECT_DOUBLE_EQ(m.clip("a")->scale, c.scale);
}

// In a main file a clip counts as v5 if the root says "v5" or if both hubs are recognised. One hub
// is not enough, and "sit" without its "H-" prefix is not a hub name. A null scale reads as 1, and
// zero or negative scales are raised to 0.05.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipManifestClipField,
    testing::Values(ClipFieldCase{"plain", R"("scale":null)", false, false, 1},
                    ClipFieldCase{"library", R"("scale":2)", true, true, 2},
                    ClipFieldCase{"bothHubs", R"("startHub":"H-sit","endHub":"H-standR")", false, true, 1},
                    ClipFieldCase{"oneHub", R"("startHub":"H-sit")", false, false, 1},
                    ClipFieldCase{"unknownHub", R"("startHub":"sit","endHub":"H-sit")", false, false, 1},
                    ClipFieldCase{"scaleZero", R"("scale":0)", false, false, 0.05},
                    ClipFieldCase{"scaleNegative", R"("scale":-3)", false, false, 0.05}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClipManifest, HubsAndOptionalBlocksAreCarried) {
    const auto m = build(manifestJSON(clipJSON(
        "a", R"("startHub":"sit","endHub":"H-loaf","walk":{"loopStart":1,"loopEnd":4,"dx":[0,1,2,3,4]},"loop":true,"landingFloorClamp":{"startFrame":2,"stride":1,"liftPx":[1]})")));
    const auto* a = m.clip("a");
    ASSERT_NE(a, nullptr);
    // An unknown hub text empties this one field and the clip survives. A hub that is not text at
    // all voids the file, as in "startHubNumber".
    EXPECT_FALSE(a->startHub.has_value());
    EXPECT_EQ(a->endHub, MotionHub::loaf);
    // The members of the nested "walk" object end up directly on the clip.
    EXPECT_EQ(a->loopStart, 1);
    EXPECT_EQ(a->dx.size(), 5u);
    // The entry gives no such list, and that reads as empty, not as an error.
    EXPECT_TRUE(a->screenX.empty());
    EXPECT_TRUE(a->isLoopClip);
    ASSERT_TRUE(a->landingFloorClamp.has_value());
    EXPECT_EQ(a->landingFloorClamp->startFrame, 2);
}

// Grid and byte count together decide how many whole masks fit. The `stored` flag is separate from
// the count, because bytes can be kept while no mask is usable.
struct MaskCase {
    const char* name;
    std::int64_t grid;
    std::size_t byteCount;
    const char* maskCount;  // "" for absent
    bool lineBreak;
    bool stored;
    std::int64_t expectedCount;
};

class ClipManifestMasks : public testing::TestWithParam<MaskCase> {};

TEST_P(ClipManifestMasks, DecodesStrictBase64AndCountsWholeMasks) {
    const auto& c = GetParam();
    std::string encoded = base64(std::vector<std::uint8_t>(c.byteCount, 0xAA));
    // Inserts a backslash and the letter n, which the JSON parser turns into a real line break
    // inside the string. A raw line break would be invalid JSON and would void the file before the
    // base64 decoder saw it. Position 4 is the border between two groups.
    if (c.lineBreak) encoded.insert(4, "\\n");
    std::string extra = R"("masks":")" + encoded + "\"";
    if (*c.maskCount) extra += std::string(R"(,"maskCount":)") + c.maskCount;
    // The grid comes last so that its number can simply be appended.
    const std::string root = R"("sitHeight":423,"maskStride":6,"maskGrid":)" + std::to_string(c.grid);
    const auto m = build(manifestJSON(clipJSON("a", extra), root));
    ASSERT_NE(m.clip("a"), nullptr);
    EXPECT_EQ(m.masksByID.contains("a"), c.stored);
    EXPECT_EQ(m.clip("a")->maskCount, c.expectedCount);
}

// The counts fit one bit per cell. Grid 40 takes 40 * 40 / 8 = 200 bytes, so 300 bytes hold one
// mask and a remainder that is ignored. Grid 8 takes 8 bytes, so 24 bytes hold three, and
// "maskCount" can lower that but does not remove the bytes. For the huge grid the product does not
// fit 64 bits, and the count must come out as 0.
INSTANTIATE_TEST_SUITE_P(Cases, ClipManifestMasks,
                         testing::Values(MaskCase{"grid40With300Bytes", 40, 300, "", false, true, 1},
                                         MaskCase{"grid8ThreeMasks", 8, 24, "", false, true, 3},
                                         MaskCase{"capByMaskCount", 8, 24, "2", false, true, 2},
                                         MaskCase{"maskCountZero", 8, 24, "0", false, true, 0},
                                         MaskCase{"lineBreak", 8, 24, "", true, false, 0},
                                         MaskCase{"hugeGrid", 9223372036854775807, 24, "", false, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Strict means full padding, at the end only, in the standard alphabet. The rejected texts lack
// padding, have data after it, pad three characters, join two padded texts, contain white space or
// use the URL alphabet.
TEST(ClipManifest, StrictBase64) {
    EXPECT_EQ(decodeStrictBase64("gUA="), (std::vector<std::uint8_t>{0x81, 0x40}));
    EXPECT_EQ(decodeStrictBase64(""), std::vector<std::uint8_t>{});
    for (const char* bad : {"gUA", "gU=A", "g===", "gUA=gUA=", "gU A", "gU\nA", "gU-_"})
        EXPECT_FALSE(decodeStrictBase64(bad).has_value()) << bad;
}

// Both files define "a" and the v5 one wins, while ids found in just one of the files are kept
// from either.
TEST(ClipManifest, V5FileMergesScaledOverTheMainFile) {
    const auto main = manifestJSON(clipJSON("a", R"("fps":10)") + "," + clipJSON("main"),
                                   R"("sitHeight":400,"maskGrid":8,"maskStride":6)");
    const auto v5 = manifestJSON(clipJSON("a", R"("fps":20,"scale":0.5)") + "," + clipJSON("idle.sit.a"),
                                 R"("sitHeight":800,"maskGrid":40,"maskStride":1,"slots":{},"libraryVersion":"v4")");
    const auto m = build(main, v5);
    ASSERT_NE(m.clip("a"), nullptr);
    EXPECT_EQ(m.clip("a")->fps, 20);
    // The clip's own scale is multiplied by the ratio of the sit heights, main over v5: 0.5 * 400
    // / 800 = 0.25. This brings clips drawn for another height to the main file's size.
    EXPECT_DOUBLE_EQ(m.clip("a")->scale, 0.25);
    // Coming from the v5 file is what counts, since that file's own "libraryVersion" says "v4"
    // here.
    EXPECT_TRUE(m.clip("a")->isV5);
    EXPECT_FALSE(m.clip("main")->isV5);
    EXPECT_EQ(m.v5AvailableIDs, (ClipIDSet{"a", "idle.sit.a"}));
    // Only the main file's root values count.
    EXPECT_EQ(m.maskGrid, 8);
    EXPECT_EQ(m.maskStride, 6);
    // The v5 file holds an empty "slots" object, which would count as an explicit table if it
    // stood in the main file.
    EXPECT_FALSE(m.hasExplicitSlots);
}

TEST(ClipManifest, V5FileScaleCases) {
    const auto zeroSit = build(manifestJSON(clipJSON("m"), R"("sitHeight":300,"maskGrid":8,"maskStride":6)"),
                               manifestJSON(clipJSON("v"), R"("sitHeight":0,"maskGrid":8,"maskStride":6)"));
    // The v5 sit height of 0 is raised to 1 before the division, so the scale is 300 / 1 and not
    // infinite.
    EXPECT_DOUBLE_EQ(zeroSit.clip("v")->scale, 300);

    // Without a main file: scaled from 423, masks read with grid 40.
    const auto v5Only = build(std::nullopt, manifestJSON(clipJSON("v", R"("masks":")" +
                                                                           base64(std::vector<std::uint8_t>(200, 1)) +
                                                                           "\""),
                                                         R"("sitHeight":846,"maskGrid":8,"maskStride":6)"));
    // 423 / 846 = 0.5, with the default height standing in for the main file's.
    EXPECT_DOUBLE_EQ(v5Only.clip("v")->scale, 0.5);
    // 200 bytes are exactly one mask at grid 40. With the v5 file's own grid of 8 they would count
    // as 25.
    EXPECT_EQ(v5Only.clip("v")->maskCount, 1);
    EXPECT_EQ(v5Only.sitHeight, 423);

    // The v5 text lacks "maskGrid", so it is refused as a whole, but the main file's clips are not
    // touched by that.
    const auto noGrid = build(manifestJSON(clipJSON("m")),
                              R"({"sitHeight":423,"maskStride":6,"clips":[)" + clipJSON("v") + "]}");
    EXPECT_EQ(noGrid.clip("v"), nullptr);
    EXPECT_NE(noGrid.clip("m"), nullptr);
}

// The values here have valid types but sit at the edges of their ranges, so they get past the
// decoder and reach the frame arithmetic. That arithmetic must neither overflow nor give frames
// outside the clip.
TEST(ClipManifest, HostileNumbersLoadAndStayHarmless) {
    const auto m = build(manifestJSON(
        clipJSON("a", R"("frames":9223372036854775807,"activeStart":-9223372036854775808,"activeEnd":9223372036854775807,"exits":[9223372036854775807,-9223372036854775808,0],"walk":{"loopStart":-9223372036854775808,"loopEnd":9223372036854775807,"dx":[1,2]},"frameScale":[1e308,-1e308],"loop":true)") +
            "," + clipJSON("b", R"("frames":-9223372036854775808)"),
        R"("sitHeight":1e308,"sitDisplayRatio":1e308,"maskGrid":9223372036854775807,"maskStride":9223372036854775807)"));
    const auto* a = m.clip("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(m.clip("b"), nullptr);
    // Whatever the entry says, the result must satisfy totalFrames >= 1 and activeStart <=
    // activeEnd.
    const auto whole = a->exitFrames();
    EXPECT_GE(whole.totalFrames, 1);
    EXPECT_LE(whole.activeStart, whole.activeEnd);
    // Runs 2 * 3 * 3 = 18 combinations of looping, start and optional end, with the extremes of
    // the type among them.
    for (const bool looping : {false, true})
        for (const std::int64_t start : {INT64_MIN, std::int64_t{0}, INT64_MAX})
            for (const auto end : {std::optional<std::int64_t>{}, std::optional<std::int64_t>{INT64_MIN},
                                   std::optional<std::int64_t>{INT64_MAX}}) {
                const auto t = a->exitFramesForStep(looping, start, end);
                EXPECT_GE(t.totalFrames, 1);
                EXPECT_LE(t.activeStart, t.activeEnd);
                // The end is an index and not a count, so it must stay below the total.
                EXPECT_LT(t.activeEnd, t.totalFrames);
            }
    // A position past the end takes the last entry, -1e308, and one before the start takes the
    // first, 1e308. The result is then limited to 0.5 to 1.4, which is why the far right gives the
    // lower limit.
    EXPECT_EQ(a->frameScaleAt(1e300), 0.5);
    EXPECT_EQ(a->frameScaleAt(-1e300), 1.4);
    EXPECT_FALSE(a->walkFrameAdvance(INT64_MAX, INT64_MIN, 1e300).has_value());
    // The clip has no masks, so there must be no answer, whatever the frame index.
    EXPECT_FALSE(m.hitMask("a", INT64_MAX).has_value());
    // The sit height is 1e308 at this point, so the canvas calculation must still come to a
    // positive width.
    const auto canvas = m.canvasSize(100);
    EXPECT_GT(canvas.width, 0);
}

// Uses real files, since the check asks whether the movie exists. "second.mov" is deliberately not
// created.
TEST(ClipManifest, MovieCheckDropsEntriesWithoutTheirMovie) {
    cliptest::ScratchFolder scratch;
    scratch.touch("first.mov");
    scratch.touch("a b.mov");
    scratch.write("zaduvuz_clips.json",
                  manifestJSON(R"({"id":"a","file":"first","frames":10,"fps":24,"width":1,"height":1,"anchorX":0,"footY":0,"nativeFacingLeft":false},)"
                               R"({"id":"a","file":"second","frames":10,"fps":30,"width":1,"height":1,"anchorX":0,"footY":0,"nativeFacingLeft":false},)"
                               R"({"id":"spaced","file":"a b","frames":10,"fps":30,"width":1,"height":1,"anchorX":0,"footY":0,"nativeFacingLeft":false},)"
                               R"({"id":"escape","file":"../first","frames":10,"fps":30,"width":1,"height":1,"anchorX":0,"footY":0,"nativeFacingLeft":false},)"
                               R"({"id":"nul","file":"first.mov\u0000x","frames":10,"fps":30,"width":1,"height":1,"anchorX":0,"footY":0,"nativeFacingLeft":false})"));
    const auto checked = Diz77ClipManifest::load(&scratch.folder(), "zaduvuz_clips.json", MovieCheck::require);
    ASSERT_NE(checked.clip("a"), nullptr);
    // The later "a" names the absent movie and is dropped before it can replace the earlier one,
    // so 24 stays. With the check skipped below, the later entry wins with 30.
    EXPECT_EQ(checked.clip("a")->fps, 24);
    EXPECT_EQ(checked.clip("a")->url, scratch.root() / "first.mov");
    EXPECT_NE(checked.clip("spaced"), nullptr);
    // The name steps out of the folder, so the entry must not load.
    EXPECT_EQ(checked.clip("escape"), nullptr);
    // The JSON escape becomes a real zero character in the name. Cut at that character, the name
    // would be "first.mov", which exists, so a check on a C string would let it pass.
    EXPECT_EQ(checked.clip("nul"), nullptr);
    EXPECT_FALSE(checked.typingManifest.has_value());

    const auto unchecked = Diz77ClipManifest::load(&scratch.folder(), "zaduvuz_clips.json", MovieCheck::skip);
    EXPECT_EQ(unchecked.clip("a")->fps, 30);
}

// Slot resolution under the motion library in effect.
struct ResolutionCase {
    const char* name;
    MotionLibraryVersion library;
    std::vector<const char*> v5Clips;  // loaded from the v5 file
    PetMotionSlot slot;
    const char* expected;  // "" for none
    const char* note;      // "" for no note
};

class ClipManifestResolution : public testing::TestWithParam<ResolutionCase> {};

TEST_P(ClipManifestResolution, ResolvesSlotsNewerToOlder) {
    const auto& c = GetParam();
    std::string v5Clips;
    for (const char* id : c.v5Clips) v5Clips += (v5Clips.empty() ? "" : ",") + clipJSON(id);
    // The main file supplies the older clips that a lookup can fall back to, and it is the same
    // for all rows.
    const auto m = build(manifestJSON(clipJSON("w1") + "," + clipJSON("j3") + "," + clipJSON("standtosit")),
                         manifestJSON(v5Clips));
    MacMotionParamsStore params;
    // The override fixes the library for this store, so the row does not depend on the default.
    params.setDebugMotionLibraryOverride(c.library);
    V5FallbackNoteSet notes;
    // Looks up twice with the same note set: the answer must be the same, and a fallback must
    // leave one note, not two.
    for (int i = 0; i < 2; ++i) {
        const auto* clip = m.resolvedClip(c.slot, params, notes);
        EXPECT_EQ(clip ? clip->id : "", c.expected);
    }
    EXPECT_EQ(notes.size(), *c.note ? 1u : 0u);
    if (*c.note) {
        EXPECT_TRUE(notes.contains(c.note));
    }
}

// A note appears when v5 clips are loaded and the slot has a v5 id, but the older clip is used.
// That is why "v5Missing" loads "jump.big", an unrelated clip. With no v5 clips, under v4, or for
// a slot without a v5 id, the older clip is used silently. In "alternate" another v5 clip is
// preferred to the older "standtosit".
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipManifestResolution,
    testing::Values(
        ResolutionCase{"v5Clip", MotionLibraryVersion::v5, {"loco.walkR"}, PetMotionSlot::walkLoop, "loco.walkR", ""},
        ResolutionCase{"v5Missing", MotionLibraryVersion::v5, {"jump.big"}, PetMotionSlot::walkLoop, "w1",
                       "v5: fallback loco.walkR -> w1"},
        ResolutionCase{"alternate", MotionLibraryVersion::v5, {"tr.standRToSit"}, PetMotionSlot::sitDown,
                       "tr.standRToSit", ""},
        ResolutionCase{"noV5Row", MotionLibraryVersion::v5, {"loco.walkR"}, PetMotionSlot::jumpLand, "j3", ""},
        ResolutionCase{"v4", MotionLibraryVersion::v4, {"loco.walkR"}, PetMotionSlot::walkLoop, "w1", ""},
        ResolutionCase{"noV5Loaded", MotionLibraryVersion::v5, {}, PetMotionSlot::walkLoop, "w1", ""},
        ResolutionCase{"nothing", MotionLibraryVersion::v5, {"jump.big"}, PetMotionSlot::fallLand, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nappaw
