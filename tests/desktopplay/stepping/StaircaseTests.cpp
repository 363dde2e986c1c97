// The upward staircase: rise limits, the first-step fallback, the stop chance, the 16-step
// limit with its bridging step, the hop onto the window's top edge, and what holds for any
// seeded layout.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "desktopplay/MacUiSteppingPlanner.hpp"
#include "desktopplay/stepping/SteppingTestSupport.hpp"

namespace nappaw {
namespace {

using stepping_test::CountingRandom;
using stepping_test::kInf;
using stepping_test::kNaN;
using stepping_test::line;
using stepping_test::surf;
using K = MacUiSurfaceKind;
using P = MacUiSteppingPlanner;

// A 1000 pt wide window with its top edge at y 0; body 100.
MacUiStaircaseRequest staircaseRequest(std::vector<MacUiSurfaceRect> surfaces, double footY,
                                       bool windowTop = false) {
    // Heights grow downward, so a plan climbs from startFootY towards hostTopY at 0. With body 100
    // the limits read as plain points: ordinary rises of 42 … 160, a first rise of up to 250, a
    // sideways reach of 180 and a landing band of 45 … 955.
    MacUiStaircaseRequest q;
    // The request only views its surfaces, so the list goes into storage that outlives the test; a
    // view of the parameter would dangle once this function returns.
    q.surfaces = stepping_test::keep(std::move(surfaces));
    q.includeWindowTop = windowTop;
    q.hostMinX = 0;
    q.hostTopY = 0;
    q.hostMaxX = 1000;
    q.startX = 500;
    q.startFootY = footY;
    q.body = 100;
    return q;
}

std::vector<double> staircaseFeet(const std::vector<MacUiHopStep>& steps) {
    std::vector<double> feet;
    // A hop onto the window's top edge counts as well and shows up as a last entry of 0. Foot
    // heights equal the surface tops, so the tests can compare them exactly.
    for (const MacUiHopStep& s : steps) feet.push_back(s.footY);
    return feet;
}

TEST(Staircase, InvalidArgumentsGiveNoPlan) {
    const std::vector<MacUiSurfaceRect> lines = {line(300, 900, 700)};
    CountingRandom random;
    EXPECT_FALSE(P::planSteps(staircaseRequest({}, 1000), random));
    for (double bad : {0.0, -100.0, kNaN, kInf}) {
        MacUiStaircaseRequest q = staircaseRequest(lines, 1000);
        q.body = bad;
        EXPECT_FALSE(P::planSteps(q, random)) << bad;
    }
    MacUiStaircaseRequest narrow = staircaseRequest(lines, 1000);
    narrow.hostMaxX = narrow.hostMinX;
    EXPECT_FALSE(P::planSteps(narrow, random));
    MacUiStaircaseRequest nanStart = staircaseRequest(lines, 1000);
    nanStart.startX = kNaN;
    EXPECT_FALSE(P::planSteps(nanStart, random));
    MacUiStaircaseRequest nanTop = staircaseRequest(lines, 1000);
    nanTop.hostTopY = kInf;
    EXPECT_FALSE(P::planSteps(nanTop, random));
    // Zero draws over all the rejected requests shows that arguments are checked before any
    // randomness is spent.
    EXPECT_EQ(random.draws, 0u);
}

TEST(Staircase, RiseLimitsAndTheFirstStepFallback) {
    struct Row {
        const char* what;
        std::vector<MacUiSurfaceRect> surfaces;
        std::optional<std::vector<double>> feet;
    };
    // Rises are measured from foot 1000. A top at 959 rises 41, just under the minimum of 42, and
    // 749 rises 251, just over 2.5 bodies. From 800 a top at 630 would need 170 and ends the plan,
    // while 640 needs exactly 160 and is taken. In the last row 760 is 240 up, which only the
    // fallback allows, so 900 goes first and 760 follows with a rise of 140.
    const Row rows[] = {
        {"every surface within the minimum rise", {line(300, 959, 700), line(300, 1030, 700)}, std::nullopt},
        {"one ordinary rise", {line(300, 900, 700)}, std::vector<double>{900}},
        {"the first step may rise 2.5 bodies", {line(300, 750, 700)}, std::vector<double>{750}},
        {"but not more", {line(300, 749, 700)}, std::nullopt},
        {"later steps never rise more than 1.6 bodies", {line(300, 800, 700), line(300, 630, 700)},
         std::vector<double>{800}},
        {"a rise of exactly 1.6 bodies continues", {line(300, 800, 700), line(300, 640, 700)},
         std::vector<double>{800, 640}},
        {"the ordinary pool wins over the fallback", {line(300, 900, 700), line(300, 760, 700)},
         std::vector<double>{900, 760}},
    };
    for (const Row& r : rows) {
        // The default draw of 0.5 means no jitter, so x stays at 500, in the middle of the lines,
        // and only the rise decides each row.
        CountingRandom random;
        const auto plan = P::planSteps(staircaseRequest(r.surfaces, 1000), random);
        // Must be an ASSERT: the comparison below dereferences both optionals.
        ASSERT_EQ(plan.has_value(), r.feet.has_value()) << r.what;
        if (plan) { EXPECT_EQ(staircaseFeet(*plan), *r.feet) << r.what; }
    }
}

TEST(Staircase, TheFallbackTakesASurfaceOutOfReachWhenNothingIsInReach) {
    // Start at x 100 (inside the band 45 … 955); the only surface's span starts at 822.
    MacUiStaircaseRequest q = staircaseRequest({line(800, 800, 1000)}, 1000);
    // Both ordinary limits fail here: 100 + 180 = 280 falls short of 822, and the rise of 200
    // exceeds 160. Only the first-step fallback, with its 250 limit and no reach test, can pick
    // the line.
    q.startX = 100;
    CountingRandom random({0.5});
    const auto plan = P::planSteps(q, random);
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->size(), 1u);
    // Not clamped to the reach on the first step: x 100 with no jitter lands on the span's end.
    EXPECT_DOUBLE_EQ(plan->front().x, 822);
    EXPECT_EQ(plan->front().surface, line(800, 800, 1000));
}

TEST(Staircase, TheStartIsPulledIntoTheHostBandUnlessDesktopItemsTakePart) {
    // Start far left of the window; the line's span in the band is 45 … 955.
    MacUiStaircaseRequest q = staircaseRequest({line(0, 900, 1000)}, 1000);
    q.startX = -500;
    // A draw of 1.0 gives the full jitter of +42.5, so the landing shows which x the planner
    // started from: 45 gives 87.5.
    CountingRandom random({1.0});
    auto plan = P::planSteps(q, random);
    ASSERT_TRUE(plan);
    EXPECT_DOUBLE_EQ(plan->front().x, 45 + 42.5) << "from the band's edge, full jitter to the right";
    // A desktop item among the candidates (below the pet, in no pool) leaves the start as it is.
    MacUiStaircaseRequest withIcon =
        staircaseRequest({line(0, 900, 1000), surf(K::desktopIcon, 0, 1100, 80, 60)}, 1000);
    // From the unchanged start the jittered x is -500 + 42.5 = -457.5, which is clamped to the
    // span's left end at 45. Had the start been pulled in, the result would again be 87.5.
    withIcon.startX = -500;
    CountingRandom again({1.0});
    plan = P::planSteps(withIcon, again);
    ASSERT_TRUE(plan);
    EXPECT_DOUBLE_EQ(plan->front().x, 45);
}

TEST(Staircase, StopChanceEndsAfterAStepOnAnInterfaceElementButNotOnADesktopItem) {
    const std::vector<MacUiSurfaceRect> ladder = {line(300, 900, 700), line(300, 800, 700), line(300, 700, 700)};
    MacUiStaircaseRequest q = staircaseRequest(ladder, 1000, true);
    // With a chance of 1 the first step on an interface element must end the plan. Such a stop is
    // a valid result even though the window top was asked for, unlike a top edge that cannot be
    // reached, which gives no plan.
    q.stopChance = 1;
    CountingRandom random;
    auto plan = P::planSteps(q, random);
    ASSERT_TRUE(plan);
    EXPECT_EQ(staircaseFeet(*plan), std::vector<double>{900}) << "no hop onto the window's top edge";

    const std::vector<MacUiSurfaceRect> fromIcon = {surf(K::desktopIcon, 460, 900, 540, 60), line(300, 800, 700)};
    MacUiStaircaseRequest iconFirst = staircaseRequest(fromIcon, 1000);
    // The icon at 900 is the only surface within an ordinary rise of the start, so it has to come
    // first. No stop applies there; the text line at 800 is the step that ends the plan.
    iconFirst.stopChance = 1;
    plan = P::planSteps(iconFirst, random);
    ASSERT_TRUE(plan);
    EXPECT_EQ(staircaseFeet(*plan), (std::vector<double>{900, 800}));
}

TEST(Staircase, DrawsComeInOrderLandingThenStop) {
    // Each level's pool holds one surface: no choice draws, one landing draw, one stop draw.
    const std::vector<MacUiSurfaceRect> ladder = {line(300, 900, 700), line(300, 800, 700), line(300, 700, 700)};
    MacUiStaircaseRequest q = staircaseRequest(ladder, 1000);
    q.stopChance = 0.5;
    // Read in pairs: 0.5 lands without jitter and 0.9 is not below the stop chance of 0.5, so the
    // climb goes on; 0.5 lands again and 0.1 stops it at 800. The line at 700 is never used.
    CountingRandom random({0.5, 0.9, 0.5, 0.1});
    const auto plan = P::planSteps(q, random);
    ASSERT_TRUE(plan);
    EXPECT_EQ(staircaseFeet(*plan), (std::vector<double>{900, 800}));
    EXPECT_EQ(random.draws, 4u);
    // Stop chance 0 draws no stop numbers.
    q.stopChance = 0;
    CountingRandom quiet({0.5});
    ASSERT_TRUE(P::planSteps(q, quiet));
    // Three steps with one landing draw each. An extra draw at chance 0 would shift the random
    // sequence for everything planned after it.
    EXPECT_EQ(quiet.draws, 3u);
}

TEST(Staircase, ButtonsJustBelowTheTopEdgeCountOnlyWithoutTheWindowTop) {
    const std::vector<MacUiSurfaceRect> high = {surf(K::button, 400, 1, 600)};
    CountingRandom random;
    // The top edge itself is only 100 pt up, within the final hop's limit, yet there is no plan:
    // the hop has to follow at least one step on a surface.
    EXPECT_FALSE(P::planSteps(staircaseRequest(high, 100, true), random));
    const auto plan = P::planSteps(staircaseRequest(high, 100, false), random);
    ASSERT_TRUE(plan);
    EXPECT_EQ(staircaseFeet(*plan), std::vector<double>{1});
    // Up to 2 pt above the edge still counts without it; 3 pt is too high.
    EXPECT_TRUE(P::planSteps(staircaseRequest({surf(K::button, 400, -1, 600)}, 100, false), random));
    EXPECT_FALSE(P::planSteps(staircaseRequest({surf(K::button, 400, -3, 600)}, 100, false), random));
}

TEST(Staircase, ALineWiderThanTheWindowIsClippedToIt) {
    CountingRandom random;
    const auto plan = P::planSteps(staircaseRequest({line(-500, 900, 1500)}, 1000), random);
    ASSERT_TRUE(plan);
    // The step carries the clipped rectangle, not the one passed in, so whoever uses the step sees
    // only the part inside the host.
    EXPECT_EQ(plan->front().surface, line(0, 900, 1000));
}

TEST(Staircase, TheWindowTopHopFollowsTheLastStepOrABridgeOrFails) {
    struct Row {
        const char* what;
        std::vector<MacUiSurfaceRect> surfaces;
        double startFoot;
        std::optional<std::vector<double>> feet;
    };
    // The reach is 180, so the final hop may rise at most 200. From 190 the hop is beyond the
    // reach but within the extra 20 pt; from 200 it just fits; from 201 it does not, and the whole
    // plan is dropped, not returned without its last hop.
    const Row rows[] = {
        {"1.7 bodies below: the final hop at once", {line(300, 170, 700)}, 300, std::vector<double>{170, 0}},
        {"1.9 bodies below with no bridge: still within 20 pt + reach", {line(300, 190, 700)}, 300,
         std::vector<double>{190, 0}},
        {"more than 20 pt + reach below: none", {line(300, 201, 700)}, 300, std::nullopt},
        {"exactly 20 pt + reach below: the final hop", {line(300, 200, 700)}, 300, std::vector<double>{200, 0}},
    };
    for (const Row& r : rows) {
        CountingRandom random;
        const auto plan = P::planSteps(staircaseRequest(r.surfaces, r.startFoot, true), random);
        ASSERT_EQ(plan.has_value(), r.feet.has_value()) << r.what;
        if (!plan) continue;
        EXPECT_EQ(staircaseFeet(*plan), *r.feet) << r.what;
        // The x is compared with itself, so only the other fields are checked: foot on the top
        // edge, no surface, no depth, no wave.
        EXPECT_EQ(plan->back(), (MacUiHopStep{plan->back().x, 0, std::nullopt, 0, false})) << r.what;
    }
}

TEST(Staircase, SixteenStepsEndTheLoopAndOneBridgingStepLeadsToTheTop) {
    // Levels every body length from 1700 up to 100: each pool holds only the next level.
    std::vector<MacUiSurfaceRect> ladder;
    // Seventeen levels, one more than the step limit. The sixteenth step stands at 1700 - 15 × 100
    // = 200, leaving the line at 100 for the bridge.
    for (double top = 1700; top >= 100; top -= 100) ladder.push_back(line(300, top, 700));
    CountingRandom random;
    auto plan = P::planSteps(staircaseRequest(ladder, 1800, false), random);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->size(), 16u);
    EXPECT_EQ(plan->back().footY, 200);

    plan = P::planSteps(staircaseRequest(ladder, 1800, true), random);
    ASSERT_TRUE(plan);
    // 16 steps, the bridge and the final hop. At 200 the direct hop would just be allowed, so the
    // bridge at 100 shows that a bridging step is preferred when one exists. The size is asserted
    // because fixed indexes follow.
    ASSERT_EQ(plan->size(), 18u);
    EXPECT_EQ((*plan)[15].footY, 200);
    EXPECT_EQ((*plan)[16].footY, 100) << "the bridging step";
    EXPECT_EQ((*plan)[16].surface, line(300, 100, 700));
    EXPECT_EQ((*plan)[17].footY, 0);
    EXPECT_FALSE((*plan)[17].surface);
}

TEST(Staircase, TheFinalHopMustMeetThePreferredBandWithinReach) {
    MacUiStaircaseRequest q = staircaseRequest({line(300, 150, 700)}, 300, true);
    // Even from the right end of the line's usable span, 678, the reach ends at 858, short of 900,
    // so the hop cannot meet the band and the plan fails.
    q.preferredLo = 900;
    q.preferredHi = 1000;
    CountingRandom random;
    EXPECT_FALSE(P::planSteps(q, random));
    q.preferredLo = 600;
    q.preferredHi = 650;
    const auto plan = P::planSteps(q, random);
    ASSERT_TRUE(plan);
    EXPECT_GE(plan->back().x, 600);
    EXPECT_LE(plan->back().x, 650);
    // An inverted band counts as none.
    q.preferredLo = 900;
    q.preferredHi = 100;
    EXPECT_TRUE(P::planSteps(q, random));
}

TEST(Staircase, ExclusionsKeepLandingsOffCoveredParts) {
    // A window in front covers the middle of the only line.
    MacUiStaircaseRequest q = staircaseRequest({line(100, 900, 900)}, 1000);
    // Held in a named list because the request only views it. The cut leaves 100 … 250 and 750 …
    // 900, both wide enough for the body but out of reach of x 500, so the first-step fallback
    // picks between them.
    const std::vector<MacUiExclusionRect> front = {{250, 800, 750, 1000}};
    q.exclusions = front;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        SeededRandom random(seed);
        const auto plan = P::planSteps(q, random);
        ASSERT_TRUE(plan);
        const double x = plan->front().x;
        EXPECT_TRUE(x <= 250 || x >= 750) << x;
    }
}

TEST(Staircase, SeededLayoutsKeepEveryLimit) {
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        // The layout has its own generator, so the number of draws spent on building it does not
        // shift the planner's sequence.
        SeededRandom layout(seed * 7919);
        std::vector<MacUiSurfaceRect> surfaces;
        // The ranges include unusable surfaces on purpose: some hang outside the host, some are
        // thinner than 8 pt or too narrow for the body. Drawing below 8 leaves out the last two
        // kinds, desktopIcon among them.
        for (int i = 0; i < 40; ++i) {
            const double left = layout.uniform(-100, 1000);
            const double top = layout.uniform(-50, 1200);
            const auto kind = kAllMacUiSurfaceKinds[static_cast<std::size_t>(layout.nextBelow(8))];
            surfaces.push_back({left, top, left + layout.uniform(20, 500), top + layout.uniform(6, 60), kind});
        }
        // Parity sets the window top and divisibility by 3 the stop chance, so all four
        // combinations occur.
        const bool windowTop = seed % 2 == 0;
        MacUiStaircaseRequest q = staircaseRequest(surfaces, 1250, windowTop);
        q.startX = layout.uniform(0, 1000);
        q.stopChance = seed % 3 == 0 ? 0.35 : 0;
        SeededRandom random(seed);
        const auto plan = P::planSteps(q, random);
        // A random layout may offer no way up, which is a valid outcome; the limits apply only to
        // plans that exist.
        if (!plan) continue;
        SCOPED_TRACE(seed);
        ASSERT_FALSE(plan->empty());
        // The window top may add two steps to the sixteen: a bridge and the final hop.
        EXPECT_LE(plan->size(), 16u + (windowTop ? 2u : 0u));
        double footY = q.startFootY;
        double x = q.startX;
        for (std::size_t i = 0; i < plan->size(); ++i) {
            const MacUiHopStep& s = (*plan)[i];
            if (!s.surface) {
                // A step without a surface is the hop onto the top edge and can only come last.
                // Its rise limit is the reach plus 20 pt.
                EXPECT_EQ(i, plan->size() - 1);
                EXPECT_EQ(s.footY, 0);
                EXPECT_LE(footY - s.footY, 200 + 1e-9);
                EXPECT_LE(std::abs(s.x - x), 180 + 1e-9);
                continue;
            }
            const double rise = footY - s.footY;
            EXPECT_GE(rise, 42 - 1e-9);
            EXPECT_LE(rise, (i == 0 ? 250 : 160) + 1e-9);
            // The first step is exempt, since the fallback ignores the reach and the start may
            // have been pulled into the band.
            if (i > 0) { EXPECT_LE(std::abs(s.x - x), 180 + 1e-9); }
            EXPECT_GE(s.x, s.surface->left);
            EXPECT_LE(s.x, s.surface->right);
            EXPECT_GE(s.surface->left, 0);
            EXPECT_LE(s.surface->right, 1000);
            EXPECT_EQ(s.footY, s.surface->top);
            // With the window top included, steps on surfaces keep clear of the edge, so the last
            // hop is never a tiny one.
            if (windowTop) { EXPECT_GE(s.footY, 30); }
            x = s.x;
            footY = s.footY;
        }
        // Without a stop chance nothing may end such a plan early: it reaches the top edge or does
        // not exist.
        if (windowTop && q.stopChance == 0) { EXPECT_FALSE(plan->back().surface); }
    }
}

}  // namespace
}  // namespace nappaw
