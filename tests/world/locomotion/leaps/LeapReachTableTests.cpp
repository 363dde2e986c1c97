// Tables of the leap reach: stepping stones, the middle stone for a deep drop, reachability
// within five leaps and the leap onto the cat tree. A body of 100 points keeps the numbers
// readable; y grows downward.
#include <gtest/gtest.h>

#include <ostream>

#include <vector>

#include "world/PetLeapReach.hpp"

namespace nappaw::test {
namespace {

constexpr double B = 100;
// In points: a rise of at most 180, 180 across when rising and 220 across when level or falling.
const PetLeapReach kReach({.body = B, .maxRiseBodies = 1.8, .maxUpDXBodies = 1.8, .maxDownDXBodies = 2.2});

TEST(LeapReachLimits, RisingLeapsReachLessFarThanLevelOnesAndTheTreeLeapAtMostOneAndAHalfBodies) {
    EXPECT_DOUBLE_EQ(kReach.maxLeapDX(500, 495), 1.8 * B);  // more than 4 pt higher: rising
    EXPECT_DOUBLE_EQ(kReach.maxLeapDX(500, 496), 2.2 * B);  // 4 pt is still level
    EXPECT_DOUBLE_EQ(kReach.maxLeapDX(500, 700), 2.2 * B);
    // The tree leap takes the smaller of 1.5 bodies and maxUpDXBodies: 1.8 is cut to 1.5 here,
    // while the shorter reach below keeps its 1.2.
    EXPECT_DOUBLE_EQ(kReach.maxLeapUpDX(), 1.5 * B);
    const PetLeapReach shortReach({.body = B, .maxRiseBodies = 1.8, .maxUpDXBodies = 1.2, .maxDownDXBodies = 2.2});
    EXPECT_DOUBLE_EQ(shortReach.maxLeapUpDX(), 1.2 * B);
}

// expected is the index of the chosen candidate, or nullopt when none qualifies. Each candidate
// pairs a point with a bonus that counts in its favour.
struct StoneCase {
    const char* name;
    Point from;
    Point to;
    std::vector<PetLeapReach::Candidate> candidates;
    std::optional<std::size_t> expected;
};
void PrintTo(const StoneCase& c, std::ostream* os) { *os << c.name; }

class SteppingStones : public ::testing::TestWithParam<StoneCase> {};

// A stone must rise 50 to 180 points above the pet: from y 800, both 750 and 620 qualify, 751 and
// 619 do not. It may lie 180 across, so x 681 is too far from 500. It may also be at most 100
// farther from the target than the pet is: with the target at x 560 the pet is 60 away, so x 400
// (160 away) passes and 399 fails.
TEST_P(SteppingStones, PickTheBestQualifyingCandidate) {
    const auto& c = GetParam();
    // Among qualifying stones the lowest score wins and a tie keeps the earlier one: x 540 and x
    // 460 lie equally far from 500, so index 0 is expected.
    EXPECT_EQ(kReach.steppingStone(c.from, c.to, c.candidates), c.expected);
}

// The pet on the floor at (500, 800), the target three bodies up at (500, 500).
INSTANTIATE_TEST_SUITE_P(
    Table, SteppingStones,
    ::testing::Values(
        StoneCase{"OneBodyUp", {500, 800}, {500, 500}, {{{520, 700}, 0}}, 0},
        StoneCase{"RiseOfHalfABodyQualifies", {500, 800}, {500, 500}, {{{520, 750}, 0}}, 0},
        StoneCase{"RiseBelowHalfABody", {500, 800}, {500, 500}, {{{520, 751}, 0}}, std::nullopt},
        StoneCase{"RiseOfExactlyTheMostQualifies", {500, 800}, {500, 500}, {{{520, 620}, 0}}, 0},
        StoneCase{"RiseAboveTheMost", {500, 800}, {500, 500}, {{{520, 619}, 0}}, std::nullopt},
        StoneCase{"NotLowEnoughBelowTheTarget", {500, 700}, {500, 500}, {{{520, 530}, 0}}, std::nullopt},
        StoneCase{"TooFarFromThePet", {500, 800}, {500, 500}, {{{681, 700}, 0}}, std::nullopt},
        StoneCase{"MoreThanABodyFartherFromTheTarget", {500, 800}, {560, 500}, {{{399, 700}, 0}}, std::nullopt},
        StoneCase{"ExactlyOneBodyFartherQualifies", {500, 800}, {560, 500}, {{{400, 700}, 0}}, 0},
        StoneCase{"EqualScoresKeepTheEarlier", {500, 800}, {500, 500}, {{{540, 700}, 0}, {{460, 700}, 0}}, 0},
        StoneCase{"LowerScoreWins", {500, 800}, {500, 500}, {{{520, 700}, 0}, {{510, 650}, 0}}, 1},
        StoneCase{"TreeBonusBeatsANearerWindow", {500, 800}, {500, 500}, {{{520, 640}, 0}, {{560, 700}, 1.5}}, 1},
        StoneCase{"NoCandidates", {500, 800}, {500, 500}, {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The target is given by its height alone, so no row tests the distance across from the middle
// stone to it.
struct DropCase {
    const char* name;
    Point from;
    double toY;
    std::optional<Point> mid;
    bool expected;
};
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class MiddleStoneForDrop : public ::testing::TestWithParam<DropCase> {};

// The stone must keep 45 points from both ends. For a drop from 300 to 800, y 345 is just far
// enough below the pet, while 756 is only 44 above the target. Across, the falling limit of 220
// holds, so x 721 is one point too far from 500.
TEST_P(MiddleStoneForDrop, ServesWhenItLiesBetweenBothEnds) {
    const auto& c = GetParam();
    // Compares whether a stone was found, not which point came back.
    EXPECT_EQ(kReach.middleStoneForDrop(c.from, c.toY, c.mid).has_value(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MiddleStoneForDrop,
    ::testing::Values(DropCase{"Between", {500, 300}, 800, Point{540, 550}, true},
                      DropCase{"ExactlyFortyFiveHundredthsBelowThePet", {500, 300}, 800, Point{540, 345}, true},
                      DropCase{"TooCloseBelowThePet", {500, 300}, 800, Point{540, 344}, false},
                      DropCase{"TooCloseAboveTheTarget", {500, 300}, 800, Point{540, 756}, false},
                      DropCase{"TooFarAcross", {500, 300}, 800, Point{721, 550}, false},
                      DropCase{"NoDistinctMiddlePerch", {500, 300}, 800, std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A ladder of stones one body apart straight up from (500, 1000).
std::optional<Point> ladder(Point from, Point /*to*/) { return Point{from.x, from.y - B}; }

// The rise from 1000 to 820 is exactly 180, so the stone callback is not even asked. At 819 it is
// 181: the callback is asked once, and its nullopt ends the search.
TEST(LeapReachability, ATargetExactlyTheHighestRiseAboveNeedsNoStone) {
    int asked = 0;
    const auto stone = [&](Point, Point) -> std::optional<Point> {
        ++asked;
        return std::nullopt;
    };
    EXPECT_TRUE(kReach.canReachByLeaps({500, 1000}, {500, 820}, stone));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(kReach.canReachByLeaps({500, 1000}, {500, 819}, stone));
    EXPECT_EQ(asked, 1);
}

// Each rung lifts the pet 100 points, through 900, 800 and 700 to 600, where the stones run out.
TEST(LeapReachability, FourStonesAndFiveLeapsAtMost) {
    // Four stones bring the pet to y 600; from there 1.8 bodies reach 420.
    EXPECT_TRUE(kReach.canReachByLeaps({500, 1000}, {500, 420}, ladder));
    // One more body needs a fifth stone.
    EXPECT_FALSE(kReach.canReachByLeaps({500, 1000}, {500, 320}, ladder));
}

// Both targets at y 800 are 200 up, too high for a direct leap, so the ladder first brings the pet
// to (500, 900). From there the rising limit of 180 across decides: x 680 is just within it, x 710
// is not.
TEST(LeapReachability, AFarButLowTargetIsWalkedToWithoutStonesButNotAfterThem) {
    // Level and 5 bodies away: the pet walks first, so it counts as reachable.
    EXPECT_TRUE(kReach.canReachByLeaps({500, 1000}, {1000, 1000}, ladder));
    // After a stone the last leap must reach across: 2.1 bodies up-and-across is too far.
    EXPECT_FALSE(kReach.canReachByLeaps({500, 1000}, {710, 800}, ladder));
    EXPECT_TRUE(kReach.canReachByLeaps({500, 1000}, {680, 800}, ladder));
}

// The rise of 400 cannot be made in one leap, so without a stone there is no way up.
TEST(LeapReachability, AStoneThatYieldsNoPointEndsTheClimb) {
    EXPECT_FALSE(kReach.canReachByLeaps({500, 1000}, {500, 600},
                                        [](Point, Point) -> std::optional<Point> { return std::nullopt; }));
}

// mid is the tree's middle perch, if it has a distinct one; clearTakeoff is the answer given for
// whatever x the check asks about.
struct TreeCase {
    const char* name;
    Point pet;
    bool onFloorBand;
    std::optional<Point> mid;
    bool clearTakeoff;
    bool expected;
};
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class LeapOntoTree : public ::testing::TestWithParam<TreeCase> {};

// On the floor band the pet must stand beside the top: 0 across is too close, 100 fits and 123
// exceeds 1.22 bodies. Off the band, 0 across is fine and the limit is 180.
TEST_P(LeapOntoTree, FromThePetsStand) {
    const auto& c = GetParam();
    const PetLeapReach::TreeSpots tree{.home = {500, 500}, .distinctMid = c.mid};
    // A top out of reach can still be taken by way of the middle perch: from (640, 800) the top is
    // 300 up, but the perch is 160 up and the top 140 above that. From y 690 the perch is just 50
    // up, and here exactly half a body is not enough, unlike for a stepping stone.
    EXPECT_EQ(kReach.canLeapOntoTree({.pet = c.pet,
                                      .reach = std::nullopt,
                                      .onFloorBand = c.onFloorBand,
                                      .clearTakeoff = [&](double) { return c.clearTakeoff; }},
                                     tree),
              c.expected);
}

// The top at (500, 500); the middle perch, when there is one, at (540, 640).
INSTANTIATE_TEST_SUITE_P(
    Table, LeapOntoTree,
    ::testing::Values(
        TreeCase{"OnTheFloorBandRightBelowTheTopIsTooClose", {500, 650}, true, std::nullopt, true, false},
        TreeCase{"OnTheFloorBandOneBodyBeside", {600, 650}, true, std::nullopt, true, true},
        TreeCase{"OnTheFloorBandMoreThanOnePointTwoTwoBodiesBeside", {623, 650}, true, std::nullopt, true, false},
        TreeCase{"OffTheBandTheReachAloneDecides", {500, 650}, false, std::nullopt, true, true},
        TreeCase{"OffTheBandTooFarAcross", {681, 650}, false, std::nullopt, true, false},
        TreeCase{"TopTooHigh", {600, 681}, true, std::nullopt, true, false},
        TreeCase{"TopTooHighButTheMiddlePerchLeadsOn", {640, 800}, true, Point{540, 640}, true, true},
        TreeCase{"MiddlePerchNotHalfABodyAbove", {640, 690}, true, Point{540, 640}, true, false},
        TreeCase{"NoClearTakeoff", {600, 650}, true, std::nullopt, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nappaw::test
