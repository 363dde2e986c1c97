// The window-top queries: random leaps, anchors near a point, free stretches, catching.
#include <gtest/gtest.h>

#include <algorithm>

#include "windows/perchtrack/PerchTrackFixture.hpp"

namespace nappaw::perchtrack {
namespace {

using Anchor = WindowPerchAnchor;

// Five side-by-side windows, each a candidate; the last put is the frontmost.
class RandomPerchTest : public PerchTrackTest, public ::testing::WithParamInterface<std::tuple<double, bool, std::uint32_t>> {
protected:
    // The windows are 300 wide and start 320 apart, so a gap of 20 keeps them from covering each
    // other and leaves all five tops free.
    void SetUp() override {
        for (std::uint32_t id = 1; id <= 5; ++id) putWindow(id, {(id - 1) * 320.0, 300, 300, 400});
    }
};

// The first number drawn picks the window and the second the place on it. 0.5 of three windows is
// 1.5, so index 1, window 4; 0.9999 gives index 2, window 3. With window 5 excluded the three in
// question are 4, 3 and 2, so the same draw gives window 2.
TEST_P(RandomPerchTest, PicksOnlyAmongTheThreeFrontmost) {
    const auto [unit, excludeFront, expected] = GetParam();
    random.push(unit);
    random.push(0.5);
    const auto anchor = tracker->randomPerchAnchor(excludeFront ? std::optional<std::uint32_t>(5) : std::nullopt, 0);
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->windowID, expected);
    EXPECT_EQ(anchor->restPosture, WindowRestPosture::sitting);
}

INSTANTIATE_TEST_SUITE_P(Draws, RandomPerchTest,
                         ::testing::Values(std::tuple{0.0, false, 5u}, std::tuple{0.5, false, 4u},
                                           std::tuple{0.9999, false, 3u}, std::tuple{0.9999, true, 2u}));

TEST_F(PerchTrackTest, RandomPerchNeverLeavesTheThreeFrontmost) {
    for (std::uint32_t id = 1; id <= 5; ++id) putWindow(id, {(id - 1) * 320.0, 300, 300, 400});
    // Declared before the tracker that draws from it, so it is destroyed after it.
    SeededRandom seeded(99);
    WindowPerchTracker own(loop, seeded);
    own.attachWindowList(mainList, nullptr, kOwnPID);
    own.spaceProvider = [this] { return space; };
    for (int draw = 0; draw < 200; ++draw) {
        // Where the unit cases above check chosen draws, this takes 200 from a fixed seed, so a
        // failure can be repeated.
        const auto anchor = own.randomPerchAnchor(std::nullopt, 800);
        ASSERT_TRUE(anchor);
        EXPECT_GE(anchor->windowID, 3u);
    }
}

struct SpanDrawCase {
    const char* name;
    // The furniture is 420 wide, so with its 24 pt margin it reaches past 752 in every case and
    // leaves only the part to its left.
    double furnitureMinX;  // cuts the window's stretch [340, 752] at furnitureMinX - 24
    double unit;
    double preferredX;
    double expectedX;
};

class RandomPerchSpanTest : public PerchTrackTest, public ::testing::WithParamInterface<SpanDrawCase> {};

// The drawn x and the preferred x are both kept inside the inset stretch before they are mixed.
// For a stretch of [340, 440] that is [358, 422]: a draw of 0.5 is 390, a preferred x of 0 becomes
// 358, and the mix is about 378.8.
TEST_P(RandomPerchSpanTest, DrawsInsideTheInsetStretch) {
    const SpanDrawCase& c = GetParam();
    putWindow(7, {200, 300, 600, 400});
    space->furnitureRect = {c.furnitureMinX, 250, 420, 50};  // in the window's headroom
    random.push(0);  // the one candidate
    random.push(c.unit);
    const auto anchor = tracker->randomPerchAnchor(std::nullopt, c.preferredX);
    ASSERT_TRUE(anchor);
    EXPECT_NEAR(anchor->windowRect.minX() + anchor->anchorOffsetX, c.expectedX, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Stretches, RandomPerchSpanTest,
    ::testing::Values(
        // 100 wide [340, 440]: inset 18 each side, 0.65 of the draw and 0.35 of the preferred x.
        SpanDrawCase{"wideLowDrawFarLeft", 464, 0, 0, 358},
        SpanDrawCase{"wideHighDrawFarRight", 464, 1, 5000, 422},
        SpanDrawCase{"wideMixed", 464, 0.5, 390, 0.65 * 390 + 0.35 * 390},
        SpanDrawCase{"wideMixedPreferredLeft", 464, 0.5, 0, 0.65 * 390 + 0.35 * 358},
        // 20 wide [340, 360]: inset 4.
        SpanDrawCase{"narrowHighDraw", 384, 1, 5000, 356}),
    [](const auto& info) { return std::string(info.param.name); });

// The anchors come front to back, so window 2 is first. Each offset counts from its own window's
// left side: a target of 1000 lies left of window 2's stretch and gives 1040 - 900 = 140, but
// right of window 1's and gives 752 - 200 = 552.
TEST_F(PerchTrackTest, PerchAnchorsGiveEachCandidateItsPointNearestTheTarget) {
    putWindow(1, {200, 300, 600, 400});  // stretch [340, 752]
    putWindow(2, {900, 500, 500, 300});  // in front: stretch [1040, 1352]
    const auto near100 = tracker->perchAnchors(100);
    ASSERT_EQ(near100.size(), 2u);
    EXPECT_EQ(near100[0], (Anchor{.windowID = 2, .windowRect = {900, 500, 500, 300}, .anchorOffsetX = 140}));
    EXPECT_EQ(near100[1], (Anchor{.windowID = 1, .windowRect = {200, 300, 600, 400}, .anchorOffsetX = 140}));
    const auto near500 = tracker->perchAnchors(500);
    EXPECT_DOUBLE_EQ(near500[1].anchorOffsetX, 300);
    const auto near1000 = tracker->perchAnchors(1000);
    EXPECT_DOUBLE_EQ(near1000[0].anchorOffsetX, 140);
    EXPECT_DOUBLE_EQ(near1000[1].anchorOffsetX, 552);
}

class SpansTest : public PerchTrackTest {
protected:
    // The cut leaves two stretches, [340, 476] with 136 pt and [624, 952] with 328 pt. The
    // furniture is widened by 24 on either side.
    void SetUp() override {
        putWindow(7, {200, 300, 800, 400});        // stretch [340, 952]
        space->furnitureRect = {500, 250, 100, 50};  // cuts [476, 624]
    }
};

// The widest stretch wins even though the preferred x of 100 is closer to the other one. The x is
// then moved to the nearest end, 624, which is 424 from the window's left side.
TEST_F(SpansTest, WidestStretchPlacesThePreferredXOnIt) {
    const auto widest = tracker->widestUnoccludedSpan(7, 100);
    ASSERT_TRUE(widest);
    EXPECT_EQ(widest->second, (PerchSpan{624, 952}));
    EXPECT_DOUBLE_EQ(widest->first.anchorOffsetX, 424);
    EXPECT_FALSE(tracker->widestUnoccludedSpan(8, 100));
}

struct NearSpanCase {
    double x;
    PerchSpan expected;
};

class NearSpanTest : public SpansTest, public ::testing::WithParamInterface<NearSpanCase> {};

// An x inside the gap goes to the stretch whose end is closer: 500 is 24 from 476 and 124 from
// 624, while 560 is 84 from the first and 64 from the second. strollSpan must agree with
// unoccludedSpan at each point.
TEST_P(NearSpanTest, ContainingElseNearestEnd) {
    EXPECT_EQ(tracker->unoccludedSpan(7, GetParam().x), GetParam().expected);
    EXPECT_EQ(tracker->strollSpan(7, GetParam().x), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Points, NearSpanTest,
                         ::testing::Values(NearSpanCase{400, {340, 476}}, NearSpanCase{500, {340, 476}},
                                           NearSpanCase{560, {624, 952}}, NearSpanCase{700, {624, 952}},
                                           NearSpanCase{2000, {624, 952}}, NearSpanCase{0, {340, 476}}));

TEST_F(SpansTest, StrollSpanOfAWindowThatIsNoCandidateIsNone) {
    EXPECT_FALSE(tracker->strollSpan(99, 400));
    putWindow(8, {0, 0, 1600, 980});  // maximised, in front of everything
    // Window 7 is still in the list, but the window in front covers its top, so no stretch is left
    // to walk on.
    EXPECT_FALSE(tracker->strollSpan(7, 400));
}

constexpr double kQueryPet = 80;  // the fixture's pet size

// A pet at the point query: the band runs from 14 above the stand line to 0.9 P below it,
// and 14 pt past either end of a stretch.
struct PointCatchCase {
    const char* name;
    double x;
    double yFromStand;
    bool caught;
};

class PointCatchTest : public PerchTrackTest, public ::testing::WithParamInterface<PointCatchCase> {};

// With P at 80 the stand line is at 264.8 and the band runs from 250.8 to 336.8. The slack at the
// ends decides only whether the pet is caught: at x 766 the anchor is put back on the stretch, so
// its offset is 552 and not 566.
TEST_P(PointCatchTest, Band) {
    const PointCatchCase& c = GetParam();
    putWindow(7, {200, 300, 600, 400});  // stretch [340, 752]
    const double stand = 300 - 0.44 * kPet;
    const auto anchor = tracker->catchingWindow(c.x, stand + c.yFromStand);
    EXPECT_EQ(anchor.has_value(), c.caught);
    EXPECT_TRUE(tracker->hasFallSnapshot);  // the missing cache was filled
    if (anchor) {
        EXPECT_EQ(*anchor, (Anchor{.windowID = 7, .windowRect = {200, 300, 600, 400},
                                   .anchorOffsetX = std::clamp(c.x - 200, 140.0, 552.0)}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Points, PointCatchTest,
    ::testing::Values(PointCatchCase{"fifteenAbove", 500, -15, false}, PointCatchCase{"fourteenAbove", 500, -14, true},
                      PointCatchCase{"onTheLine", 500, 0, true}, PointCatchCase{"deepestBelow", 500, 0.9 * kQueryPet, true},
                      PointCatchCase{"tooDeep", 500, 0.9 * kQueryPet + 0.5, false},
                      PointCatchCase{"rightSlack", 766, 0, true}, PointCatchCase{"pastRightSlack", 767, 0, false},
                      PointCatchCase{"leftSlack", 326, 0, true}, PointCatchCase{"pastLeftSlack", 325, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PerchTrackTest, PointCatchTakesTheNearestStandLine) {
    putWindow(1, {200, 300, 600, 400});
    putWindow(2, {250, 340, 600, 400});  // in front, 40 lower; its own stretch starts at 390
    // y is 299.8. That is 35 below window 1's stand line at 264.8, still within the 72 pt of its
    // band, but only 5 above window 2's at 304.8.
    const double y = 340 - 0.44 * kPet - 5;
    const auto anchor = tracker->catchingWindow(500, y);
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->windowID, 2u);
}

struct FallCatchCase {
    const char* name;
    double fromY;
    double toY;
    bool excludeIt;
    bool caught;
};

class FallCatchTest : public PerchTrackTest, public ::testing::WithParamInterface<FallCatchCase> {};

// This form takes the y before and after a frame. The pet must move down, end no higher than 4
// above the stand line, 290.8, and start no lower than 14 below it, 308.8. So 299 to 300 is caught
// although both lie past the line, and the same move upwards is not.
TEST_P(FallCatchTest, OnlyADownwardCrossingOfTheStandLine) {
    const FallCatchCase& c = GetParam();
    putWindow(7, {200, 330, 600, 400});  // stand line 294.8
    const auto anchor =
        tracker->catchingWindow(500, c.fromY, c.toY, c.excludeIt ? std::optional<std::uint32_t>(7) : std::nullopt);
    EXPECT_EQ(anchor.has_value(), c.caught);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FallCatchTest,
    ::testing::Values(FallCatchCase{"upward", 300, 299, false, false}, FallCatchCase{"downward", 299, 300, false, true},
                      FallCatchCase{"excluded", 299, 300, true, false},
                      FallCatchCase{"stillAbove", 200, 290.79, false, false},
                      FallCatchCase{"reachesFourAbove", 200, 290.81, false, true},
                      FallCatchCase{"startsFourteenBelow", 308.79, 320, false, true},
                      FallCatchCase{"startsBelowTheBand", 308.81, 320, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

class FallCacheAgeTest : public PerchTrackTest, public ::testing::WithParamInterface<std::pair<double, bool>> {};

TEST_P(FallCacheAgeTest, AFallFrameReadsTheListAgainAfter028s) {
    putWindow(7, {200, 330, 600, 400});
    EXPECT_DOUBLE_EQ(tracker->snapshotFallCandidates(), loop.uptimeSeconds());
    // Only the cached candidates can still hold the window now, so being caught below means the
    // cache was used, and not being caught means the list was read again.
    removeWindow(7);  // closed since the snapshot
    loop.advance(GetParam().first);
    EXPECT_EQ(tracker->catchingWindow(500, 290, 300, std::nullopt).has_value(), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Ages, FallCacheAgeTest,
                         ::testing::Values(std::pair{0.2, true}, std::pair{0.27, true}, std::pair{0.29, false}));

// Unlike the fall query, the query for a single point doesn't look at the age: the removed window
// still catches after 30 s. Only dropping the cache makes it read the list again.
TEST_F(PerchTrackTest, PointCatchUsesTheCacheAtAnyAge) {
    putWindow(7, {200, 300, 600, 400});
    tracker->snapshotFallCandidates();
    removeWindow(7);
    loop.advance(30);
    EXPECT_TRUE(tracker->catchingWindow(500, 300 - 0.44 * kPet));
    tracker->dropFallCandidates();
    EXPECT_FALSE(tracker->catchingWindow(500, 300 - 0.44 * kPet));
}

TEST_F(PerchTrackTest, WithoutGeometryEveryQueryIsEmptyAndTheFallCacheGoes) {
    putWindow(7, {200, 300, 600, 400});
    tracker->snapshotFallCandidates();
    ASSERT_EQ(tracker->cachedFallCandidates.size(), 1u);
    // From here on no geometry can be had. The snapshot has to empty the candidates, clear its
    // flag and set its time back to 0, so that old candidates from the earlier space don't go on
    // catching.
    space.reset();
    EXPECT_DOUBLE_EQ(tracker->snapshotFallCandidates(), 0);
    EXPECT_TRUE(tracker->cachedFallCandidates.empty());
    EXPECT_FALSE(tracker->hasFallSnapshot);
    EXPECT_DOUBLE_EQ(tracker->cachedFallSnapshotUptime, 0);
    EXPECT_FALSE(tracker->randomPerchAnchor(std::nullopt, 500));
    EXPECT_TRUE(tracker->perchAnchors(500).empty());
    EXPECT_FALSE(tracker->widestUnoccludedSpan(7, 500));
    EXPECT_FALSE(tracker->strollSpan(7, 500));
    EXPECT_FALSE(tracker->catchingWindow(500, 264));
    EXPECT_FALSE(tracker->catchingWindow(500, 200, 300, std::nullopt));
    EXPECT_FALSE(tracker->reachableWindowTop(500));
    EXPECT_EQ(tracker->sampleNow(7), PerchWindowSnapshot::closedOrHidden());
}

TEST_F(PerchTrackTest, OwnWindowsAreNoCandidates) {
    putWindow(7, {200, 300, 600, 400});
    {
        // The inner scope gives the mutex back before the query below, so a read of the list that
        // takes the same mutex isn't blocked.
        std::lock_guard lock(shared.mutex);
        shared.fake.stack.back().ownerPID = kOwnPID;
    }
    EXPECT_TRUE(tracker->perchAnchors(500).empty());
}

TEST_F(PerchTrackTest, ReachableTopIsOneLeapAboveTheFloor) {
    putWindow(1, {900, 300, 600, 400});  // far too high for one leap
    // The stretch does hold x 500 moved to its end, so the height is what rules this window out.
    EXPECT_FALSE(tracker->reachableWindowTop(500));
    putWindow(2, {300, 830, 600, 160});  // stand line 136 pt above the floor's (1.8 P = 144)
    const auto near = tracker->reachableWindowTop(500);
    ASSERT_TRUE(near);
    // x 500 lies on the stretch [440, 852], so the target is right there and the flag is true.
    // From 1300 the nearest point is the end at 852.
    EXPECT_EQ(*near, (WindowTopTarget{.x = 500, .topY = 830, .flag = true, .windowID = 2}));
    const auto far = tracker->reachableWindowTop(1300);
    ASSERT_TRUE(far);
    EXPECT_DOUBLE_EQ(far->x, 852);
    EXPECT_FALSE(far->flag);  // 448 pt away: a walk first
}

class IconStrollTargetTest : public PerchTrackTest {
protected:
    // A 120 pt window kept below the others near the floor.
    void putBelowWindow(std::int32_t pid) {
        putWindow(9, {600, 800, 120, 120});
        std::lock_guard lock(shared.mutex);
        // putWindow has just added this entry at the back of the stack. The lock is taken after
        // that call, not around it.
        shared.fake.stack.back().layer = window_layer::kBelow;
        shared.fake.stack.back().ownerPID = pid;
    }
};

// The pet stands at 200, left of the window, and still gets the right side, so the order of trying
// decides and not the distance. side is 761.6, which makes the approach 779.6 and the contact
// 755.6, 6 pt inward; the window is then to the pet's left.
TEST_F(IconStrollTargetTest, ASmallWindowBelowTheOthersNearTheFloorIsATarget) {
    putBelowWindow(kOtherPID);
    const auto target = tracker->desktopIconStrollTarget(200);
    ASSERT_TRUE(target);
    const double side = 720 + 0.52 * kPet;  // its right side, the first tried
    EXPECT_NEAR(target->approachX, side + 18, 1e-9);
    EXPECT_NEAR(target->contactX, side - 6, 1e-9);
    EXPECT_TRUE(target->iconSideIsLeft);
}

TEST_F(IconStrollTargetTest, OwnOrOrdinaryWindowsAreNoTargets) {
    putBelowWindow(kOwnPID);
    EXPECT_FALSE(tracker->desktopIconStrollTarget(200));
    removeWindow(9);
    putWindow(9, {600, 800, 120, 120});  // layer 0: an obstacle, not a target
    EXPECT_FALSE(tracker->desktopIconStrollTarget(200));
    space.reset();
    removeWindow(9);
    // An entry that would be a target with geometry, so that only the missing space can explain
    // the empty answer.
    putBelowWindow(kOtherPID);
    EXPECT_FALSE(tracker->desktopIconStrollTarget(200));
}

// Being listed and being usable are separate: a window that is off screen and almost transparent
// counts as closed or hidden when sampled but is still listed. Only its removal, or a tracker
// without a window list, gives false.
TEST_F(PerchTrackTest, AListedWindowIsListedInAnyState) {
    putWindow(7, {200, 300, 600, 400}, /*onScreen=*/false);
    setAlpha(7, 0.01);
    EXPECT_TRUE(tracker->isWindowListed(7));
    EXPECT_EQ(tracker->sampleNow(7), PerchWindowSnapshot::closedOrHidden());
    removeWindow(7);
    EXPECT_FALSE(tracker->isWindowListed(7));
    WindowPerchTracker unattached(loop, random);
    EXPECT_FALSE(unattached.isWindowListed(7));
}

}  // namespace
}  // namespace nappaw::perchtrack
