// When the pet follows the user into the front window: dwell, steady input, bounce-back,
// cooldown and back-off, driven tick by tick as the hub's ambient tick would.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "desktopplay/core/NonFinite.hpp"
#include "desktopplay/MacFollowWindowPlanner.hpp"

namespace nappaw {
namespace {

using desktopplay_test::kInf;
using desktopplay_test::kNaN;

// A tick that meets every condition for a follow, so a test changes just what it is about. The
// window is 800 wide where a pet of 104 needs 1.2 * 104 = 124.8. Dwell and cooldown keep the
// struct's defaults, which work out as 60 s and 600 s in the tests below.
MacFollowWindowTick tick(std::int64_t window, double now, bool input = true) {
    MacFollowWindowTick t;
    t.frontWindowId = window;
    t.inputNow = input;
    t.eligible = true;
    t.now = now;
    t.frontWindowWidth = 800;
    t.petSize = 104;
    return t;
}

// Ticks once a second over [from, to]; answers the first time a follow was answered.
std::optional<double> runTicks(MacFollowWindowPlanner& p, double from, double to,
                               const std::function<MacFollowWindowTick(double)>& make) {
    // The small addition keeps the tick at the end of the range from being lost to rounding. The
    // loop stops at the first follow and does not call markTriggered; a test that goes on
    // afterwards has to do that itself.
    for (double now = from; now <= to + 1e-9; now += 1) {
        if (p.update(make(now))) return now;
    }
    return std::nullopt;
}

TEST(FollowWindowPlanner, ASteadyMinuteInOneWindowTriggersAtTheFirstTickAfterTheDwell) {
    MacFollowWindowPlanner p;
    EXPECT_FALSE(p.update(tick(7, 0)));  // the window comes to the front
    EXPECT_EQ(runTicks(p, 1, 120, [](double t) { return tick(7, t); }), std::optional<double>(60));
    // update only answers that a follow is due. The planner learns that it took place through
    // markTriggered, which also starts the cooldown.
    p.markTriggered(60);
    EXPECT_EQ(runTicks(p, 61, 200, [](double t) { return tick(7, t); }), std::nullopt) << "the same window once";
}

// A dwell of 60 s is divided into six buckets of 10 s, and half of them, three, must hold input.
// However dense the input is early on, two buckets are not enough.
TEST(FollowWindowPlanner, ABurstAtTheStartIsNotSteady) {
    MacFollowWindowPlanner p;
    p.update(tick(7, 0));
    // Input only in the first 20 s: two buckets of six.
    EXPECT_EQ(runTicks(p, 1, 200, [](double t) { return tick(7, t, t < 20); }), std::nullopt);
}

TEST(FollowWindowPlanner, InputIsSampledAtMostOnceASecond) {
    MacFollowWindowPlanner p;
    p.update(tick(7, 0));
    // The tick at 0 brings the window to the front and is not sampled, so the first sample is 0.4.
    // The ticks at 0.8 and 1.2 come less than a second later and are skipped; 1.6 is taken. Every
    // third tick counts from there, nine in all up to 10.0.
    for (int i = 1; i <= 25; ++i) p.update(tick(7, i * 0.4));
    ASSERT_FALSE(p.recentInputTimes.empty());
    for (std::size_t i = 1; i < p.recentInputTimes.size(); ++i) {
        // Multiples of 0.4 are not exact in binary, hence the tolerance.
        EXPECT_GE(p.recentInputTimes[i] - p.recentInputTimes[i - 1], 1.0 - 1e-9);
    }
    EXPECT_EQ(p.recentInputTimes.size(), 9u);  // 0.4, 1.6, 2.8, 4.0, 5.2, 6.4, 7.6, 8.8, 10.0
    EXPECT_DOUBLE_EQ(p.recentInputTimes.front(), 0.4);
}

TEST(FollowWindowPlanner, FlippingBackSoonRestartsTheDwellAndWaitsThirtySecondsMore) {
    const auto shortDwell = [](std::int64_t w, double t) {
        auto k = tick(w, t);
        k.dwellSeconds = 5;
        return k;
    };
    MacFollowWindowPlanner p;
    p.update(shortDwell(1, 0));
    p.update(shortDwell(2, 3));  // window 1 left at 3
    p.update(shortDwell(1, 23));  // back 20 s later
    // Coming back at 23 starts the dwell afresh and sets the extra wait to 23 + 30 = 53. The dwell
    // of 5 s would be over at 28, so it is the extra wait that decides the follow at 53.
    EXPECT_DOUBLE_EQ(p.enteredAt, 23);
    EXPECT_DOUBLE_EQ(p.bounceBackUntil, 53);
    EXPECT_EQ(runTicks(p, 24, 80, [&](double t) { return shortDwell(1, t); }), std::optional<double>(53));

    // The absence is 34 - 3 = 31 s, just past the limit. bounceBackUntil keeps its starting value
    // of minus infinity, and the follow comes when the dwell is met, at 34 + 5 = 39.
    MacFollowWindowPlanner late;
    late.update(shortDwell(1, 0));
    late.update(shortDwell(2, 3));
    late.update(shortDwell(1, 34));  // back after 31 s: no extra wait
    EXPECT_EQ(late.bounceBackUntil, -kInf);
    EXPECT_EQ(runTicks(late, 35, 80, [&](double t) { return shortDwell(1, t); }), std::optional<double>(39));
}

TEST(FollowWindowPlanner, NoFrontWindowForgetsTheTimingButRemembersTheDeparture) {
    MacFollowWindowPlanner p;
    p.update(tick(7, 0));
    p.update(tick(7, 1));
    // A window id of 0 means that no window is in front. Window 7 counts as left at 2, so a quick
    // return to it can still be recognized as flipping back.
    EXPECT_FALSE(p.update(tick(0, 2)));
    EXPECT_EQ(p.currentWindowId, std::nullopt);
    EXPECT_TRUE(p.recentInputTimes.empty());
    EXPECT_DOUBLE_EQ(p.enteredAt, 0) << "kept";
    EXPECT_EQ(p.lastDepartedByWindow.at(7), 2);
}

// The change is applied to every tick of the run, including the one that brings the window to the
// front.
struct RefusalCase {
    const char* name;
    std::function<void(MacFollowWindowTick&)> change;
};

class FollowRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(FollowRefusal, NeverFollows) {
    MacFollowWindowPlanner p;
    const auto make = [&](double t) {
        auto k = tick(7, t);
        GetParam().change(k);
        return k;
    };
    p.update(make(0));
    // Unchanged ticks would follow at 60, so running to 200 leaves ample room for a follow that is
    // merely late.
    EXPECT_EQ(runTicks(p, 1, 200, make), std::nullopt);
}

// A width of 100 is below the 124.8 that a pet of 104 needs. NaN for the width or the pet's size
// must refuse as well, although comparisons with NaN are false and could let it slip past a check
// written the other way round.
INSTANTIATE_TEST_SUITE_P(
    Cases, FollowRefusal,
    ::testing::Values(RefusalCase{"tooNarrow", [](auto& k) { k.frontWindowWidth = 100; }},
                      RefusalCase{"widthNaN", [](auto& k) { k.frontWindowWidth = kNaN; }},
                      RefusalCase{"petOnThatWindow", [](auto& k) { k.petWindowId = 7; }},
                      RefusalCase{"notEligible", [](auto& k) { k.eligible = false; }},
                      RefusalCase{"petSizeZero", [](auto& k) { k.petSize = 0; }},
                      RefusalCase{"petSizeNaN", [](auto& k) { k.petSize = kNaN; }},
                      RefusalCase{"noInput", [](auto& k) { k.inputNow = false; }}),
    [](const auto& info) { return std::string(info.param.name); });

// The width is exactly 1.2 times the pet's size, so the limit itself is still wide enough. The pet
// sitting on window 9 does not matter, because window 7 is the one in front.
TEST(FollowWindowPlanner, APetOnAnotherWindowAndAWideEnoughWindowStillFollow) {
    MacFollowWindowPlanner p;
    const auto make = [](double t) {
        auto k = tick(7, t);
        k.petWindowId = 9;
        k.frontWindowWidth = 1.2 * 104;
        return k;
    };
    p.update(make(0));
    EXPECT_EQ(runTicks(p, 1, 100, make), std::optional<double>(60));
}

// The follow at 60 starts a cooldown of 600 s that holds for other windows too, so window 8 waits
// until 660 although its dwell began at 61.
TEST(FollowWindowPlanner, TheCooldownHoldsEveryWindowAndCountsNegativeAsNone) {
    MacFollowWindowPlanner p;
    p.update(tick(7, 0));
    ASSERT_EQ(runTicks(p, 1, 100, [](double t) { return tick(7, t); }), std::optional<double>(60));
    p.markTriggered(60);
    p.update(tick(8, 61));
    // Dwell met at 121; the cooldown holds until 660.
    EXPECT_EQ(runTicks(p, 62, 700, [](double t) { return tick(8, t); }), std::optional<double>(660));

    // With a cooldown of -5 nothing but the dwell holds window 8 back: 61 + 60 = 121.
    MacFollowWindowPlanner none;
    const auto noCooldown = [](std::int64_t w, double t) {
        auto k = tick(w, t);
        k.cooldownSeconds = -5;
        return k;
    };
    none.update(noCooldown(7, 0));
    ASSERT_EQ(runTicks(none, 1, 100, [&](double t) { return noCooldown(7, t); }), std::optional<double>(60));
    none.markTriggered(60);
    none.update(noCooldown(8, 61));
    EXPECT_EQ(runTicks(none, 62, 200, [&](double t) { return noCooldown(8, t); }), std::optional<double>(121));
}

struct DwellCase {
    double dwellSeconds;
    double expectedTrigger;  // window in front from 0, input every second from 1
};

class FollowDwell : public ::testing::TestWithParam<DwellCase> {};

// A finite dwell is raised to at least 1 s, so 0.2 follows at the tick at 1. Anything not finite
// becomes 60 s, and that includes minus infinity, which is not raised to 1 like a small number.
TEST_P(FollowDwell, DwellIsAtLeastOneSecondAndSixtyWhenNotFinite) {
    MacFollowWindowPlanner p;
    const auto make = [&](double t) {
        auto k = tick(7, t);
        k.dwellSeconds = GetParam().dwellSeconds;
        return k;
    };
    p.update(make(0));
    EXPECT_EQ(runTicks(p, 1, 200, make), std::optional<double>(GetParam().expectedTrigger));
}

INSTANTIATE_TEST_SUITE_P(Dwells, FollowDwell,
                         ::testing::Values(DwellCase{0.2, 1}, DwellCase{1, 1}, DwellCase{20, 20},
                                           DwellCase{kNaN, 60}, DwellCase{kInf, 60}, DwellCase{-kInf, 60}));

// Without a length the back-off lasts 30 s: 100 + 30 = 130. A later call for 101 + 5 = 106 would
// end sooner and changes nothing. A NaN length counts as 30 s, giving 131, and a NaN start is
// ignored.
TEST(FollowWindowPlanner, BackoffHoldsOffAndIsNeverShortened) {
    MacFollowWindowPlanner p;
    p.beginBackoff(100);
    EXPECT_DOUBLE_EQ(p.backoffUntil, 130);
    p.beginBackoff(101, 5);
    EXPECT_DOUBLE_EQ(p.backoffUntil, 130);
    p.beginBackoff(101, kNaN);
    EXPECT_DOUBLE_EQ(p.backoffUntil, 131);
    p.beginBackoff(kNaN, 1000);
    EXPECT_DOUBLE_EQ(p.backoffUntil, 131);

    // The dwell goes on running during the back-off. It is met at 60, and the follow comes as soon
    // as the back-off ends at 30 + 50 = 80, not a full dwell later.
    MacFollowWindowPlanner q;
    q.update(tick(7, 0));
    q.beginBackoff(30, 50);  // until 80
    EXPECT_EQ(runTicks(q, 1, 200, [](double t) { return tick(7, t); }), std::optional<double>(80));
}

TEST(FollowWindowPlanner, ANonFiniteNowChangesNothing) {
    MacFollowWindowPlanner p;
    p.update(tick(7, 0));
    p.update(tick(7, 1));
    // A full copy is compared at the end, so a change to any field that takes part in the
    // comparison is caught. Without the check, the tick with window 0 would have cleared the
    // current window.
    const MacFollowWindowPlanner before = p;
    EXPECT_FALSE(p.update(tick(7, kNaN)));
    EXPECT_FALSE(p.update(tick(8, kInf)));
    EXPECT_FALSE(p.update(tick(0, -kInf)));
    p.markTriggered(kNaN);
    EXPECT_EQ(p, before);
}

struct SteadyCase {
    const char* name;
    std::vector<double> times;  // in a 60 s window starting at 100
    bool steady;
};

class SteadyInput : public ::testing::TestWithParam<SteadyCase> {};

TEST_P(SteadyInput, HalfTheTenSecondBucketsMustHoldInput) {
    MacFollowWindowPlanner p;
    // The samples are put in directly, past the once-a-second limit of update, so that the
    // counting can be tested by itself.
    p.recentInputTimes = GetParam().times;
    EXPECT_EQ(p.hasSteadyInput(100, 60), GetParam().steady);
}

// With six buckets from 100 on, 101, 125 and 159 fall into the first, third and sixth, which is
// the three needed. A time on an edge belongs to the bucket that starts there, so 110 is in the
// second. Times before 100 are skipped, while 500 is counted in the last bucket.
INSTANTIATE_TEST_SUITE_P(
    Cases, SteadyInput,
    ::testing::Values(SteadyCase{"firstThirdLast", {101, 125, 159}, true},
                      SteadyCase{"twoBuckets", {101, 105, 109, 111, 119}, false},
                      SteadyCase{"manyInOneBucket", {130, 131, 132, 133, 134, 135}, false},
                      SteadyCase{"beforeTheWindowSkipped", {50, 60, 70, 101, 111}, false},
                      SteadyCase{"pastTheEndCountsInTheLast", {101, 111, 500}, true},
                      SteadyCase{"bucketEdges", {100, 110, 120}, true},
                      SteadyCase{"none", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FollowWindowPlanner, SteadyInputOverOddLengths) {
    MacFollowWindowPlanner p;
    p.recentInputTimes = {0.5};
    EXPECT_TRUE(p.hasSteadyInput(0, 1)) << "one bucket, one needed";
    // 25 s: three buckets of 8.33 s, two needed.
    p.recentInputTimes = {0, 8};
    // Both times lie below 8.33 and share the first bucket. 8.4 reaches the second one, and two of
    // three are enough because half of three is rounded up.
    EXPECT_FALSE(p.hasSteadyInput(0, 25));
    p.recentInputTimes = {0, 8.4};
    EXPECT_TRUE(p.hasSteadyInput(0, 25));
    // A huge length from a broken tuning file neither overflows nor allocates buckets.
    p.recentInputTimes = {1, 2, 3};
    EXPECT_FALSE(p.hasSteadyInput(0, 1e300));
    EXPECT_FALSE(p.hasSteadyInput(0, kInf));
    // A length of zero and a start that is not a number leave nothing to divide into buckets, so
    // the answer is false.
    EXPECT_FALSE(p.hasSteadyInput(0, 0));
    EXPECT_FALSE(p.hasSteadyInput(kNaN, 60));
}

TEST(FollowWindowPlanner, DeparturesArePrunedOnlyPastSixteenWindows) {
    MacFollowWindowPlanner p;
    // Windows 1 to 8 were left at 0 and 9 to 16 at 500. At 1000 all of them are old, yet with
    // exactly sixteen entries none is dropped.
    for (std::int64_t w = 1; w <= 16; ++w) p.lastDepartedByWindow[w] = w <= 8 ? 0 : 500;
    p.pruneDepartures(1000);
    EXPECT_EQ(p.lastDepartedByWindow.size(), 16u);
    // The seventeenth entry sets off the pruning. The departures 500 s and 1000 s back go, and the
    // one made 100 s ago stays.
    p.lastDepartedByWindow[17] = 900;
    p.pruneDepartures(1000);
    EXPECT_EQ(p.lastDepartedByWindow.size(), 1u);
    EXPECT_EQ(p.lastDepartedByWindow.count(17), 1u);

    // Switching windows prunes as it goes, so the memory stays small.
    MacFollowWindowPlanner q;
    for (std::int64_t w = 1; w <= 200; ++w) {
        q.update(tick(w, static_cast<double>(w) * 10));
        // One entry above the threshold is allowed, since the departure that sets off the pruning
        // may itself be recent enough to stay.
        EXPECT_LE(q.lastDepartedByWindow.size(), MacFollowWindowPlanner::kDeparturesBeforePruning + 1);
    }
}

TEST(FollowWindowPlanner, ResetForgetsEverything) {
    MacFollowWindowPlanner p;
    p.update(tick(7, 0));
    p.update(tick(7, 10));
    p.markTriggered(10);
    p.beginBackoff(10);
    // The follow and the back-off were recorded above so that reset has more to clear than the
    // window and its timing. Afterwards the planner must equal a newly built one.
    p.reset();
    EXPECT_EQ(p, MacFollowWindowPlanner{});
}

}  // namespace
}  // namespace nappaw
