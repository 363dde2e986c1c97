#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>

#include "windows/WindowHorizontalShakeDetector.hpp"

namespace nappaw {
namespace {

constexpr double kShakeFrame = 1.0 / 60;

// Feeds swings of the given signed lengths, each in two equal moves one frame apart, and
// answers the result of the last move.
struct ShakeFeeder {
    WindowHorizontalShakeDetector detector;
    double time = 0;
    bool last = false;

    void swing(double signedLength, int moves = 2) {
        for (int i = 0; i < moves; ++i) {
            time += kShakeFrame;
            last = detector.ingest(time, signedLength / moves, kShakeFrame);
        }
    }
};

TEST(WindowHorizontalShakeDetector, BadInputChangesNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double t, dx, dt; };
    for (const Case c : {Case{1, 30, 0}, Case{1, 30, -0.01}, Case{nan, 30, 0.01}, Case{1, nan, 0.01},
                         Case{1, inf, 0.01}, Case{1, 30, nan}, Case{1, 30, inf}}) {
        ShakeFeeder f;
        f.swing(24);
        f.swing(-24);
        const WindowHorizontalShakeDetector before = f.detector;
        EXPECT_FALSE(f.detector.ingest(c.t, c.dx, c.dt)) << c.t << " " << c.dx << " " << c.dt;
        EXPECT_EQ(f.detector, before) << c.t << " " << c.dx << " " << c.dt;
    }
}

TEST(WindowHorizontalShakeDetector, JitterOnlyRefreshesSustainedFlag) {
    WindowHorizontalShakeDetector d;
    d.currentDir = 1;
    d.swingDistance = 30;
    d.swingPeakSpeed = 900;
    d.reversalTimes = {0.9, 1.0};
    d.isSustainedShake = false;
    EXPECT_FALSE(d.ingest(1.1, 0.9, kShakeFrame));
    EXPECT_TRUE(d.isSustainedShake);
    EXPECT_EQ(d.currentDir, 1);
    EXPECT_EQ(d.swingDistance, 30);
    EXPECT_EQ(d.swingPeakSpeed, 900);
    EXPECT_EQ(d.reversalTimes.size(), 2u);
}

TEST(WindowHorizontalShakeDetector, ThreeStrongReversalsShake) {
    ShakeFeeder f;
    f.swing(24);
    f.swing(-24);
    f.swing(24);
    EXPECT_FALSE(f.last);
    EXPECT_TRUE(f.detector.isSustainedShake);  // two reversals
    f.swing(-12, 1);                             // the third: 12 pt at 720 pt/s
    EXPECT_TRUE(f.last);
    EXPECT_EQ(f.detector.reversalTimes.size(), 3u);
}

TEST(WindowHorizontalShakeDetector, ThirdReversalNeedsAFastLongEnoughSwing) {
    // The third reversal's new swing is only 10 pt long: no shake yet; 1 pt more and it is.
    ShakeFeeder f;
    f.swing(24);
    f.swing(-24);
    f.swing(24);
    f.swing(-10, 1);
    EXPECT_FALSE(f.last);
    EXPECT_EQ(f.detector.reversalTimes.size(), 3u);
    f.time += kShakeFrame;
    EXPECT_TRUE(f.detector.ingest(f.time, -1, kShakeFrame));
}

TEST(WindowHorizontalShakeDetector, OldReversalsExpire) {
    ShakeFeeder f;
    f.swing(24);
    f.swing(-24);
    f.swing(24);
    ASSERT_EQ(f.detector.reversalTimes.size(), 2u);
    f.time += 0.9;  // both reversals are now older than 0.85 s
    f.swing(-24);
    EXPECT_FALSE(f.last);
    EXPECT_EQ(f.detector.reversalTimes.size(), 1u);
    EXPECT_FALSE(f.detector.isSustainedShake);
}

struct SwingCase {
    double length;
    double seconds;  // of the single move that makes the swing
    bool counts;
};

void PrintTo(const SwingCase& c, std::ostream* os) { *os << c.length << "pt_in_" << c.seconds << "s"; }

class ShakeStrongSwing : public ::testing::TestWithParam<SwingCase> {};

TEST_P(ShakeStrongSwing, OnlyLongFastSwingsCountAsReversals) {
    const SwingCase c = GetParam();
    WindowHorizontalShakeDetector d;
    ASSERT_FALSE(d.ingest(1.0, c.length, c.seconds));
    ASSERT_FALSE(d.ingest(1.1, -5, kShakeFrame));
    EXPECT_EQ(d.reversalTimes.size(), c.counts ? 1u : 0u);
    EXPECT_EQ(d.currentDir, -1);
    EXPECT_EQ(d.swingDistance, 5);
}

INSTANTIATE_TEST_SUITE_P(Table, ShakeStrongSwing,
                         ::testing::Values(SwingCase{22, 22.0 / 260, true},      // exactly strong
                                           SwingCase{21.9, 0.01, false},         // too short
                                           SwingCase{22, 22.0 / 259, false},     // too slow
                                           SwingCase{22, 0.0001, true},          // speed floor keeps it fast
                                           SwingCase{0.5, 0.0001, false}));      // jitter is no swing

TEST(WindowHorizontalShakeDetector, TinyStepsDoNotFakeSpeed) {
    // 1 pt in 0.1 ms is taken over 4 ms: 250 pt/s, below a strong swing's 260.
    WindowHorizontalShakeDetector d;
    d.ingest(1.0, 1, 0.0001);
    EXPECT_DOUBLE_EQ(d.swingPeakSpeed, 250);
}

}  // namespace
}  // namespace nappaw
