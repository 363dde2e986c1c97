// When the pet comes to watch the user's writing, and where it sits beside the caret.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "desktopplay/core/NonFinite.hpp"
#include "desktopplay/MacWatchWritingPlanner.hpp"

namespace nappaw {
namespace {

using desktopplay_test::kInf;
using desktopplay_test::kNaN;

// Quiet ticks once a second over [from, to]; answers the first one that starts a watch.
std::optional<double> quietTicks(MacWatchWritingPlanner& p, double from, double to, double pause = 20,
                                 bool allowed = true) {
    // The first tick falls on from itself, so an answer is from plus a whole number of seconds;
    // the small slack keeps the tick at to inside the range.
    for (double now = from; now <= to + 1e-9; now += 1) {
        // The typing flag is false here, so a caller must feed a key tick first. Returning at the
        // first start leaves the planner as that tick left it, and a later call goes on from
        // there.
        if (p.shouldStartWatch(false, allowed, now, pause)) return now;
    }
    return std::nullopt;
}

TEST(WatchWritingPlanner, AfterTypingTheWatchStartsOnTheFirstAllowedTickOfThePause) {
    MacWatchWritingPlanner p;
    EXPECT_FALSE(quietTicks(p, 0, 100)) << "no typing, no watch";
    for (double t = 0; t <= 10; t += 1) EXPECT_FALSE(p.shouldStartWatch(true, true, t, 20)) << "a key tick never starts";
    // The last key was at 10 and the pause is 20, so the watch is due at 10 + 20 = 30, and a tick
    // at exactly 30 already counts.
    EXPECT_EQ(quietTicks(p, 11, 100), std::optional<double>(30));
    EXPECT_FALSE(p.hasTyped);
    EXPECT_EQ(quietTicks(p, 31, 100), std::nullopt) << "once per typing";
}

TEST(WatchWritingPlanner, TypingIsForgottenAfterAMinuteWithoutAnAllowedTick) {
    MacWatchWritingPlanner p;
    p.shouldStartWatch(true, true, 0, 20);
    // From 20 on the pause has passed, but a tick that is not allowed must not use up the typing.
    EXPECT_EQ(quietTicks(p, 1, 60, 20, false), std::nullopt);
    EXPECT_TRUE(p.hasTyped) << "60 s is not yet more than 60 s";
    // These ticks are allowed, yet at 61 the key from 0 is too old, so the typing is dropped
    // instead of starting a watch.
    EXPECT_EQ(quietTicks(p, 61, 200), std::nullopt);
    EXPECT_FALSE(p.hasTyped);
}

struct PauseCase {
    double pauseSeconds;
    // The ticks run at 0.5, 1.5, 2.5 and so on, so a start lands on the first of them at or after
    // the pause. A pause of 0.3 counts as 1 and gives 1.5; taken as it stands it would give 0.5.
    double expectedStart;  // last key at 0
};

class WatchPause : public ::testing::TestWithParam<PauseCase> {};

TEST_P(WatchPause, PauseIsAtLeastOneSecondAndTwentyWhenNotFinite) {
    MacWatchWritingPlanner p;
    p.shouldStartWatch(true, true, 0, GetParam().pauseSeconds);
    EXPECT_EQ(quietTicks(p, 0.5, 100, GetParam().pauseSeconds), std::optional<double>(GetParam().expectedStart));
}

INSTANTIATE_TEST_SUITE_P(Pauses, WatchPause,
                         ::testing::Values(PauseCase{0.3, 1.5}, PauseCase{1, 1.5}, PauseCase{5, 5.5},
                                           PauseCase{kNaN, 20.5}, PauseCase{kInf, 20.5}, PauseCase{-kInf, 20.5}));

TEST(WatchWritingPlanner, ACooldownDelaysTheWatchButKeepsTheTyping) {
    MacWatchWritingPlanner p;
    p.beginShortCooldown(0);  // until 30
    p.shouldStartWatch(true, true, 5, 20);
    // The pause ends at 25, inside the cooldown, so the start waits for 30; the key is then 25 s
    // old and still remembered.
    EXPECT_EQ(quietTicks(p, 6, 100), std::optional<double>(30));

    // The cooldown outlasts the minute after the last key: no watch.
    MacWatchWritingPlanner q;
    q.beginCooldown(0);  // until 300
    q.shouldStartWatch(true, true, 5, 20);
    EXPECT_EQ(quietTicks(q, 6, 400), std::nullopt);
}

TEST(WatchWritingPlanner, CooldownsClearTheTypingAndNeverShortenALongerOne) {
    MacWatchWritingPlanner p;
    p.shouldStartWatch(true, true, 0, 20);
    p.beginCooldown(10);
    EXPECT_FALSE(p.hasTyped);
    EXPECT_DOUBLE_EQ(p.cooldownUntil, 310);
    p.beginShortCooldown(20);
    EXPECT_DOUBLE_EQ(p.cooldownUntil, 310);
    // A negative length does not fall back to the default: 20 + 300 = 320 would have moved the end
    // past 310.
    p.beginCooldown(20, -5);
    EXPECT_DOUBLE_EQ(p.cooldownUntil, 310);
    // A non-finite length does fall back to the default of its kind: 100 + 300 = 400 here, 390 +
    // 30 = 420 below.
    p.beginCooldown(100, kNaN);
    EXPECT_DOUBLE_EQ(p.cooldownUntil, 400);
    p.beginShortCooldown(390, kInf);
    EXPECT_DOUBLE_EQ(p.cooldownUntil, 420);

    MacWatchWritingPlanner q;
    q.shouldStartWatch(true, true, 0, 20);
    const MacWatchWritingPlanner before = q;
    q.beginCooldown(kNaN);
    EXPECT_FALSE(q.shouldStartWatch(true, true, kNaN, 20));
    EXPECT_EQ(q, before) << "a non-finite now changes nothing";

    q.reset();
    EXPECT_EQ(q, MacWatchWritingPlanner{});
}

struct SpotCase {
    const char* name;
    MacWatchWritingCaret caret;
    // Empty when the caret, span or pet size is unusable. The offset counts from the caret's
    // middle: 501 + 78 = 579. At 950 the right side would need 1028, past 1000 - 45 = 955, so the
    // pet stands at 950 - 78 = 872 and faces right.
    std::optional<MacWatchWritingSpot> spot;
};

// Pet size 100 (margin 45, offset 78) unless said otherwise.
const SpotCase kSpots[] = {
    {"middleOfAWideSpan", {500, 300, 502, 320, 0, 1000, 100}, MacWatchWritingSpot{579, 320, false, -0.55, -0.45}},
    {"nearTheRightEnd", {949, 300, 951, 320, 0, 1000, 100}, MacWatchWritingSpot{872, 320, true, 0.55, -0.45}},
    {"rightOfCaretJustFits", {876, 300, 878, 320, 0, 1000, 100}, MacWatchWritingSpot{955, 320, false, -0.55, -0.45}},
    {"narrowSpanTakesLo", {39, 300, 41, 320, 0, 80, 100}, MacWatchWritingSpot{45, 320, false, -0.55, -0.45}},
    {"neitherSideFitsClampsToCaret", {99, 300, 101, 320, 0, 200, 100}, MacWatchWritingSpot{100, 320, true, 0.55, -0.45}},
    {"shortCaretFeet14BelowTop", {500, 300, 502, 310, 0, 1000, 100}, MacWatchWritingSpot{579, 314, false, -0.55, -0.45}},
    {"nan", {kNaN, 300, 502, 320, 0, 1000, 100}, std::nullopt},
    {"infiniteSpan", {500, 300, 502, 320, 0, kInf, 100}, std::nullopt},
    {"zeroPet", {500, 300, 502, 320, 0, 1000, 0}, std::nullopt},
    {"emptySpan", {500, 300, 502, 320, 1000, 1000, 100}, std::nullopt},
    {"reversedSpan", {500, 300, 502, 320, 1000, 0, 100}, std::nullopt},
};

class WatchSpot : public ::testing::TestWithParam<SpotCase> {};

TEST_P(WatchSpot, StandsBesideTheCaretWithinTheSpan) {
    const auto spot = MacWatchWritingPlanner::spot(GetParam().caret);
    // This has to stop the test on a mismatch, because the lines below dereference both optionals.
    ASSERT_EQ(spot.has_value(), GetParam().spot.has_value());
    if (!spot) return;
    EXPECT_NEAR(spot->standX, GetParam().spot->standX, 1e-9);
    EXPECT_NEAR(spot->standFootY, GetParam().spot->standFootY, 1e-9);
    EXPECT_EQ(spot->faceRight, GetParam().spot->faceRight);
    EXPECT_EQ(spot->gazeNormalizedX, GetParam().spot->gazeNormalizedX);
    EXPECT_EQ(spot->gazeNormalizedY, GetParam().spot->gazeNormalizedY);
}

INSTANTIATE_TEST_SUITE_P(Cases, WatchSpot, ::testing::ValuesIn(kSpots),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nappaw
