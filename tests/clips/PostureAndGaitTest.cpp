// Posture transition clips, hubs of clip ids, and walk gaits.
#include <gtest/gtest.h>

#include <string>

#include "ClipTestSupport.hpp"
#include "clips/Diz77ClipManifest.hpp"
#include "clips/Diz77PostureClips.hpp"
#include "clips/Diz77WalkGait.hpp"

namespace nappaw {
namespace {

using cliptest::PrintTo;

// Sets an id and 30 frames at 30 fps and leaves the other fields at their defaults, so a test
// fills in just the fields it depends on.
Diz77ClipInfo namedClip(std::string id) {
    Diz77ClipInfo c;
    c.id = std::move(id);
    c.frames = 30;
    c.fps = 30;
    return c;
}

TEST(PostureClips, SitDownClipPrefersTheRightFacingOne) {
    Diz77ClipManifest catalog;
    // Map key and clip id are the same string, so the id checks below show which lookup supplied
    // the clip.
    for (const char* id : {"tr.standLToSit", "tr.standRToSit"}) catalog.clipsByID.emplace(id, namedClip(id));
    Diz77PostureClips clips;
    clips.sitDown = "tr.standLToSit";
    clips.sitDownRight = "tr.standRToSit";

    // The first argument is the facing-left flag. False tries sitDownRight first; true yields
    // sitDown even though a right-facing clip is available.
    auto right = clips.sitDownClip(false, catalog);
    ASSERT_TRUE(right);
    EXPECT_EQ(right->clip->id, "tr.standRToSit");
    EXPECT_TRUE(right->isRightDedicated);

    auto left = clips.sitDownClip(true, catalog);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->clip->id, "tr.standLToSit");
    EXPECT_FALSE(left->isRightDedicated);

    clips.sitDownRight = "t5";  // not in the catalog
    // The id is set but its lookup fails, so the request falls back to sitDown. The dedicated flag
    // has to drop to false as well, because the clip returned is no longer the right-facing one.
    right = clips.sitDownClip(false, catalog);
    ASSERT_TRUE(right);
    EXPECT_EQ(right->clip->id, "tr.standLToSit");
    EXPECT_FALSE(right->isRightDedicated);

    clips.sitDown = "standtosit";
    // With neither id in the catalog there is nothing left to fall back on and the result is
    // empty. Posture clips with no ids set end the same way.
    EXPECT_FALSE(clips.sitDownClip(false, catalog));
    EXPECT_FALSE(Diz77PostureClips{}.sitDownClip(false, catalog));
}

struct HubCase {
    // Used as the gtest parameter name, so it must be unique within the suite and hold just
    // letters, digits and underscores.
    const char* name;
    std::optional<std::string_view> clip;
    Diz77PostureClips::PoseHints hints;
    MotionHub expected;
};

class PostureHubs : public testing::TestWithParam<HubCase> {};

TEST_P(PostureHubs, ClassifiesClipIds) {
    EXPECT_EQ(Diz77PostureClips::hubForClip(GetParam().clip, GetParam().hints), GetParam().expected);
}

// The rows fix the precedence. A recognized id beats the hints: loaftwitch stays a loaf although
// standing is set. The curl id must match in full, so idle.curl2 ends as sit, and hang.drop is a
// fall despite its prefix. For an unrecognized id lying wins over standing, standing picks its
// side from facingLeft, and no hint at all gives sit.
INSTANTIATE_TEST_SUITE_P(
    Cases, PostureHubs,
    testing::Values(HubCase{"curl", "idle.curl", {}, MotionHub::curl},
                    HubCase{"notExact", "idle.curl2", {}, MotionHub::sit},
                    HubCase{"loaf", "loaftwitch", {.standing = true}, MotionHub::loaf},
                    HubCase{"pounceLandsInALoaf", "wpounce", {}, MotionHub::loaf},
                    HubCase{"peekIsDoneLying", "wpeek", {}, MotionHub::loaf},
                    HubCase{"crouch", "tr.standLToCrouch", {}, MotionHub::crouch},
                    HubCase{"hang", "wh", {}, MotionHub::hang},
                    HubCase{"dropFalls", "hang.drop", {}, MotionHub::fallAir},
                    HubCase{"turnFollowsFacing", "tr.turnR2L", {.facingLeft = true}, MotionHub::standL},
                    HubCase{"walkRight", "loco.walkR", {}, MotionHub::standR},
                    HubCase{"unknownSitting", "jump.big", {}, MotionHub::sit},
                    HubCase{"unknownStanding", "jump.big", {.standing = true, .facingLeft = true}, MotionHub::standL},
                    HubCase{"restingWins", "jump.big", {.standing = true, .lying = true}, MotionHub::curl},
                    HubCase{"dozingNoClip", std::nullopt, {.dozing = true}, MotionHub::curl},
                    HubCase{"noClipStanding", std::nullopt, {.standing = true}, MotionHub::standR}),
    [](const auto& info) { return std::string(info.param.name); });

// --- walk gait ---

Diz77ClipInfo walkClip(std::string id, std::int64_t loopStart, std::int64_t loopEnd, std::vector<double> dx) {
    auto c = namedClip(std::move(id));
    c.loopStart = loopStart;
    c.loopEnd = loopEnd;
    c.dx = std::move(dx);
    return c;
}

// Foot positions indexed by frame, with uneven steps: 2 px per frame up to frame 2, then 6 px. The
// loop 2 to 5 therefore covers 22 - 4 = 18 px, and 5 is the last valid index. The unevenness lets
// a test tell a table lookup from an even spread.
const std::vector<double> kDx = {0, 2, 4, 10, 16, 22};

// Loops that must not yield a gait. Loop 2 to 6 fails because the six-entry table stops at index
// 5, and a loop that moves just 1 - 0 = 1 px is too short to count as walking.
struct NoGaitCase {
    const char* name;
    std::optional<std::int64_t> loopStart;
    std::optional<std::int64_t> loopEnd;
    std::vector<double> dx;
};

class WalkGaitAbsent : public testing::TestWithParam<NoGaitCase> {};

TEST_P(WalkGaitAbsent, HasNoGaitAndNoTravel) {
    auto c = namedClip("walk");
    c.loopStart = GetParam().loopStart;
    c.loopEnd = GetParam().loopEnd;
    c.dx = GetParam().dx;
    MacMotionParamsStore params;
    EXPECT_FALSE(Diz77WalkGait::make(c, params));
    // Travel is checked just for rows with a negative start. The optional is tested before it is
    // read, since the noLoop row leaves it empty.
    if (GetParam().loopStart && *GetParam().loopStart < 0) {
        EXPECT_FALSE(c.walkFrameAdvance(1, 0, 3));
    }
}

// A negative loop start or a loop past the foot table is no loop (never read out of range).
INSTANTIATE_TEST_SUITE_P(
    Cases, WalkGaitAbsent,
    testing::Values(NoGaitCase{"noLoop", std::nullopt, std::nullopt, kDx}, NoGaitCase{"sameFrames", 3, 3, kDx},
                    NoGaitCase{"shortTable", 2, 6, kDx}, NoGaitCase{"oneClipPixel", 0, 1, {0, 1, 5}},
                    NoGaitCase{"negativeStart", -2, 4, kDx}, NoGaitCase{"bothNegative", -4, -1, kDx},
                    NoGaitCase{"emptyTable", 0, 3, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct GaitRateCase {
    const char* name;
    std::string id;
    bool isV5;
    // Whether the clip carries cyclePx and cycleFrames. With them a walk clip ignores
    // walkAverageRate: walkFixed asks for 3 and still gets 2.0.
    bool cycleFields;
    std::optional<double> targetRate;
    const char* params;
    float rate;
    double travelGain;
};

class WalkGaitRate : public testing::TestWithParam<GaitRateCase> {};

TEST_P(WalkGaitRate, LoopRateByLibraryAndClip) {
    const auto& c = GetParam();
    auto clip = walkClip(c.id, 2, 5, kDx);
    clip.isV5 = c.isV5;
    clip.targetRate = c.targetRate;
    if (c.cycleFields) {
        // These agree with the loop itself, 18 px over 5 - 2 = 3 frames, so the rows differ in
        // whether the fields are present and not in the distance.
        clip.cyclePx = 18;
        clip.cycleFrames = 3;
    }
    const auto params = cliptest::paramsWith(c.params);
    const auto gait = Diz77WalkGait::make(clip, *params);
    ASSERT_TRUE(gait);
    ASSERT_EQ(gait->segments.size(), 1u);
    EXPECT_EQ(gait->segments[0], (Diz77WalkGait::Segment{2, 5, c.rate}));
    EXPECT_DOUBLE_EQ(gait->travelGain, c.travelGain);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WalkGaitRate,
    testing::Values(GaitRateCase{"tunedDefault", "walk", false, false, {}, "", 2.0f, 1.0},
                    GaitRateCase{"tunedLow", "walk", false, false, {}, R"("walkAverageRate":0.5,"walkTravelGain":1.5)",
                                 1.0f, 1.5},
                    GaitRateCase{"tunedHigh", "walk", false, false, {}, R"("walkAverageRate":3)", 2.5f, 1.0},
                    GaitRateCase{"walkFixed", "walk", false, true, {}, R"("walkAverageRate":3)", 2.0f, 1.0},
                    GaitRateCase{"run", "run", false, true, {}, "", 1.35f, 1.0},
                    GaitRateCase{"wl", "wl", false, true, {}, "", 1.55f, 1.0},
                    GaitRateCase{"other", "w1", false, true, {}, "", 2.3f, 1.0},
                    GaitRateCase{"trotSlow", "loco.trotR", true, false, 0.6, R"("walkTravelGain":3)", 0.8f, 1.0},
                    GaitRateCase{"trot", "loco.trotR", true, false, {}, "", 1.15f, 1.0},
                    GaitRateCase{"walkR", "loco.walkR", true, false, {}, "", 1.0f, 1.0},
                    GaitRateCase{"walkRFast", "loco.walkR", true, false, 4.0, "", 2.5f, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WalkGait, FieldsFromTheClip) {
    MacMotionParamsStore params;
    auto v4 = walkClip("walk", 2, 5, kDx);
    v4.screenX = {1, 2, 3, 4, 5, 6};
    v4.scale = 0.5;
    const auto g4 = Diz77WalkGait::make(v4, params);
    ASSERT_TRUE(g4);
    EXPECT_EQ(g4->introStart, 2);
    EXPECT_EQ(g4->introPx, 0);
    EXPECT_EQ(g4->cyclePx, 18);
    EXPECT_EQ(g4->screenX.size(), 6u);
    EXPECT_EQ(g4->scale, 0.5);

    auto v5 = walkClip("loco.walkR", 2, 5, kDx);
    v5.isV5 = true;
    // The loop end is index 5 and this table stops at 2, so the gait drops the whole table instead
    // of keeping a short one.
    v5.screenX = {1, 2, 3};  // does not reach the loop end
    const auto g5 = Diz77WalkGait::make(v5, params);
    ASSERT_TRUE(g5);
    // The V5 gait includes the lead-in from frame 0, which covers 4 - 0 = 4 px before the loop.
    // The V4 gait above begins at its loop start and so has no intro distance.
    EXPECT_EQ(g5->introStart, 0);
    EXPECT_EQ(g5->introPx, 4);
    EXPECT_TRUE(g5->screenX.empty());
}

TEST(WalkGait, RatesCycleAndScreenOffset) {
    Diz77WalkGait gait;
    EXPECT_EQ(gait.rateAtFrame(3), 1.0f);
    // A gait without segments still reports 0.05 seconds and not zero, which keeps the speed
    // division defined.
    EXPECT_EQ(gait.cycleSeconds(1).second, 0.05);
    gait.segments = {{0, 10, 1.0f}, {10, 20, 2.0f}};
    EXPECT_EQ(gait.rateAtFrame(9.9), 1.0f);
    // Segments include their start and exclude their end: frame 10 belongs to the second one, and
    // frame 20 is outside both and gets the neutral rate 1.
    EXPECT_EQ(gait.rateAtFrame(10), 2.0f);
    EXPECT_EQ(gait.rateAtFrame(20), 1.0f);
    EXPECT_EQ(gait.rateAtFrame(-3), 1.0f);

    gait.segments = {{0, 30, 2.0f}};
    gait.cyclePx = 60;
    gait.scale = 0.5;
    gait.travelGain = 2;
    const auto [speed, seconds] = gait.cycleSeconds(0.25);
    EXPECT_DOUBLE_EQ(seconds, 0.25);
    // One cycle covers 0.25 * 60 * 0.5 * 2 = 15 px in 0.25 seconds, so the speed is 60 px per
    // second.
    EXPECT_DOUBLE_EQ(speed, 0.25 * 60 * 0.5 * 2 / 0.25);

    // The offset is the screen movement since frame 0 minus the foot travel: index 2 gives 17 - 10
    // - 2 = 5. Scale is still 0.5 here and is not applied. Index 3 exists in screenX but not in
    // dx, so it gives 0 like the other indexes out of range.
    gait.dx = {0, 1, 2};
    gait.screenX = {10, 13, 17, 20};
    const std::vector<std::pair<std::int64_t, double>> offsets = {{0, 0}, {1, 2}, {2, 5}, {3, 0}, {-1, 0}, {99, 0}};
    for (const auto& [index, expected] : offsets) EXPECT_EQ(gait.screenOffset(index), expected) << index;
}

struct AdvanceCase {
    const char* name;
    bool isV5;
    std::int64_t loops;
    std::int64_t startFrame;
    double frame;
    double expected;
};

class WalkFrameAdvance : public testing::TestWithParam<AdvanceCase> {};

TEST_P(WalkFrameAdvance, FeetTravel) {
    const auto& c = GetParam();
    auto clip = walkClip("w", 2, 5, kDx);  // loop 2 … 5, one cycle is 18 px
    clip.isV5 = c.isV5;
    const auto travel = clip.walkFrameAdvance(c.loops, c.startFrame, c.frame);
    ASSERT_TRUE(travel);
    EXPECT_DOUBLE_EQ(*travel, c.expected);
}

// V4 spreads the distance from start to loop end evenly: 18 * 1.5 / 3 = 9. V5 interpolates in the
// table: frame 2.5 lies midway between 4 and 10, giving 7. A V5 wrap adds start to loop end and
// loop start to frame, 12 + 6 from frame 3, and a second wrap adds a full 18. A frame before the
// start gives 0, never negative travel, and a start of -7 counts as frame 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, WalkFrameAdvance,
    testing::Values(AdvanceCase{"v4Half", false, 0, 2, 3.5, 9},
                    AdvanceCase{"v4BeforeStart", false, 0, 3, 1, 0},
                    AdvanceCase{"v4AtLoopEnd", false, 0, 5, 5, 0},
                    AdvanceCase{"v4OneWrap", false, 1, 2, 2, 18},
                    AdvanceCase{"v4TwoWraps", false, 2, 2, 2, 36},
                    AdvanceCase{"v5Interpolated", true, 0, 0, 2.5, 7},
                    AdvanceCase{"v5BeforeStart", true, 0, 4, 1, 0},
                    AdvanceCase{"v5OneWrap", true, 1, 3, 3, 12 + 6},
                    AdvanceCase{"v5TwoWraps", true, 2, 3, 3, 18 + 12 + 6},
                    AdvanceCase{"startClamped", false, 0, -7, 3.5, 22 * 3.5 / 5}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nappaw
