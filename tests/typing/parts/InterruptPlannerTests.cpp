// The interrupt planner's decisions for a typing clip that something else wants to end.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/NumberLimits.hpp"
#include "typing/MacTypingInterruptPlanner.hpp"

namespace nappaw::test {
namespace {

using nappaw::numbers::kInf;
using nappaw::numbers::kNaN;
using A = MacTypingInterruptAction;
using L = MacTypingInterruptLevel;
using D = MacTypingInterruptDecision;
namespace P = MacTypingInterruptPlanner;

// Frames 0 … 120 at 30 fps, at frame 10.
MacTypingPlaybackSlice slice(int current = 10, int from = 0, int to = 120, int fps = 30) {
    // Direction and airborne state stay at their defaults. The two helpers below switch them on.
    return {.clipID = "k1", .segment = "loop", .currentFrame = current, .fromFrame = from, .toFrame = to, .fps = fps};
}

// The slice is taken by value, so the caller's copy is untouched and the helpers can be nested, as
// in reversed(airborne(slice())).
MacTypingPlaybackSlice reversed(MacTypingPlaybackSlice s) {
    s.reverse = true;
    return s;
}

MacTypingPlaybackSlice airborne(MacTypingPlaybackSlice s) {
    s.inAir = true;
    return s;
}

// One call to decide with its expected answer. Keys may be absent altogether, which is passed on
// as an empty optional, and the expected target is absent when the cut needs no particular frame.
struct DecideCase {
    const char* name;
    MacTypingPlaybackSlice slice;
    std::optional<std::vector<int>> keys;
    L level;
    bool urgent;
    double fastForwardRate;
    D expected;
};

class Decide : public ::testing::TestWithParam<DecideCase> {};

TEST_P(Decide, FirstRuleThatAppliesWins) {
    const DecideCase& c = GetParam();
    // The span only views the vector held by the test parameter, which outlives the call. A
    // missing list stays a missing optional and is not turned into an empty span.
    std::optional<std::span<const int>> keys;
    if (c.keys) keys = std::span<const int>(*c.keys);
    const D d = P::decide(c.slice, keys, c.level, c.urgent, c.fastForwardRate);
    // Comparing the raw names makes a failure print words such as "rewind" instead of an enum's
    // number or bytes.
    EXPECT_EQ(rawValue(d.action), rawValue(c.expected.action));
    EXPECT_EQ(d.targetFrame, c.expected.targetFrame);
    EXPECT_NEAR(d.rate, c.expected.rate, 1e-12);
}

// Seen from frame 10 at 30 fps, frame 20 is 10 frames or 0.33 s ahead, just over the 0.3 s wait
// limit, and frame 5 is 0.17 s behind. Playing forward, the planner therefore rewinds to 5 and
// does not hurry to 20.
const std::vector<int> kBoth = {20, 5};
// With nothing to rewind to, frame 20 is fast-forwarded to. 0.33 s over the 0.3 s limit is a rate
// of about 1.1, which is raised to the lowest fast-forward rate, 2.
const std::vector<int> kAheadOnly = {20};

// The rows depend on rule order. Physical and urgent system interrupts cut first, even in the air,
// and an airborne clip then runs to its end. A short slice finishes before key frames are
// considered: at frame 3 of 0 to 15, key frame 5 is near, yet the answer is 15. After that come
// waiting for a near key frame, rewinding to one just passed, and fast-forwarding. Without a
// usable key frame the target is the slice's end: 110 frames at 30 fps is 3.7 s, far above any
// cap.
INSTANTIATE_TEST_SUITE_P(
    Table, Decide,
    ::testing::Values(
        DecideCase{"PhysicalCutsAtOnce", slice(), kBoth, L::physical, false, 2.5, {A::immediate, std::nullopt, 1}},
        DecideCase{"UrgentSystemCutsAtOnce", slice(), kBoth, L::system, true, 2.5, {A::immediate, std::nullopt, 1}},
        DecideCase{"UrgencyMeansNothingToAUser", slice(), kBoth, L::user, true, 2.5, {A::rewind, 5, 1}},
        DecideCase{"AirborneWaitsForItsEnd", airborne(slice()), kBoth, L::user, false, 2.5, {A::waitUntil, 120, 1}},
        DecideCase{"AirborneReversedWaitsForTheStart", reversed(airborne(slice())), kBoth, L::user, false, 2.5,
                   {A::waitUntil, 0, 1}},
        DecideCase{"PhysicalCutsEvenInTheAir", airborne(slice()), kBoth, L::physical, false, 2.5,
                   {A::immediate, std::nullopt, 1}},
        DecideCase{"ASingleFrameSliceCuts", slice(9, 7, 7), std::nullopt, L::user, false, 2.5, {A::immediate, 7, 1}},
        DecideCase{"OnAKeyFrameCuts", slice(10), std::vector<int>{10}, L::ambient, false, 2.5, {A::immediate, 10, 1}},
        DecideCase{"TheCurrentFrameIsHeldInTheRange", slice(500), std::vector<int>{120}, L::user, false, 2.5,
                   {A::immediate, 120, 1}},
        DecideCase{"AQuarterSecondSliceFinishes", slice(3, 0, 15, 60), kBoth, L::user, false, 2.5,
                   {A::finishSmall, 15, 1}},
        DecideCase{"AReversedShortSliceFinishesAtItsStart", reversed(slice(3, 0, 15, 60)), std::nullopt, L::user,
                   false, 2.5, {A::finishSmall, 0, 1}},
        DecideCase{"ASliceOfExactlyTheWaitLimitFinishes", slice(3, 0, 9), std::nullopt, L::user, false, 2.5,
                   {A::finishSmall, 9, 1}},
        DecideCase{"AKeyFrameAheadWithinTheLimitIsWaitedFor", slice(), std::vector<int>{15, 5}, L::user, false, 2.5,
                   {A::waitUntil, 15, 1}},
        DecideCase{"AKeyFrameJustPassedIsRewoundTo", slice(), kBoth, L::user, false, 2.5, {A::rewind, 5, 1}},
        DecideCase{"ReversedTheLowerFrameIsAhead", reversed(slice()), kBoth, L::user, false, 2.5,
                   {A::waitUntil, 5, 1}},
        DecideCase{"FastForwardToAFarKeyFrame", slice(), kAheadOnly, L::user, false, 2.5, {A::fastForward, 20, 2}},
        DecideCase{"FastForwardToTheEndAtTheCap", slice(), std::nullopt, L::user, false, 2.5,
                   {A::fastForward, 120, 2.5}},
        DecideCase{"TheCapIsAtMostThree", slice(), std::nullopt, L::user, false, 9, {A::fastForward, 120, 3}},
        DecideCase{"TheCapIsAtLeastTwo", slice(), std::nullopt, L::user, false, 1, {A::fastForward, 120, 2}},
        DecideCase{"ANaNCapIsTheDefault", slice(), std::nullopt, L::user, false, kNaN, {A::fastForward, 120, 2.5}},
        DecideCase{"KeyFramesOutsideTheSliceDoNotCount", slice(), std::vector<int>{200, -3}, L::user, false, 2.5,
                   {A::fastForward, 120, 2.5}},
        // 18 frames at 60 fps is the wait limit; at 30 fps it would be twice that.
        DecideCase{"NoFpsIsTimedAtSixty", slice(10, 0, 120, 0), std::vector<int>{28}, L::user, false, 2.5,
                   {A::waitUntil, 28, 1}}),
    [](const auto& info) { return info.param.name; });

// The sixth argument is the wait limit in seconds and the seventh the rewind limit. Frame 5 lies
// 0.17 s back, so a rewind limit of 0.3 would allow it, but the wait is tried first; a limit of
// 0.1 rules the rewind out.
TEST(MacTypingInterruptPlanner, TheLimitsComeFromTheCaller) {
    const std::vector<int> keys = {20, 5};
    // 10 frames ahead at 30 fps is 0.33 s: within a 0.4 s wait.
    EXPECT_EQ(P::decide(slice(), keys, L::user, false, 2.5, 0.4, 0.3), (D{A::waitUntil, 20, 1}));
    // Without the rewind the far key frame is fast-forwarded to: 0.33 s over 0.1 s is above the cap.
    EXPECT_EQ(P::decide(slice(), keys, L::user, false, 2.5, 0.1, 0.1), (D{A::fastForward, 20, 2.5}));
    // A wait limit that is not a number admits no wait and rates against the smallest base.
    EXPECT_EQ(P::decide(slice(), keys, L::user, false, 2.5, kNaN, kNaN), (D{A::fastForward, 20, 2.5}));
}

// One call to planExit. The key list is not optional here, and an empty one means that the slice's
// own end is the target.
struct ExitCase {
    const char* name;
    MacTypingPlaybackSlice slice;
    std::vector<int> keys;
    D expected;
};

class PlanExit : public ::testing::TestWithParam<ExitCase> {};

// Unlike decide, planExit does not go back to a passed key frame: with keys 20 and 5 at frame 10
// it fast-forwards to 20, where decide would rewind to 5.
TEST_P(PlanExit, AlwaysNamesATarget) {
    const ExitCase& c = GetParam();
    const D d = P::planExit(c.slice, std::span<const int>(c.keys));
    EXPECT_EQ(rawValue(d.action), rawValue(c.expected.action));
    EXPECT_EQ(d.targetFrame, c.expected.targetFrame);
    EXPECT_NEAR(d.rate, c.expected.rate, 1e-12);
}

// A key frame at the current frame does not count as an exit, so key 10 at frame 10 leads on to
// 120. At the end in the direction of play, 120 forwards or 0 reversed, the clip is cut at once
// with that frame as its target.
INSTANTIATE_TEST_SUITE_P(
    Table, PlanExit,
    ::testing::Values(ExitCase{"NextKeyFrameFar", slice(), {20, 5}, {A::fastForward, 20, 2}},
                      ExitCase{"NextKeyFrameNear", slice(), {15}, {A::waitUntil, 15, 1}},
                      ExitCase{"TheCurrentKeyFrameIsNotAhead", slice(), {10}, {A::fastForward, 120, 2.5}},
                      ExitCase{"AtTheEnd", slice(120), {}, {A::immediate, 120, 1}},
                      ExitCase{"ReversedAtItsStart", reversed(slice(0)), {}, {A::immediate, 0, 1}},
                      ExitCase{"ReversedToAKeyFrameBelow", reversed(slice()), {5, 20}, {A::waitUntil, 5, 1}}),
    [](const auto& info) { return info.param.name; });

// The rate is the remaining time divided by what is left of the budget, then held between the two
// limits. One second in a budget of 0.5 gives 2. When the budget is used up, the divisor stays at
// 0.05, so 1 / 0.05 = 20 is cut to 3.
TEST(MacTypingInterruptPlanner, CatchUpRate) {
    struct Row {
        double remaining, elapsed, budget, minimum, maximum, expected;
    };
    const Row rows[] = {
        {1, 0.5, 0.5, 1, 3, 3},      // the budget is spent: 0.05 s left, the top rate
        {1, 0, 1, 1, 3, 1},          //
        {1, 0, 0.5, 1, 3, 2},        //
        {1, -1, 0.5, 1, 3, 2},       // a negative elapsed counts as none
        {1, kNaN, 0.5, 1, 3, 2},     //
        {1, 0, kNaN, 1, 3, 3},       // no budget: the shortest time left
        {0, 0, 1, 1.5, 3, 1.5},      // nothing remains: the low rate
        {kNaN, 0, 1, 1.5, 3, 1.5},   //
        {kInf, 0, 1, 1.5, 3, 1.5},   //
        {1, 0, 1, 0.5, 3, 1},        // the low rate is at least 1
        {10, 0, 1, 5, 9, 3},         // and both at most 3
        {1, 0, 0.1, 1, 0.5, 1},      // a maximum below the minimum gives way
        {1, 0, 0.1, kNaN, kNaN, 3},  //
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.remaining << " " << r.elapsed << " " << r.budget << " " << r.minimum
                                          << " " << r.maximum);
        // The tolerance allows for rounding in the division.
        EXPECT_NEAR(P::catchUpRate(r.remaining, r.elapsed, r.budget, r.minimum, r.maximum), r.expected, 1e-12);
    }
}

// From lowest to highest the levels are ambient, system, user and physical, with raw values from
// -1 to 2. Numbers outside that range give no level, and decisions rely on this order, so a new
// level has to be placed with care.
TEST(MacTypingInterruptPlanner, LevelsCompareAndPreempt) {
    EXPECT_EQ(macTypingInterruptLevelFromRaw(-2), std::nullopt);
    EXPECT_EQ(macTypingInterruptLevelFromRaw(-1), L::ambient);
    EXPECT_EQ(macTypingInterruptLevelFromRaw(2), L::physical);
    EXPECT_EQ(macTypingInterruptLevelFromRaw(3), std::nullopt);
    EXPECT_EQ(rawValue(L::user), 1);
    EXPECT_LT(L::ambient, L::system);
    EXPECT_LT(L::user, L::physical);

    struct Row {
        L current, incoming;
        bool forced, expected;
    };
    // An incoming level preempts when it is higher or when it is forced. Equal levels do not
    // displace each other, except that a physical interrupt replaces another physical one, as the
    // first row shows.
    for (const Row& r : {Row{L::physical, L::physical, false, true}, Row{L::user, L::system, false, false},
                         Row{L::user, L::system, true, true}, Row{L::system, L::user, false, true},
                         Row{L::user, L::user, false, false}, Row{L::ambient, L::ambient, false, false},
                         Row{L::ambient, L::system, false, true}}) {
        EXPECT_EQ(P::preempts(r.current, r.incoming, r.forced), r.expected)
            << rawValue(r.current) << " " << rawValue(r.incoming) << " " << r.forced;
    }
    // The higher level wins from either position, and a missing second level leaves the first
    // unchanged.
    EXPECT_EQ(P::higherLevel(L::system, std::nullopt), L::system);
    EXPECT_EQ(P::higherLevel(L::system, L::user), L::user);
    EXPECT_EQ(P::higherLevel(L::physical, L::ambient), L::physical);
}

TEST(MacTypingInterruptPlanner, ActionsAndIdleClipsByName) {
    EXPECT_EQ(rawValue(A::fastForward), "fastForward");
    EXPECT_EQ(macTypingInterruptActionFromRaw("finishSmall"), A::finishSmall);
    // Names are matched with their exact case, so a capital F already gives no action.
    EXPECT_EQ(macTypingInterruptActionFromRaw("FinishSmall"), std::nullopt);
    for (const char* id : {"slowblink", "yawn", "tb1", "t5", "standtosit"}) EXPECT_TRUE(P::isAmbientIdleClip(id)) << id;
    // Idle clips are matched by whole ID and not by prefix or family: "standtosit" counts but
    // "standtosit2" does not, and "t5" counts but "t1" does not.
    for (const char* id : {"", "Yawn", "k1", "t1", "standtosit2"}) EXPECT_FALSE(P::isAmbientIdleClip(id)) << id;
}

}  // namespace
}  // namespace nappaw::test
