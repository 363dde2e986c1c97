// The text-line wave and the element depress: resting and finished samples, the bell's
// width and centre, the sag and rebound, the tilt, and the phase forms the overlay uses.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "desktopplay/MacTextStripWavePhysics.hpp"
#include "desktopplay/stepping/SteppingTestSupport.hpp"

namespace nappaw {
namespace {

using stepping_test::kInf;
using stepping_test::kNaN;
using W = MacTextStripWavePhysics;

// Times that are zero, negative or not finite all give the resting sample with finished false;
// even plus infinity counts as not started rather than as over.
TEST(WavePhysics, RestingAndFinishedSamples) {
    for (double t : {0.0, -1.0, kNaN, -kInf, kInf}) {
        const MacTextStripWaveSample s = W::sample(t, 18, 300, 150, 8);
        EXPECT_EQ(s, (MacTextStripWaveSample{std::vector<double>(18, 0.0), 0, false})) << t;
        EXPECT_EQ(W::depressSample(t, 50, 60, 60, 5), (MacUiElementDepressSample{0, 0, false})) << t;
    }
    // The wave is over at exactly 0.58 s and the depress at 0.45 s; both ends are inclusive, so
    // the samples a tenth of a millisecond earlier must still be unfinished.
    EXPECT_EQ(W::sample(0.58, 18, 300, 150, 8), (MacTextStripWaveSample{std::vector<double>(18, 0.0), 0, true}));
    EXPECT_EQ(W::sample(3, 4, 300, 150, 8), (MacTextStripWaveSample{std::vector<double>(4, 0.0), 0, true}));
    EXPECT_EQ(W::depressSample(0.45, 50, 60, 60, 5), (MacUiElementDepressSample{0, 0, true}));
    EXPECT_FALSE(W::sample(0.5799, 18, 300, 150, 8).finished);
    EXPECT_FALSE(W::depressSample(0.4499, 50, 60, 60, 5).finished);
    // A slice count of zero or less is raised to one, so a caller can rely on the offsets never
    // being empty.
    EXPECT_EQ(W::sample(0.1, 0, 300, 150, 8).sliceOffsetsY.size(), 1u);
    EXPECT_EQ(W::sample(0.1, -3, 300, 150, 8).sliceOffsetsY.size(), 1u);
}

TEST(WavePhysics, TheBellIsAtLeastTwentySixPointsWide) {
    struct Row {
        double width;
        double sigma;
    };
    // Sigma is 0.28 of the strip width but not below 26: 50 pt would give 14 and is raised to 26,
    // while 200 pt gives 56 and 1000 pt gives 280.
    for (const Row r : {Row{50, 26}, Row{200, 56}, Row{1000, 280}}) {
        const std::vector<double> w = W::sliceWeights(10, r.width, r.width / 2);
        ASSERT_EQ(w.size(), 10u);
        const double sliceWidth = r.width / 10;
        for (std::size_t i = 0; i < w.size(); ++i) {
            // Each weight is taken at the middle of its slice, not at its edge. For 200 pt in ten
            // slices, slice 0 has its middle at 10, so e is (10 - 100) / 56, about -1.61, and the
            // weight about 0.27.
            const double e = ((static_cast<double>(i) + 0.5) * sliceWidth - r.width / 2) / r.sigma;
            EXPECT_NEAR(w[i], std::exp(-e * e / 2), 1e-12) << r.width << " slice " << i;
        }
    }
}

TEST(WavePhysics, TheBellCentresOnTheFootClampedIntoTheStrip) {
    // A foot at 900 is pulled back to the right edge at 300, so every slice further right is
    // nearer the peak and the weights must rise strictly.
    const std::vector<double> beyond = W::sliceWeights(18, 300, 900);
    for (std::size_t i = 1; i < beyond.size(); ++i) EXPECT_GT(beyond[i], beyond[i - 1]);
    EXPECT_EQ(beyond, W::sliceWeights(18, 300, 300));
    EXPECT_EQ(W::sliceWeights(18, 300, -50), W::sliceWeights(18, 300, 0));
    // A foot that is not a number falls back to the middle of the strip, here 150.
    EXPECT_EQ(W::sliceWeights(18, 300, kNaN), W::sliceWeights(18, 300, 150));
    // A strip width that is not usable counts as 1 pt.
    EXPECT_EQ(W::sliceWeights(4, kNaN, 0.5), W::sliceWeights(4, 1, 0.5));
    EXPECT_EQ(W::sliceWeights(4, 0, 0.5), W::sliceWeights(4, 1, 0.5));
    for (double v : W::sliceWeights(18, 300, 100)) {
        EXPECT_GT(v, 0);
        EXPECT_LE(v, 1);
    }
}

TEST(WavePhysics, TheRowSagsAboutHalfTheSinkThenReboundsALittle) {
    const double m = 10;
    // The times are fractions of the 0.58 s run: 0.143 is about 83 ms, where a depth of 10 gives a
    // sag near 5.24. Positive offsets go down and negative ones up.
    const MacTextStripWaveSample deep = W::sample(0.143 * 0.58, 18, 300, 150, m);
    EXPECT_NEAR(deep.peakOffsetY, 0.524 * m, 0.01 * m);
    const MacTextStripWaveSample up = W::sample(0.543 * 0.58, 18, 300, 150, m);
    EXPECT_NEAR(up.peakOffsetY, -0.115 * m, 0.01 * m);
    double lowest = 0;
    for (int k = 1; k < 580; ++k) {
        const MacTextStripWaveSample s = W::sample(k * 0.001, 18, 300, 150, m);
        lowest = std::min(lowest, s.peakOffsetY);
        const std::vector<double> weights = W::sliceWeights(18, 300, 150);
        // All slices share one time curve and differ only by their bell weight. The peak offset is
        // the curve at weight 1, which no slice reaches here: the middles of slices 8 and 9 lie
        // 8.3 pt either side of the foot.
        for (std::size_t i = 0; i < 18; ++i) EXPECT_DOUBLE_EQ(s.sliceOffsetsY[i], weights[i] * s.peakOffsetY);
    }
    EXPECT_GT(lowest, -0.25 * m);
    // The slices nearest the foot move most.
    const std::vector<double>& o = deep.sliceOffsetsY;
    EXPECT_GT(o[8], o[0]);
    EXPECT_GT(o[9], o[17]);
}

TEST(WavePhysics, AnUnusableDepthGivesNoMotion) {
    for (double bad : {-4.0, kInf, kNaN, 0.0}) {
        for (int k = 1; k < 60; ++k) {
            const MacTextStripWaveSample s = W::sample(k * 0.01, 18, 300, 150, bad);
            for (double v : s.sliceOffsetsY) EXPECT_EQ(v, 0) << bad;
            // The foot at 70 is off the centre at 50, so a usable depth would tilt the element; a
            // zero tilt here therefore comes from the depth alone.
            const MacUiElementDepressSample d = W::depressSample(k * 0.0075, 50, 60, 70, bad);
            EXPECT_EQ(d.offsetY, 0) << bad;
            EXPECT_EQ(d.tiltDegrees, 0) << bad;
        }
    }
}

TEST(WavePhysics, TheElementRestsAtFullDepthWithTheLeanThenReboundsSlightly) {
    const double d = 6;
    // Foot 8 pt right of the centre of a 20 pt element: half width 16, lean 0.75°.
    for (double p : {0.12, 0.15, 0.2}) {
        // The half width is at least 16, so the 20 pt element uses 16 instead of 10, and the lean
        // is 1.5 × 8 / 16 = 0.75°. From 0.12 to 0.2 of the run the curve holds at 1, so depth and
        // lean show in full.
        const MacUiElementDepressSample s = W::depressSample(p * 0.45, 100, 20, 108, d);
        EXPECT_DOUBLE_EQ(s.offsetY, d) << p;
        EXPECT_DOUBLE_EQ(s.tiltDegrees, 0.75) << p;
    }
    const MacUiElementDepressSample rebound = W::depressSample(0.696 * 0.45, 100, 20, 108, d);
    EXPECT_NEAR(rebound.offsetY, -0.089 * d, 0.005 * d);
    // The tilt follows the same curve as the offset, so it swings to the other side during the
    // rebound.
    EXPECT_NEAR(rebound.tiltDegrees, -0.089 * 0.75, 0.005);
    double lowest = 0;
    for (int k = 1; k < 450; ++k) {
        const MacUiElementDepressSample s = W::depressSample(k * 0.001, 100, 20, 108, d);
        lowest = std::min(lowest, s.offsetY);
        EXPECT_LE(s.offsetY, d);
        EXPECT_LE(std::abs(s.tiltDegrees), 0.75 + 1e-12);
    }
    EXPECT_GT(lowest, -0.18 * d);
}

TEST(WavePhysics, TheTiltFollowsTheFootsSide) {
    for (int k = 1; k < 45; ++k) {
        const double t = k * 0.01;
        EXPECT_EQ(W::depressSample(t, 100, 60, 100, 5).tiltDegrees, 0) << "over the centre";
        // The foot is 300 pt off a half width of 30, so the lean is capped at 1.5°. The offset's
        // share of the depth then scales it, and a foot on the other side mirrors the sign.
        const MacUiElementDepressSample edge = W::depressSample(t, 100, 60, 400, 5);
        EXPECT_NEAR(edge.tiltDegrees, 1.5 * std::clamp(edge.offsetY / 5, -0.35, 1.0), 1e-12);
        const MacUiElementDepressSample left = W::depressSample(t, 100, 60, -400, 5);
        EXPECT_DOUBLE_EQ(left.tiltDegrees, -edge.tiltDegrees);
    }
    // A foot or centre that is not a number leans nowhere; a width that is not a number
    // uses a half width of 16 pt.
    EXPECT_EQ(W::depressSample(0.07, kNaN, 60, 100, 5).tiltDegrees, 0);
    // 0.07 s is about 0.16 of the run, inside the hold, so the tilt read here is the whole lean.
    EXPECT_DOUBLE_EQ(W::depressSample(0.07, 100, kNaN, 108, 5).tiltDegrees, 0.75);
    // A shallow depth still tilts by its share of 0.1 pt.
    const MacUiElementDepressSample shallow = W::depressSample(0.07, 100, 60, 400, 0.05);
    EXPECT_DOUBLE_EQ(shallow.offsetY, 0.05);
    // The tilt's share divides by at least 0.1 pt: 0.05 / 0.1 is half of the 1.5° lean, although
    // the offset itself reaches its full 0.05.
    EXPECT_DOUBLE_EQ(shallow.tiltDegrees, 0.75);
}

}  // namespace
}  // namespace nappaw
