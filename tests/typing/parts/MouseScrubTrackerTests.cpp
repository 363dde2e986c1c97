// The mouse scrub: frame range and centre, the sliding pointer window, the spring and the
// eased return to the centre frame.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "support/NumberLimits.hpp"
#include "typing/MacMouseScrubTracker.hpp"

namespace nappaw::test {
namespace {

using nappaw::numbers::kInf;
using nappaw::numbers::kNaN;
using T = MacMouseScrubTracker;

// With midpoint set, the given centre is ignored and the middle of the range is used. The centre's
// u is its place in the range, from 0 to 1.
struct CreateCase {
    int from;
    int to;
    int center;
    bool midpoint;
    int expectedFrom;
    int expectedTo;
    int expectedCenter;
    double expectedCenterU;
};

class ScrubCreation : public ::testing::TestWithParam<CreateCase> {};

TEST_P(ScrubCreation, OrdersTheRangeAndPlacesTheCentre) {
    const CreateCase& c = GetParam();
    const T t(c.from, c.to, c.center, c.midpoint);
    EXPECT_EQ(t.fromFrame(), c.expectedFrom);
    EXPECT_EQ(t.toFrame(), c.expectedTo);
    EXPECT_EQ(t.centerFrame(), c.expectedCenter);
    EXPECT_DOUBLE_EQ(t.centerU(), c.expectedCenterU);
    EXPECT_EQ(t.currentFrame, c.expectedCenter);
    EXPECT_DOUBLE_EQ(t.pos, c.expectedCenterU);
    EXPECT_FALSE(t.winLeft);
}

// An odd range has no middle frame: 0 to 9 gives 4, whose u is 4/9 and not 0.5. A centre outside
// the range is moved to the nearer end, and a range of one frame, which has no width to divide by,
// gets u 0.5.
INSTANTIATE_TEST_SUITE_P(Table, ScrubCreation,
                         ::testing::Values(CreateCase{10, 20, 0, true, 10, 20, 15, 0.5},
                                           CreateCase{20, 10, 0, true, 10, 20, 15, 0.5},
                                           CreateCase{0, 9, 0, true, 0, 9, 4, 4.0 / 9},
                                           CreateCase{0, 10, 15, false, 0, 10, 10, 1.0},
                                           CreateCase{0, 10, -3, false, 0, 10, 0, 0.0},
                                           CreateCase{5, 5, 9, false, 5, 5, 5, 0.5},
                                           // A hostile manifest's extreme range does not overflow.
                                           CreateCase{INT_MIN, INT_MAX, 0, true, INT_MIN, INT_MAX, -1,
                                                      2147483647.0 / 4294967295.0}));

TEST(MacMouseScrubTracker, HalfLifeAndSpanFallBackToTheirBounds) {
    struct Row {
        double halfLife;
        double span;
        double expectedHalfLife;
        double expectedSpan;
    };
    // A finite half-life is held between 0.005 and 0.5, and one that is not finite becomes 0.02. A
    // span does not clamp: below 1, or not finite, it goes back to the full 480, while exactly 1
    // is kept.
    for (const Row& r : {Row{kNaN, kNaN, 0.02, 480}, Row{0.001, 0.5, 0.005, 480}, Row{1, 200, 0.5, 200},
                         Row{0.1, kInf, 0.1, 480}, Row{-kInf, 1, 0.02, 1}}) {
        SCOPED_TRACE(::testing::Message() << r.halfLife << " " << r.span);
        const T t(0, 10, 5, false, r.halfLife, r.span);
        EXPECT_DOUBLE_EQ(t.omega(), T::kHalfLifeFactor / r.expectedHalfLife);
        EXPECT_DOUBLE_EQ(t.spanPt(), r.expectedSpan);
    }
}

TEST(MacMouseScrubTracker, ARangeOfOneFrameAlwaysShowsIt) {
    // The centre 3 lies outside the range and becomes 7, so the tracker already shows its centre
    // frame and beginReturn() has nothing to do.
    T t(7, 7, 3, false);
    EXPECT_DOUBLE_EQ(t.uForFrame(100), 0.5);
    EXPECT_EQ(t.frameForU(1), 7);
    EXPECT_EQ(t.followPointer(1000, 0.1).frame, 7);
    EXPECT_EQ(t.followPointer(9000, 0.1).frame, 7);
    EXPECT_FALSE(t.beginReturn());
}

TEST(MacMouseScrubTracker, FramesAndPlacesMapBothWays) {
    const T t(0, 10, 5, false);
    struct Row {
        double u;
        int frame;
    };
    // Places beyond the ends clamp to the first or last frame, but infinity is treated like NaN
    // and gives the centre frame, not an end. 0.04 × 10 = 0.4 rounds down to 0.
    for (const Row& r : {Row{0.25, 3} /* 2.5 rounds away from zero */, Row{-1, 0}, Row{2, 10}, Row{kNaN, 5},
                         Row{kInf, 5}, Row{0.04, 0}}) {
        EXPECT_EQ(t.frameForU(r.u), r.frame) << r.u;
    }
    EXPECT_DOUBLE_EQ(t.uForFrame(3), 0.3);
    EXPECT_DOUBLE_EQ(t.uForFrame(-4), 0);
    EXPECT_DOUBLE_EQ(t.uForFrame(40), 1);
    EXPECT_DOUBLE_EQ(t.uForValue(5, 0, 10), 0.5);
    EXPECT_DOUBLE_EQ(t.uForValue(15, 0, 10), 1);
    EXPECT_DOUBLE_EQ(t.uForValue(5, 3, 3.0000001), 0.5);  // no width: the centre
    EXPECT_DOUBLE_EQ(t.uForValue(kNaN, 0, 10), 0.5);
    EXPECT_DOUBLE_EQ(t.uForValue(5, 0, kInf), 0.5);
}

TEST(MacMouseScrubTracker, ThePointerWindowSlidesOnlyWhenThePointerLeavesIt) {
    T t(0, 10, 5, false);
    // The first pointer value centres the 480-point window on itself: 1000 − 240 = 760, reaching
    // to 1240.
    EXPECT_DOUBLE_EQ(t.uForPointer(1000), 0.5);
    EXPECT_EQ(t.winLeft, std::optional<double>(760));
    EXPECT_DOUBLE_EQ(t.uForPointer(1240), 1);  // the far edge, still inside
    EXPECT_EQ(t.winLeft, std::optional<double>(760));
    // 60 points past the right edge, so the window moves just far enough to have the pointer on
    // its edge: 1300 − 480 = 820. In that window 1060 is (1060 − 820) / 480 = 0.5.
    EXPECT_DOUBLE_EQ(t.uForPointer(1300), 1);
    EXPECT_EQ(t.winLeft, std::optional<double>(820));
    EXPECT_DOUBLE_EQ(t.uForPointer(1060), 0.5);  // back inside: the window stays
    // Leaving on the left makes the pointer itself the left edge.
    EXPECT_DOUBLE_EQ(t.uForPointer(700), 0);
    EXPECT_EQ(t.winLeft, std::optional<double>(700));
    // An unusable pointer gives the centre and must not move the window, or later places would be
    // measured from NaN.
    EXPECT_DOUBLE_EQ(t.uForPointer(kNaN), 0.5);
    EXPECT_EQ(t.winLeft, std::optional<double>(700));
}

TEST(MacMouseScrubTracker, SnappingRecentresTheWindowOnThePointer) {
    T t(0, 100, 50, false);
    // Puts the window at −240 to 240, so that pointer 240 is its far edge and means frame 100
    // until the snap with recentring moves the window to 0 to 480.
    t.uForPointer(0);
    EXPECT_EQ(t.snapToPointer(false, 240), 100);
    t.vel = 3;
    t.returning = true;
    EXPECT_EQ(t.snapToPointer(true, 240), 50);
    EXPECT_EQ(t.winLeft, std::optional<double>(0));
    EXPECT_EQ(t.vel, 0);
    EXPECT_FALSE(t.returning);
    EXPECT_EQ(t.snapToValue(75, 0, 100, 0), 75);
    EXPECT_EQ(t.snapToValue(20, 0, 100, 0.9), 0);  // margin held at 0.4: 20 is at the low edge
    EXPECT_EQ(t.snapToValue(50, 0, 100, 0.4), 50);
}

TEST(MacMouseScrubTracker, TheSpringCoversHalfTheDistanceInOneHalfLife) {
    T t(0, 100, 0, false);
    // The tracker starts at rest at 0. Since omega is kHalfLifeFactor divided by the half-life, a
    // step of one half-life makes omega times dt equal to that factor, whatever half-life was
    // chosen.
    const auto step = t.followValue(1, 0, 1, T::kDefaultHalfLifeSeconds, 0);
    EXPECT_NEAR(t.pos, 0.5, 1e-12);
    EXPECT_EQ(step, (T::Step{50, true}));
    EXPECT_GT(t.vel, 0);
}

TEST(MacMouseScrubTracker, AStepOfASecondCountsAsAQuarter) {
    T a(0, 100, 0, false);
    T b(0, 100, 0, false);
    a.followValue(1, 0, 1, 1.0, 0);
    b.followValue(1, 0, 1, 0.25, 0);
    // Exact comparison is meant: once the step is capped at 0.25 s, both trackers do the same
    // arithmetic from the same state.
    EXPECT_EQ(a.pos, b.pos);
    EXPECT_EQ(a.vel, b.vel);
}

TEST(MacMouseScrubTracker, AStepWithoutTimeStillRecomputesTheFrame) {
    for (double dt : {0.0, -1.0, kNaN, kInf}) {
        T t(0, 10, 5, false);
        // Set behind the tracker's back, so currentFrame is still 5. The frame must be worked out
        // again from the place, 1 × 10 = 10, and reported as changed, though the pointer's target
        // is the centre and no time moves the spring towards it.
        t.pos = 1;
        t.vel = 2;
        const auto step = t.followPointer(1000, dt);
        EXPECT_EQ(t.pos, 1) << dt;
        EXPECT_EQ(t.vel, 2) << dt;
        EXPECT_EQ(step, (T::Step{10, true})) << dt;
    }
}

TEST(MacMouseScrubTracker, TheSpringStopsAtTheEndsAndRestsOnItsTarget) {
    T t(0, 100, 0, false);
    t.pos = 0.99;
    // At this speed the spring would run past 1. The place is held at the end and the speed
    // dropped, since leftover speed would keep pressing against the end.
    t.vel = 50;  // overshoots the last frame
    t.followValue(1, 0, 1, 0.01, 0);
    EXPECT_EQ(t.pos, 1);
    EXPECT_EQ(t.vel, 0);
    t.pos = 0.01;
    t.vel = -50;
    t.followValue(0, 0, 1, 0.01, 0);
    EXPECT_EQ(t.pos, 0);
    EXPECT_EQ(t.vel, 0);
    // Only 0.00005 from the target and almost still, so the spring lands exactly on it and does
    // not creep closer forever.
    t.pos = 0.50005;
    t.vel = 0.0001;
    t.followValue(0.5, 0, 1, 0.001, 0);
    EXPECT_EQ(t.pos, 0.5);
    EXPECT_EQ(t.vel, 0);
    t.returning = true;
    // The centre here is frame 0, so u 0. The half second counts as 0.25 s, 12.5 half-lives of
    // 0.02 s, enough to settle exactly. Following a value also ends a return in progress.
    t.followValue(kNaN, 0, 1, 0.5, 0);  // no usable value: the centre
    EXPECT_FALSE(t.returning);
    EXPECT_EQ(t.pos, 0);
}

TEST(MacMouseScrubTracker, TheReturnLastsByTheDistance) {
    struct Row {
        double pos;
        double duration;
        double expected;
    };
    // centre u 0.5; the far end is 0.5 away.
    for (const Row& r : {Row{0.0, T::kDefaultReturnSeconds, 0.18}, Row{1.0, 5, 0.2}, Row{0.0, 0.001, 0.04},
                         Row{0.0, kNaN, 0.18}, Row{0.3, 0.18, 0.072}, Row{0.52, 0.18, 0.04}}) {
        T t(0, 100, 50, false);
        t.pos = r.pos;
        t.vel = 1;
        // Writing pos does not update currentFrame, and beginReturn() refuses when the centre
        // frame is showing. A row that rounds to frame 50 therefore gets 51, so that the return
        // starts.
        t.currentFrame = t.frameForU(r.pos) == 50 ? 51 : t.frameForU(r.pos);
        ASSERT_TRUE(t.beginReturn(r.duration));
        EXPECT_NEAR(t.returnDuration, r.expected, 1e-12) << r.pos << " " << r.duration;
        EXPECT_EQ(t.returnStartU, r.pos);
        EXPECT_EQ(t.vel, 0);
        EXPECT_TRUE(t.returning);
    }
}

TEST(MacMouseScrubTracker, ABeginOnTheCentreFrameSnapsAndReportsFalse) {
    T t(0, 100, 50, false);
    // 0.503 × 100 = 50.3 rounds to 50. As no frame change would be seen, the small offset is
    // removed at once and no return runs.
    t.pos = 0.503;  // still shows frame 50
    t.vel = 1;
    EXPECT_FALSE(t.beginReturn());
    EXPECT_EQ(t.pos, 0.5);
    EXPECT_EQ(t.vel, 0);
    EXPECT_FALSE(t.returning);
}

TEST(MacMouseScrubTracker, TheReturnEasesOutAndEndsOnTheCentre) {
    T t(0, 100, 50, false);
    t.snapToValue(0, 0, 1, 0);
    ASSERT_EQ(t.currentFrame, 0);
    ASSERT_TRUE(t.beginReturn());  // 0.18 s
    auto step = t.returnStep(0.09);
    // Half the time: 1 − 0.5³ of the way.
    EXPECT_NEAR(t.pos, 0.5 * 0.875, 1e-12);
    // The place 0.4375 is 43.75 frames, rounded to 44. The two flags say that the frame changed
    // and whether the return has finished.
    EXPECT_EQ(step, (T::ReturnStep{44, true, false}));
    // 0.09 + 0.1 = 0.19 s passes the 0.18 s length, so the place lands exactly on the centre.
    step = t.returnStep(1.0);  // a long frame counts as 0.1 s, which finishes it
    EXPECT_EQ(step, (T::ReturnStep{50, true, true}));
    EXPECT_EQ(t.pos, 0.5);
    EXPECT_FALSE(t.returning);
    // After the end a further step reports neither a change nor a finish, so the finish is seen
    // once.
    EXPECT_EQ(t.returnStep(0.1), (T::ReturnStep{50, false, false}));
}

TEST(MacMouseScrubTracker, AReturnWithoutLengthFinishesAtOnce) {
    T t(0, 100, 50, false);
    t.currentFrame = 10;
    t.returnStartU = 0.1;
    // Set by hand, because beginReturn() gives at least 0.04 s. Elapsed time over a zero length
    // has no usable value, so the return must end without that division deciding it, even with a
    // NaN step.
    t.returnDuration = 0;
    t.returning = true;
    EXPECT_EQ(t.returnStep(kNaN), (T::ReturnStep{50, true, true}));
}

TEST(MacMouseScrubTracker, ResetPutsTheTrackerOnAFrameOfItsRange) {
    T t(10, 20, 15, false);
    t.uForPointer(500);
    t.returning = true;
    t.returnElapsed = 0.1;
    // Frame 99 is held at the range's end, 20. The pointer window and the return's state go too,
    // or the next pointer value would be measured in the old window.
    t.resetTo(99, false);
    EXPECT_EQ(t.currentFrame, 20);
    EXPECT_EQ(t.pos, 1);
    EXPECT_FALSE(t.winLeft);
    EXPECT_FALSE(t.returning);
    EXPECT_EQ(t.returnElapsed, 0);
    // With the flag set the centre wins and 99 is ignored.
    t.resetTo(99, true);
    EXPECT_EQ(t.currentFrame, 15);
    EXPECT_TRUE(t.isNearCenter(0));
    t.pos = 0.6;
    // 0.6 − 0.5 is not exactly 0.1 in binary, hence the small allowance. The tolerance includes
    // its own limit, as 0 is accepted on the centre, and a negative one matches nothing.
    EXPECT_TRUE(t.isNearCenter(0.1 + 1e-12));
    EXPECT_FALSE(t.isNearCenter(0.05));
    EXPECT_FALSE(t.isNearCenter(-1));
}

}  // namespace
}  // namespace nappaw::test
