/*
 * Drives the fish capsule's wiggle, hover card and springs on a manual run loop, so that time
 * passes only through advance(). Hover and press calls start timers, and the tests step to just
 * before and just after each deadline. Keyframe values are compared exactly, while spring values
 * are sampled at the loop's uptime and given a small tolerance once they settle. Several tests
 * also check that no timer is left behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "den/sections/DenFishCapsule.hpp"
#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw {
namespace {

// Pausing replaces the balance but keeps today's count. Numbers are printed as they come: no digit
// grouping, no clamping of -5, and 12/8 when the day's count is above its limit.
TEST(DenFishCapsuleText, BalanceAndTodayOrPaused) {
    struct Case {
        DenFishWallet wallet;
        const char* expected;
    };
    const Case cases[] = {
        {{36, 4, 10, false}, "36 · 今日 4/10"},
        {{36, 4, 10, true}, "小鱼干暂停使用 · 今日 4/10"},
        {{0, 0, 0, false}, "0 · 今日 0/0"},
        {{9'000'000'000'000, 12, 8, false}, "9000000000000 · 今日 12/8"},
        {{-5, 0, 8, false}, "-5 · 今日 0/8"},
    };
    for (const Case& c : cases) EXPECT_EQ(DenFishCapsule::balanceText(c.wallet), c.expected);
}

// The capsule is declared last because it is built from the loop and the motion setting and its
// callback counts in flicks. It is also destroyed first, while all three still exist.
class DenFishCapsuleTest : public ::testing::Test {
protected:
    ManualRunLoop loop;
    FakeReduceMotionSetting reduceMotion;
    int flicks = 0;
    DenFishCapsule capsule{{loop, &reduceMotion, [this] { ++flicks; }}};

    // The keyframe the icon is heading for, not where its spring is now; iconDegreesAt() and
    // iconScaleAt() give that.
    std::pair<double, double> keyframe() const { return {capsule.wiggleDegrees(), capsule.wiggleScale()}; }
};

TEST_F(DenFishCapsuleTest, WiggleWalksTheKeyframesOnTheirWaitsThenRests) {
    capsule.nudge();
    EXPECT_EQ(flicks, 1);
    // The advances add up to 69, 71, 148, 152, 232 and 307 ms. That pins the first change to about
    // 70 ms and the second to about 150 ms, while the later ones are only sampled once.
    const std::vector<std::pair<double, std::pair<double, double>>> steps{
        {0.0, {-16, 1.18}}, {0.069, {-16, 1.18}}, {0.002, {16, 1.16}}, {0.077, {16, 1.16}},
        {0.004, {-10, 1.10}}, {0.080, {6, 1.04}}, {0.075, {0, 1.0}},
    };
    for (const auto& [advance, expected] : steps) {
        loop.advance(advance);
        EXPECT_EQ(keyframe(), expected) << "at +" << advance;
    }
    EXPECT_FALSE(capsule.isWiggling());
    // The last keyframe ends the wiggle, but the springs still need time to come to rest.
    loop.advance(2);
    EXPECT_NEAR(capsule.iconDegreesAt(loop.uptimeSeconds()), 0, 1e-3);
    EXPECT_NEAR(capsule.iconScaleAt(loop.uptimeSeconds()), 1, 1e-3);
    EXPECT_FALSE(capsule.isAnimating(loop.uptimeSeconds()));
}

TEST_F(DenFishCapsuleTest, HoveringTwiceQuicklyRestartsTheWiggleFromTheFirstKeyframe) {
    capsule.capsuleHover(true);
    loop.advance(0.1);
    EXPECT_EQ(keyframe(), (std::pair<double, double>{16, 1.16}));
    capsule.capsuleHover(false);
    // This restart comes at 100 ms, and the first wiggle's next step was due at about 150 ms. Were
    // it still armed, it would push the new wiggle on after only 50 ms.
    capsule.capsuleHover(true);
    EXPECT_EQ(keyframe(), (std::pair<double, double>{-16, 1.18}));
    EXPECT_EQ(flicks, 2);
    // The first wiggle's timer is gone: 70 ms on the second one is at its second keyframe.
    loop.advance(0.071);
    EXPECT_EQ(keyframe(), (std::pair<double, double>{16, 1.16}));
}

TEST_F(DenFishCapsuleTest, HoverOpensTheCardAndLeavingClosesItAfter220ms) {
    capsule.capsuleHover(true);
    EXPECT_TRUE(capsule.showsCard());
    EXPECT_TRUE(capsule.isHovering());
    capsule.capsuleHover(false);
    loop.advance(0.219);
    EXPECT_TRUE(capsule.showsCard());
    loop.advance(0.002);
    EXPECT_FALSE(capsule.showsCard());
}

// Entering the card at 100 ms calls off the capsule's 220 ms close. Leaving the card starts a
// shorter wait of its own, checked at 179 and 181 ms.
TEST_F(DenFishCapsuleTest, MovingIntoTheCardKeepsItOpenLeavingItClosesAfter180ms) {
    capsule.capsuleHover(true);
    capsule.capsuleHover(false);
    loop.advance(0.1);
    capsule.cardHover(true);
    loop.advance(1);
    EXPECT_TRUE(capsule.showsCard());
    capsule.cardHover(false);
    loop.advance(0.179);
    EXPECT_TRUE(capsule.showsCard());
    loop.advance(0.002);
    EXPECT_FALSE(capsule.showsCard());
}

// The capsule's enter arrives before the card's leave. The late leave must not schedule a close,
// since the pointer is already on the capsule.
TEST_F(DenFishCapsuleTest, LeavingTheCardBackOntoTheCapsuleKeepsItOpen) {
    capsule.capsuleHover(true);
    capsule.capsuleHover(false);
    capsule.cardHover(true);
    capsule.capsuleHover(true);
    capsule.cardHover(false);
    loop.advance(1);
    EXPECT_TRUE(capsule.showsCard());
    EXPECT_FALSE(capsule.hasPendingClose());
}

TEST_F(DenFishCapsuleTest, ReturningToTheCapsuleBeforeTheCloseKeepsTheCard) {
    capsule.capsuleHover(true);
    capsule.capsuleHover(false);
    loop.advance(0.1);
    capsule.capsuleHover(true);
    loop.advance(1);
    EXPECT_TRUE(capsule.showsCard());
}

// A press toggles the card and leaves the hover state alone, so the second press opens it again
// without the pointer moving. Hover and press each play the cue, which makes two.
TEST_F(DenFishCapsuleTest, PressingWhileTheCardIsOpenClosesItUnderThePointer) {
    capsule.capsuleHover(true);
    ASSERT_TRUE(capsule.showsCard());
    capsule.press();
    EXPECT_FALSE(capsule.showsCard());
    EXPECT_TRUE(capsule.isHovering());
    EXPECT_EQ(flicks, 2);
    capsule.press();
    EXPECT_TRUE(capsule.showsCard());
}

TEST_F(DenFishCapsuleTest, HoverGrowsTheCapsuleTo103Percent) {
    capsule.capsuleHover(true);
    loop.advance(3);
    EXPECT_NEAR(capsule.capsuleScaleAt(loop.uptimeSeconds()), 1.03, 1e-4);
    capsule.capsuleHover(false);
    loop.advance(3);
    EXPECT_NEAR(capsule.capsuleScaleAt(loop.uptimeSeconds()), 1.0, 1e-4);
}

// The cue still counts once for the hover and once for the press. Sampling every 10 ms for half a
// second outlasts a whole wiggle, and the exact comparisons hold only if no spring ever starts.
TEST_F(DenFishCapsuleTest, ReduceMotionPlaysTheCueButNothingMovesOrGrows) {
    reduceMotion.set(true);
    capsule.capsuleHover(true);
    capsule.press();
    EXPECT_EQ(flicks, 2);
    EXPECT_FALSE(capsule.isWiggling());
    for (double t = 0; t < 0.5; t += 0.01) {
        loop.advance(0.01);
        const double now = loop.uptimeSeconds();
        EXPECT_EQ(capsule.iconDegreesAt(now), 0);
        EXPECT_EQ(capsule.iconScaleAt(now), 1);
        EXPECT_EQ(capsule.capsuleScaleAt(now), 1);
    }
}

// At 100 ms the wiggle is midway and the close has just been scheduled, so both are pending.
// Disappearing has to jump to rest at once instead of springing back, and leave no timer that
// could fire later.
TEST_F(DenFishCapsuleTest, DisappearingCancelsTheWiggleAndThePendingCloseAndRests) {
    capsule.capsuleHover(true);
    loop.advance(0.1);
    capsule.capsuleHover(false);
    ASSERT_TRUE(capsule.isWiggling());
    ASSERT_TRUE(capsule.hasPendingClose());
    capsule.disappear();
    EXPECT_FALSE(capsule.isWiggling());
    EXPECT_FALSE(capsule.hasPendingClose());
    EXPECT_EQ(keyframe(), (std::pair<double, double>{0, 1}));
    EXPECT_EQ(capsule.iconDegreesAt(loop.uptimeSeconds()), 0);
    EXPECT_EQ(capsule.capsuleScaleAt(loop.uptimeSeconds()), 1);
    loop.advance(1);
    EXPECT_EQ(keyframe(), (std::pair<double, double>{0, 1}));
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

// Frames are needed only while something moves. Once the springs settle, the count must stand
// still and the timer be gone, or an idle capsule would keep waking the loop.
TEST_F(DenFishCapsuleTest, FramesTickWhileSpringsMoveThenStop) {
    int frames = 0;
    const Subscription watch = capsule.frame().subscribe([&](std::uint64_t) { ++frames; });
    capsule.nudge();
    loop.advance(0.5);
    EXPECT_GT(frames, 10);
    loop.advance(5);
    const int settled = frames;
    loop.advance(1);
    EXPECT_EQ(frames, settled);
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

}  // namespace
}  // namespace nappaw
