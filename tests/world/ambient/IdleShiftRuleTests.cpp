// The idle shift's numbers: the rest between two shifts with its jitter, and whether another
// window lies within one leap of a pet leaving its window.
#include <gtest/gtest.h>

#include <string>

#include "base/RandomSource.hpp"
#include "world/PlaygroundIdleShift.hpp"

namespace nappaw {
namespace {

using Rules = PlaygroundIdleShiftRules;

// Both units lie between 0 and 1 and are handed to the scripted random source in the order of the
// fields, base first.
struct DwellRow {
    std::string name;
    double minFactor;
    double maxFactor;
    double baseUnit;    // draws the base rest, 20 … 40 s
    double jitterUnit;  // draws the factor, log-uniform between the two
    double seconds;
};

class IdleShiftDwell : public ::testing::TestWithParam<DwellRow> {};

// Worked for MiddleWithDefaults: the base is 20 + 0.5 × 20 = 30 s, and the factor halfway between
// 0.5 and 2 on a log scale is 1, giving 30 s. A linear draw would give 1.25 and 37.5 s.
TEST_P(IdleShiftDwell, IsTwentyToFortySecondsTimesALogUniformFactor) {
    const DwellRow& row = GetParam();
    ScriptedRandom random({row.baseUnit, row.jitterUnit});
    EXPECT_NEAR(Rules::dwellSeconds(random, row.minFactor, row.maxFactor), row.seconds, 1e-9);
}

// A log scale has no place for 0, so zero factors are raised to 0.01: 30 × 0.01 = 0.3 s, and with
// only the minimum at zero 20 × 0.01 = 0.2 s.
INSTANTIATE_TEST_SUITE_P(
    Table, IdleShiftDwell,
    ::testing::Values(DwellRow{"ShortestWithDefaults", 0.5, 2.0, 0.0, 0.0, 10},
                      DwellRow{"LongestWithDefaults", 0.5, 2.0, 1.0, 1.0, 80},
                      DwellRow{"MiddleWithDefaults", 0.5, 2.0, 0.5, 0.5, 30},
                      DwellRow{"UnitFactorsShortest", 1.0, 1.0, 0.0, 0.7, 20},
                      DwellRow{"UnitFactorsLongest", 1.0, 1.0, 1.0, 0.2, 40},
                      DwellRow{"ReversedFactorsAreSwapped", 2.0, 0.5, 0.0, 0.0, 10},
                      DwellRow{"ZeroFactorsActAsOneHundredth", 0.0, 0.0, 0.5, 0.5, 0.3},
                      DwellRow{"ZeroMinimumActsAsOneHundredth", 0.0, 1.0, 0.0, 0.0, 0.2}),
    [](const ::testing::TestParamInfo<DwellRow>& info) { return info.param.name; });

TEST(IdleShiftDwell, DrawsTheBaseBeforeTheFactor) {
    // Unequal units make the order visible: drawn the other way round, the result would be 20 s ×
    // 2 = 40.
    ScriptedRandom random({1.0, 0.0});
    EXPECT_NEAR(Rules::dwellSeconds(random, 0.5, 2.0), 20, 1e-9);  // 40 s × 0.5
}

WindowPerchAnchor window(double x, double y, double width, double anchorOffsetX) {
    WindowPerchAnchor anchor;
    anchor.windowID = 42;
    anchor.windowRect = Rect(x, y, width, 300);
    anchor.anchorOffsetX = anchorOffsetX;
    return anchor;
}

// With a body of 100 the pet stands 44 above the edge, 400 - 44 = 356, and stays 46 from either
// side. So 300 + 120 = 420 is kept, -200 + 100 is raised to 46, and 1300 + 120 = 1420 is lowered
// to 1440 - 46 = 1394. At width 60 the right limit of 14 falls below the left one, which wins.
TEST(WindowLeaveLanding, StandsAboveTheTopEdgeAtTheAnchorKeptOffThePlaygroundSides) {
    const double body = 100;
    EXPECT_EQ(Rules::windowLanding(window(300, 400, 500, 120), body, 1440), (Point{420, 356}));
    EXPECT_EQ(Rules::windowLanding(window(-200, 400, 500, 100), body, 1440), (Point{46, 356}));
    EXPECT_EQ(Rules::windowLanding(window(1300, 400, 500, 120), body, 1440), (Point{1394, 356}));
    // A playground narrower than both margins keeps the left margin.
    EXPECT_EQ(Rules::windowLanding(window(10, 400, 50, 10), body, 60), (Point{46, 356}));
}

struct ReachRow {
    std::string name;
    Point landing;
    bool reachable;
};

class WindowLeaveReach : public ::testing::TestWithParam<ReachRow> {};

TEST_P(WindowLeaveReach, NeedsOneLeapSidewaysAtMostThreeBodiesUpOrDownAndALimitedRise) {
    // Body 100, pet at (500, 500), a sideways reach of 220 and a rise of at most 1.8 bodies.
    EXPECT_EQ(Rules::isWithinOneLeap(GetParam().landing, {500, 500}, 100, 220, 1.8), GetParam().reachable);
}

// y grows downwards, so 320 is a rise of 180, exactly 1.8 bodies, and 800 a drop of 300, exactly
// three. Both limits are inclusive, and one point further fails.
INSTANTIATE_TEST_SUITE_P(Table, WindowLeaveReach,
                         ::testing::Values(ReachRow{"Level", {700, 500}, true},
                                           ReachRow{"TooFarSideways", {721, 500}, false},
                                           ReachRow{"RisesTheMost", {500, 320}, true},
                                           ReachRow{"RisesTooHigh", {500, 319}, false},
                                           ReachRow{"DropsThreeBodies", {500, 800}, true},
                                           ReachRow{"DropsTooFar", {500, 801}, false}),
                         [](const ::testing::TestParamInfo<ReachRow>& info) { return info.param.name; });

}  // namespace
}  // namespace nappaw
