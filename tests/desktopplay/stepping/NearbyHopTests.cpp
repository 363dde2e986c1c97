// The nearby hop: the up, level and down pools in turn, the continuation of an upward hop
// with its draws, and the limits of the further steps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "desktopplay/MacUiSteppingPlanner.hpp"
#include "desktopplay/stepping/SteppingTestSupport.hpp"

namespace nappaw {
namespace {

using stepping_test::CountingRandom;
using stepping_test::kNaN;
using stepping_test::line;
using stepping_test::surf;
using K = MacUiSurfaceKind;
using P = MacUiSteppingPlanner;

// A window from x 0 to 1000 with its top edge at y 0; the pet stands at (500, 500); body 100.
MacUiNearbyHopRequest nearbyRequest(std::vector<MacUiSurfaceRect> surfaces, double stopChance = 1) {
    MacUiNearbyHopRequest q;
    q.surfaces = stepping_test::keep(std::move(surfaces));
    q.hostMinX = 0;
    q.hostTopY = 0;
    q.hostMaxX = 1000;
    q.x = 500;
    q.footY = 500;
    q.body = 100;
    // The default of 1 ends the plan after the first landing, so the pool tests see a single hop
    // and need not account for continuations.
    q.stopChance = stopChance;
    return q;
}

// An empty list stands for no plan, which is how the table rows below express a refusal.
std::vector<double> nearbyFeet(const std::optional<std::vector<MacUiHopStep>>& plan) {
    std::vector<double> feet;
    if (plan) {
        for (const MacUiHopStep& s : *plan) feet.push_back(s.footY);
    }
    return feet;
}

// Heights are relative to the foot at 500, with y growing downward. Up covers rises of 42 to 180
// pt, level covers differences below 42, and down covers drops of 42 to 220. A later pool is used
// only when the earlier ones are empty: in the 542 / 470 row the drop of 42 loses to the level
// line.
TEST(NearbyHop, ThePoolsComeInTurnUpThenLevelThenDown) {
    struct Row {
        const char* what;
        std::vector<MacUiSurfaceRect> surfaces;
        std::vector<double> feet;  // empty: no plan
    };
    const Row rows[] = {
        {"up before level", {line(300, 500, 700), line(300, 420, 700)}, {420}},
        {"up to the rise limit of 1.8 bodies", {line(300, 320, 700)}, {320}},
        {"above the rise limit: nothing up, nothing level", {line(300, 319, 700)}, {}},
        {"along its own line", {line(300, 500, 700)}, {500}},
        {"a line 0.3 bodies lower is level", {line(300, 530, 700)}, {530}},
        {"a line 0.42 bodies lower is not level", {line(300, 542, 700), line(300, 470, 700)}, {470}},
        {"down when nothing else", {line(300, 700, 700)}, {700}},
        {"beyond the drop limit", {line(300, 721, 700)}, {}},
        {"a desktop icon is never a target", {surf(K::desktopIcon, 300, 420, 700, 60)}, {}},
        {"above the window's top edge", {surf(K::button, 400, -3, 600)}, {}},
    };
    for (const Row& r : rows) {
        CountingRandom random;
        MacUiNearbyHopRequest q = nearbyRequest(r.surfaces);
        // From 500 the button at -3 would already be out of rise. From 60 it is only 63 pt up, so
        // the window's top edge is the one thing that excludes it.
        if (std::string_view(r.what) == "above the window's top edge") q.footY = 60;
        EXPECT_EQ(nearbyFeet(P::planNearbyHop(q, random)), r.feet) << r.what;
    }
}

TEST(NearbyHop, ALevelCandidateMustTakeThePetAtLeastAFewPoints) {
    CountingRandom random;
    // A 40 pt button centred under the pet: its span 490 … 510 lies within 0.45 body.
    EXPECT_FALSE(P::planNearbyHop(nearbyRequest({surf(K::button, 480, 500, 520)}), random));
    // Same height and left end, but the right end now lies 90 pt from the foot, so a landing more
    // than 45 pt away exists.
    EXPECT_TRUE(P::planNearbyHop(nearbyRequest({surf(K::button, 480, 500, 590)}), random));
}

TEST(NearbyHop, OnlyTheThreeClosestLevelsTakePart) {
    // Tops 533, 522, 511, 500, 489 (all within 0.42 body): closest three 500, 511, 489.
    const std::vector<MacUiSurfaceRect> levels = {line(300, 533, 700, 10), line(300, 522, 700, 10),
                                                  line(300, 511, 700, 10), line(300, 500, 700, 10),
                                                  line(300, 489, 700, 10)};
    struct Row {
        double r2;
        double top;
    };
    // The second scripted draw picks among the three in order of distance: 0.0 the first, 0.5 the
    // second, 0.9999 the last. 511 and 489 are both 11 pt away, and 511, earlier in the list,
    // comes first. The levels at 522 and 533 are never reached, even by a draw close to 1.
    for (const Row& r : {Row{0.0, 500}, Row{0.5, 511}, Row{0.9999, 489}}) {
        CountingRandom random({0.9, r.r2, 0.5});
        EXPECT_EQ(nearbyFeet(P::planNearbyHop(nearbyRequest(levels), random)), std::vector<double>{r.top}) << r.r2;
    }
}

TEST(NearbyHop, DownPrefersDropsWithinTheShallowLimit) {
    // Up limit 1.8 bodies, drop limit 2.2: a drop of 2.0 is taken only when no drop of
    // 0.42 … 1.8 is within reach.
    CountingRandom random;
    // A drop of 200 pt is deeper than the shallow limit of 180 but inside the drop limit of 220,
    // so it is taken when it is the only one.
    EXPECT_EQ(nearbyFeet(P::planNearbyHop(nearbyRequest({line(300, 700, 700)}), random)), std::vector<double>{700});
    // Several seeds, because a planner that mixed both drops into one pool could still pick 600 by
    // chance on a single seed.
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        SeededRandom seeded(seed);
        EXPECT_EQ(nearbyFeet(P::planNearbyHop(nearbyRequest({line(300, 700, 700), line(300, 600, 700)}), seeded)),
                  std::vector<double>{600});
    }
    // A shallow drop out of reach does not hold the deep one back.
    EXPECT_EQ(nearbyFeet(P::planNearbyHop(nearbyRequest({line(300, 700, 700), line(900, 600, 1000)}), random)),
              std::vector<double>{700});
}

// From the second landing on, each landing is followed by a stop draw, even when the chance is 0
// and after the fourth and last step. That gives 2 + 3 × 2 = 8 draws. The rung at 0 is one more
// body up and stays unused, because a plan has at most four steps.
TEST(NearbyHop, AnUpwardHopContinuesWithItsDraws) {
    // One surface per level a body apart: every pool holds one surface.
    const std::vector<MacUiSurfaceRect> ladder = {line(300, 400, 700), line(300, 300, 700), line(300, 200, 700),
                                                  line(300, 100, 700), line(300, 0, 700)};
    struct Row {
        double stopChance;
        std::deque<double> script;
        std::size_t steps;
        std::size_t draws;
    };
    // A draw below the stop chance ends the plan: 0.4 stops at 0.5, 0.6 goes on. A chance of 1
    // ends it without drawing at all.
    const Row rows[] = {
        {1, {0.5}, 1, 1},                 // landing only
        {0, {0.5}, 4, 8},                 // landing, continue, then three × (landing, stop)
        {0.5, {0.5, 0.4}, 1, 2},          // the continue draw stops it
        {0.5, {0.5, 0.6, 0.5, 0.4}, 2, 4},
        {kNaN, {0.5}, 4, 8},              // not a number counts as 0
        {-1, {0.5}, 4, 8},
    };
    for (const Row& r : rows) {
        CountingRandom random(r.script);
        const auto plan = P::planNearbyHop(nearbyRequest(ladder, r.stopChance), random);
        ASSERT_TRUE(plan) << r.stopChance;
        EXPECT_EQ(plan->size(), r.steps) << r.stopChance;
        EXPECT_EQ(random.draws, r.draws) << r.stopChance;
    }
}

TEST(NearbyHop, FurtherStepsNeverRiseMoreThanOnePointSixBodies) {
    MacUiNearbyHopRequest q = nearbyRequest({line(300, 250, 700), line(300, 80, 700)}, 0);
    // The wider rise applies to the first hop only. It admits the 250 pt up from 500 to 250, while
    // further steps keep their own limit of 160 pt.
    q.maxRiseBodies = 3;
    CountingRandom random;
    EXPECT_EQ(nearbyFeet(P::planNearbyHop(q, random)), std::vector<double>{250}) << "2.5 bodies up first, then 1.7 is too high";
    // From 250 up to 90 is exactly 160 pt, so the limit itself is allowed; the line at 80 above
    // was 170 pt up.
    MacUiNearbyHopRequest ok = nearbyRequest({line(300, 250, 700), line(300, 90, 700)}, 0);
    ok.maxRiseBodies = 3;
    EXPECT_EQ(nearbyFeet(P::planNearbyHop(ok, random)), (std::vector<double>{250, 90}));
}

TEST(NearbyHop, LandingsStayWithinReachAndInsideTheSurface) {
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        SeededRandom layout(seed * 104729);
        std::vector<MacUiSurfaceRect> surfaces;
        for (int i = 0; i < 30; ++i) {
            const double left = layout.uniform(-100, 1000);
            const double top = layout.uniform(100, 900);
            const auto kind = kAllMacUiSurfaceKinds[static_cast<std::size_t>(layout.nextBelow(10))];
            surfaces.push_back({left, top, left + layout.uniform(20, 400), top + layout.uniform(6, 50), kind});
        }
        // A stop chance of 0.3 lets plans run on past the first landing, so the limits for further
        // steps get exercised too.
        MacUiNearbyHopRequest q = nearbyRequest(surfaces, 0.3);
        q.x = layout.uniform(0, 1000);
        SeededRandom random(seed);
        const auto plan = P::planNearbyHop(q, random);
        if (!plan) continue;
        SCOPED_TRACE(seed);
        ASSERT_GE(plan->size(), 1u);
        ASSERT_LE(plan->size(), 4u);
        double x = q.x;
        double footY = q.footY;
        // Indexed, because the first step may go up, level or down and reach 220 pt sideways,
        // while later steps must rise 42 to 160 pt and reach only 180 pt.
        for (std::size_t i = 0; i < plan->size(); ++i) {
            const MacUiHopStep& s = (*plan)[i];
            // Unlike a descent, which ends on a bare target height, each landing here is on a
            // surface.
            ASSERT_TRUE(s.surface);
            EXPECT_FALSE(isDesktopItem(s.surface->kind));
            EXPECT_GE(s.x, s.surface->left);
            EXPECT_LE(s.x, s.surface->right);
            EXPECT_LE(std::abs(s.x - x), 220 + 1e-9);
            if (i > 0) {
                // Positive means upward, since a smaller footY is higher in the window.
                const double rise = footY - s.footY;
                EXPECT_GE(rise, 42 - 1e-9);
                EXPECT_LE(rise, 160 + 1e-9);
                EXPECT_LE(std::abs(s.x - x), 180 + 1e-9);
            }
            x = s.x;
            footY = s.footY;
        }
        // Level and downward hops end the plan, so a second step implies that the first one went
        // up.
        if (plan->size() > 1) { EXPECT_LT((*plan)[0].footY, q.footY) << "only an upward hop continues"; }
    }
}

}  // namespace
}  // namespace nappaw
