// The follow-clip table, angle-to-frame mapping and the smoothing mapper.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "stretch/FollowClipMeta.hpp"
#include "stretch/HeadFollowClipSpec.hpp"
#include "stretch/HeadFollowMapper.hpp"

namespace nappaw {
namespace {

using Set = FollowClipMeta::ClipSet;
using Kind = FollowClipMeta::ClipKind;
using Axis = HeadFollowClipSpec::Axis;
constexpr double kInf = std::numeric_limits<double>::infinity();
// std::nan is not a constexpr function, hence const here beside the constexpr above.
const double kNaN = std::nan("");

TEST(FollowClipMeta, TableOfEightClips) {
    const auto all = FollowClipMeta::allDescriptors();
    ASSERT_EQ(all.size(), 8u);
    const char* prefixes[] = {"f77buds_yaw",   "f77buds_pitch",   "f77buds_roll",   "f77buds_circle",
                              "f77phone_yaw", "f77phone_pitch", "f77phone_roll", "f77phone_circle"};
    const char* folders[] = {"Follow77Buds/Yaw",   "Follow77Buds/Pitch",   "Follow77Buds/Roll",
                             "Follow77Buds/Circle", "Follow77Phone/Yaw",   "Follow77Phone/Pitch",
                             "Follow77Phone/Roll", "Follow77Phone/Circle"};
    // Order matters: the four buds clips come first, then the four phone clips, each group as yaw,
    // pitch, roll, circle. The expected set and the phone lookup below rest on it.
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& d = all[i];
        SCOPED_TRACE(prefixes[i]);
        EXPECT_EQ(d.resourcePrefix, prefixes[i]);
        EXPECT_EQ(d.directoryName, folders[i]);
        EXPECT_EQ(d.set, i < 4 ? Set::buds : Set::phone);
        const bool circle = d.kind == Kind::circle;
        // 91 frames put the centre at 45 with 45 frames on either side. A circle has no centre and
        // wraps, its 120 frames being 3 degrees apart.
        EXPECT_EQ(d.frameCount, circle ? 120 : 91);
        EXPECT_EQ(d.centerFrame, circle ? std::nullopt : std::optional<int>(45));
        EXPECT_EQ(d.wrapsAround, circle);
        EXPECT_EQ(d, FollowClipMeta::descriptor(d.kind, d.set));
    }
    EXPECT_EQ(FollowClipMeta::descriptors(Set::phone).front(), all[4]);
    // The frame number is padded to three digits, so 7 becomes 007.
    EXPECT_EQ(FollowClipMeta::frameResourceName("f77buds_yaw", 7), "f77buds_yaw_007");
    EXPECT_EQ(FollowClipMeta::frameResourceName("f77buds_circle", 119), "f77buds_circle_119");
}

// Limits of -30 and 30 degrees around centre frame 45, which makes 1.5 frames per degree; many
// expected values below come from this.
HeadFollowClipSpec yaw30() { return HeadFollowClipSpec::yaw(Set::buds, 30); }

struct PositionCase {
    const char* name;
    HeadFollowClipSpec spec;
    double angle;
    double position;
};

class FramePosition : public testing::TestWithParam<PositionCase> {};

TEST_P(FramePosition, MapsAngle) {
    const auto& c = GetParam();
    EXPECT_NEAR(c.spec.framePosition(c.angle), c.position, 1e-9);
}

// Without a centre frame the whole range is one straight line: 10 degrees is 20 of the 40 degrees
// from -10 to 30, so half of 90, frame 45.
HeadFollowClipSpec linearSpec() {
    return {Axis::yaw, "t", 91, -10, 30, std::nullopt};
}

// With a centre frame each side has its own scale. For pitch limits 26 down and 20 up, -13 gives
// 45 - 45 × 13/26 = 22.5 and 10 gives 45 + 45 × 10/20 = 67.5. Angles past a limit stay on the end
// frame, and NaN gives the centre.
INSTANTIATE_TEST_SUITE_P(
    Cases, FramePosition,
    testing::Values(PositionCase{"yawZero", yaw30(), 0, 45}, PositionCase{"yawMin", yaw30(), -30, 0},
                    PositionCase{"yawMax", yaw30(), 30, 90}, PositionCase{"yawHalf", yaw30(), 15, 67.5},
                    PositionCase{"yawBeyondMin", yaw30(), -45, 0}, PositionCase{"yawNaN", yaw30(), kNaN, 45},
                    PositionCase{"pitchDownHalf", HeadFollowClipSpec::pitch(Set::buds, 26, 20), -13, 22.5},
                    PositionCase{"pitchUpHalf", HeadFollowClipSpec::pitch(Set::buds, 26, 20), 10, 67.5},
                    PositionCase{"linearWithoutCentre", linearSpec(), 10, 45},
                    PositionCase{"linearClamped", linearSpec(), 100, 90},
                    PositionCase{"singleFrame", HeadFollowClipSpec{Axis::yaw, "t", 1, -30, 30, 0}, 20, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Straight up is frame 0 and positions grow clockwise, a quarter turn being 30 of the 120 frames.
// A non-finite component gives 0.
TEST(HeadFollowClipSpec, CirclePositionsAroundTheClock) {
    const auto circle = HeadFollowClipSpec::circle(Set::buds);
    EXPECT_NEAR(circle.circlePosition(0, 1), 0, 1e-9);
    EXPECT_NEAR(circle.circlePosition(1, 0), 30, 1e-9);
    EXPECT_NEAR(circle.circlePosition(0, -1), 60, 1e-9);
    EXPECT_NEAR(circle.circlePosition(-1, 0), 90, 1e-9);
    EXPECT_EQ(circle.circlePosition(kNaN, 1), 0);
    EXPECT_EQ(circle.circlePosition(1, kInf), 0);
}

// Halves round up (2.5 to 3), then the index is brought into range in two ways: a yaw clip clamps,
// so -3 becomes 0, while a circle wraps, so -3 becomes 117. NaN falls back to the centre index,
// which is 0 for a circle.
TEST(HeadFollowClipSpec, FrameIndexRoundsAndNormalises) {
    const auto yaw = yaw30();
    const auto circle = HeadFollowClipSpec::circle(Set::buds);
    EXPECT_EQ(yaw.frameIndex(67.5), 68);
    EXPECT_EQ(yaw.frameIndex(kNaN), 45);
    EXPECT_EQ(yaw.frameIndex(-3), 0);
    EXPECT_EQ(yaw.frameIndex(1e300), 90);
    EXPECT_EQ(circle.frameIndex(-3), 117);
    EXPECT_EQ(circle.frameIndex(kNaN), 0);
    EXPECT_EQ(circle.frameIndex(-1e300), 0);  // −120·1024 wraps to 0
    EXPECT_EQ(circle.frameIndex(119.5), 0);   // 120 wraps
    const HeadFollowClipSpec half{Axis::roll, "t", 9, -1, 1, std::nullopt};
    EXPECT_EQ(half.frameIndex(2.5), 3);
    // With no centre frame set, a clip that does not wrap uses its middle: 4 of the frames 0 to 8.
    EXPECT_EQ(half.centerIndex(), 4);
    // A clip far larger than any real one still rounds without overflowing.
    const HeadFollowClipSpec huge{Axis::circle, "t", std::numeric_limits<int>::max(), 0, 360, std::nullopt};
    EXPECT_GE(huge.frameIndex(1e300), 0);
}

struct BuilderCase {
    const char* name;
    HeadFollowClipSpec spec;
    double min;
    double max;
};

class SpecBuilders : public testing::TestWithParam<BuilderCase> {};

TEST_P(SpecBuilders, ReplaceUnusableLimits) {
    const auto& c = GetParam();
    EXPECT_EQ(c.spec.minAngleDeg, c.min);
    EXPECT_EQ(c.spec.maxAngleDeg, c.max);
}

// Zero, negative, infinite and NaN yaw limits fall back to 30, a NaN roll limit to 25. Pitch
// instead uses the size of each limit and ignores its sign, the first argument being the downward
// one; zero or NaN there becomes 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpecBuilders,
    testing::Values(BuilderCase{"yawZero", HeadFollowClipSpec::yaw(Set::buds, 0), -30, 30},
                    BuilderCase{"yawNegative", HeadFollowClipSpec::yaw(Set::buds, -5), -30, 30},
                    BuilderCase{"yawInfinite", HeadFollowClipSpec::yaw(Set::buds, kInf), -30, 30},
                    BuilderCase{"yawNaN", HeadFollowClipSpec::yaw(Set::buds, kNaN), -30, 30},
                    BuilderCase{"yawGiven", HeadFollowClipSpec::yaw(Set::phone, 22), -22, 22},
                    BuilderCase{"rollNaN", HeadFollowClipSpec::roll(Set::buds, kNaN), -25, 25},
                    BuilderCase{"pitchSignsIgnored", HeadFollowClipSpec::pitch(Set::buds, -20, 25), -20, 25},
                    BuilderCase{"pitchSignsIgnored2", HeadFollowClipSpec::pitch(Set::buds, 20, -25), -20, 25},
                    BuilderCase{"pitchZeroes", HeadFollowClipSpec::pitch(Set::buds, 0, kNaN), -20, 20},
                    BuilderCase{"circle", HeadFollowClipSpec::circle(Set::phone), 0, 360}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HeadFollowClipSpec, BuildersTakeTheTable) {
    const auto spec = HeadFollowClipSpec::roll(Set::phone, 20);
    EXPECT_EQ(spec.axis, Axis::roll);
    EXPECT_EQ(spec.resourcePrefix, "f77phone_roll");
    EXPECT_EQ(spec.frameCount, 91);
    EXPECT_EQ(spec.centerFrame, 45);
    const auto circle = HeadFollowClipSpec::circle(Set::buds);
    EXPECT_EQ(circle.frameCount, 120);
    EXPECT_FALSE(circle.centerFrame);
    EXPECT_EQ(circle.centerIndex(), 0);
}

// update takes yaw, pitch, roll and the step in seconds. A step of 0 skips the smoothing and lands
// on the target, here 67.5; the returned index is that position rounded, while smoothedFrame keeps
// the fraction.
TEST(HeadFollowMapper, StartsAtCentreAndJumpsWithZeroStep) {
    HeadFollowMapper mapper(yaw30());
    EXPECT_EQ(mapper.smoothedFrame, 45);
    EXPECT_EQ(mapper.update(15, 0, 0, 0), 68);
    EXPECT_DOUBLE_EQ(mapper.smoothedFrame, 67.5);
}

// Steps are capped at 0.1 s, so a stall cannot cause a larger move. With a time constant of 0.08 s
// the exponent is 0.1 / 0.08 = 1.25, which takes the frame from 45 to about 77.1 on its way to 90.
TEST(HeadFollowMapper, LongStepMovesAsTheCappedStep) {
    HeadFollowMapper a(yaw30()), b(yaw30());
    a.update(30, 0, 0, 0.5);
    b.update(30, 0, 0, 0.1);
    EXPECT_DOUBLE_EQ(a.smoothedFrame, b.smoothedFrame);
    EXPECT_NEAR(a.smoothedFrame, 45 + 45 * (1 - std::exp(-1.25)), 1e-9);
    HeadFollowMapper c(yaw30());
    c.update(30, 0, 0, kNaN);  // counts as 0: jumps
    EXPECT_DOUBLE_EQ(c.smoothedFrame, 90);
    HeadFollowMapper d(yaw30());
    EXPECT_EQ(d.update(kNaN, kInf, kNaN, 0.05), 45);  // angles read as 0
}

// From 118 to 2 the short way is 4 frames forward across the wrap, not 116 back. One time constant
// covers about 2.53 of them, so the position passes 120 and comes out near 0.53.
TEST(HeadFollowMapper, CircleGoesTheShortWayRound) {
    HeadFollowMapper mapper(HeadFollowClipSpec::circle(Set::buds));
    mapper.smoothedFrame = 118;
    const auto& clip = mapper.clip;
    // Target 2: a direction 6 degrees past straight up.
    const double angle = 6 * 3.141592653589793 / 180;
    ASSERT_NEAR(clip.circlePosition(std::sin(angle), std::cos(angle)), 2, 1e-9);
    // Yaw is scaled by 30 and pitch by 20 so that the mapper gets back the unit direction checked
    // just above.
    mapper.update(30 * std::sin(angle), 20 * std::cos(angle), 0, 0.08);
    const double moved = 4 * (1 - std::exp(-1.0));
    EXPECT_NEAR(mapper.smoothedFrame, std::fmod(118 + moved, 120), 1e-9);
    mapper.update(30 * std::sin(angle), 20 * std::cos(angle), 0, 0);
    EXPECT_NEAR(mapper.smoothedFrame, 2, 1e-9);
}

// The smoothed position survives a clip change only while axis, prefix and frame count stay the
// same and the position is finite; otherwise it restarts at the new clip's centre.
TEST(HeadFollowMapper, SetClipKeepsOrRecentres) {
    HeadFollowMapper mapper(yaw30());
    mapper.update(30, 0, 0, 0);
    mapper.proceduralRollDeg = 2;
    mapper.setClip(HeadFollowClipSpec::yaw(Set::buds, 20));  // new limits only
    // The frame stays at 90 although the limits shrank.
    EXPECT_EQ(mapper.smoothedFrame, 90);
    EXPECT_EQ(mapper.clip.maxAngleDeg, 20);
    mapper.setClip(HeadFollowClipSpec::yaw(Set::phone, 20));  // another prefix
    EXPECT_EQ(mapper.smoothedFrame, 45);
    // Recentring touches the frame only; the procedural roll carries over.
    EXPECT_EQ(mapper.proceduralRollDeg, 2);
    mapper.smoothedFrame = 80;
    mapper.setClip(HeadFollowClipSpec::pitch(Set::phone, 26, 24));  // another axis
    EXPECT_EQ(mapper.smoothedFrame, 45);
    mapper.smoothedFrame = kNaN;
    // Same axis, prefix and frame count, so the NaN position alone forces the recentring.
    mapper.setClip(HeadFollowClipSpec::pitch(Set::phone, 20, 20));
    EXPECT_EQ(mapper.smoothedFrame, 45);
    HeadFollowClipSpec shorter = mapper.clip;
    shorter.frameCount = 31;
    shorter.centerFrame = 15;
    mapper.smoothedFrame = 80;
    mapper.setClip(shorter);  // the frame count changed
    // The old position 80 would lie beyond the last frame, 30, of the shorter clip.
    EXPECT_EQ(mapper.smoothedFrame, 15);
}

// Each clip shows one axis, and the procedural values add a little of the others. A yaw clip takes
// 0.16 of the roll, limited to 4 degrees; a pitch clip takes 0.14 of it, so 10 gives 1.4, and its
// lift is limited to -1 at the low end.
TEST(HeadFollowMapper, ProceduralRollAndLift) {
    HeadFollowMapper mapper(yaw30());
    mapper.update(0, 0, 100, 0);
    EXPECT_EQ(mapper.proceduralRollDeg, 4);  // 16 clamped
    mapper.setClip(HeadFollowClipSpec::pitch(Set::buds, 26, 24));
    mapper.update(0, 12, 10, 0);
    EXPECT_DOUBLE_EQ(mapper.proceduralRollDeg, 1.4);
    EXPECT_DOUBLE_EQ(mapper.proceduralLift, 0.5);  // 12 / max(24, 12)
    mapper.update(0, -100, 0, 0);
    EXPECT_EQ(mapper.proceduralLift, -1);
    // A roll clip drives neither value, so both ease back to 0 instead of jumping: after one time
    // constant of 0.08 s the lift of -1 has shrunk to about -0.37. The roll stays 0 despite the 10
    // degrees given.
    mapper.setClip(HeadFollowClipSpec::roll(Set::buds, 25));
    mapper.update(0, 0, 10, 0.08);
    EXPECT_NEAR(mapper.proceduralLift, -std::exp(-1.0), 1e-12);
    EXPECT_NEAR(mapper.proceduralRollDeg, 0, 1e-12);  // was 0 after the last pitch step
}

}  // namespace
}  // namespace nappaw
