// The descent: the target below the start, the intermediate surfaces, when the final hop
// is taken, the 12-step limit, the sideways steps toward the target band and the floors of
// the drop limit and the reach.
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

// A window from x 0 to 1000; the pet at (500, 200) goes down to 1000 inside 400 … 600.
MacUiDescentRequest descentRequest(std::vector<MacUiSurfaceRect> surfaces, double target = 1000) {
    MacUiDescentRequest q;
    q.surfaces = stepping_test::keep(std::move(surfaces));
    q.hostMinX = 0;
    q.hostTopY = 0;
    q.hostMaxX = 1000;
    q.startX = 500;
    q.startFootY = 200;
    q.targetFootY = target;
    q.preferredLo = 400;
    q.preferredHi = 600;
    // With a body of 100 the planner's body ratios read directly as points in the tests below:
    // 0.42 body is 42 pt, a drop limit of 2.2 bodies is 220 pt.
    q.body = 100;
    return q;
}

// Reduces a plan to its foot heights. No plan gives an empty list, so comparing against a
// non-empty list also fails when the planner refused.
std::vector<double> descentFeet(const std::optional<std::vector<MacUiHopStep>>& plan) {
    std::vector<double> feet;
    if (plan) {
        for (const MacUiHopStep& s : *plan) feet.push_back(s.footY);
    }
    return feet;
}

// The start is at 200. A target exactly 42 below is refused, and so are surfaces less than 42
// below the start or less than 42 above the target. The folder at 300 would fit by height, so it
// is its kind that rules it out.
TEST(Descent, TheTargetMustLieBelowTheStartAndASurfaceBetween) {
    CountingRandom random;
    const std::vector<MacUiSurfaceRect> one = {line(300, 400, 700)};
    EXPECT_FALSE(P::planDescent(descentRequest(one, 242), random)) << "exactly 0.42 body below";
    EXPECT_FALSE(P::planDescent(descentRequest({line(300, 220, 700)}, 400), random)) << "no surface between";
    EXPECT_FALSE(P::planDescent(descentRequest({line(300, 359, 700)}, 400), random)) << "too close to the target";
    EXPECT_FALSE(P::planDescent(descentRequest({surf(K::desktopFolder, 300, 300, 700, 60)}, 450), random));
    MacUiDescentRequest bad = descentRequest(one);
    bad.targetFootY = kNaN;
    EXPECT_FALSE(P::planDescent(bad, random));
    bad = descentRequest(one);
    bad.hostTopY = kInf;
    EXPECT_FALSE(P::planDescent(bad, random));
    // One generator serves every refused request above, so zero shows that each refusal came
    // before the first draw.
    EXPECT_EQ(random.draws, 0u);
    // One point higher than the refused 359: from 358 exactly 42 pt remain, and that is enough for
    // the final hop.
    EXPECT_EQ(descentFeet(P::planDescent(descentRequest({line(300, 358, 700)}, 400), random)),
              (std::vector<double>{358, 400}));
}

// The rungs lie 200 pt apart, so each pool holds one surface and no choice draw is made. From 800
// the remaining 200 pt exceed 187 (0.85 × 220), but no further surface exists and the hop still
// fits inside 220.
TEST(Descent, StepsDownTheLadderAndEndsOnTheTargetInsideTheBand) {
    CountingRandom random;
    const auto plan =
        P::planDescent(descentRequest({line(100, 400, 900), line(100, 600, 900), line(100, 800, 900)}), random);
    ASSERT_TRUE(plan);
    EXPECT_EQ(descentFeet(plan), (std::vector<double>{400, 600, 800, 1000}));
    // The final hop lands on the target height, not on a surface, so it carries none and presses
    // nothing down.
    EXPECT_FALSE(plan->back().surface);
    EXPECT_EQ(plan->back().depressPt, 0);
    EXPECT_GE(plan->back().x, 400);
    EXPECT_LE(plan->back().x, 600);
    // Per step: choice draws only for pools of two or more, one sideways draw; one for the final hop.
    EXPECT_EQ(random.draws, 4u);
}

// The drop left after the step to 400 decides: up to 187 pt the final hop follows at once, up to
// 220 pt it follows only if no further surface is found, and beyond that there is no plan. With
// the target at 580 the surface at 500 would be usable, yet it is passed over.
TEST(Descent, AfterOneStepTheFinalHopNeedsTheRemainingDropWithinEightyFivePercent) {
    CountingRandom random;
    // 210 pt left after the first step is more than 0.85 × 220: a second step is sought ...
    EXPECT_EQ(descentFeet(P::planDescent(descentRequest({line(100, 400, 900), line(100, 500, 900)}, 610), random)),
              (std::vector<double>{400, 500, 610}));
    // ... and when there is none the final hop is still taken.
    EXPECT_EQ(descentFeet(P::planDescent(descentRequest({line(100, 400, 900)}, 610), random)),
              (std::vector<double>{400, 610}));
    // 180 pt left: the final hop at once.
    EXPECT_EQ(descentFeet(P::planDescent(descentRequest({line(100, 400, 900), line(100, 500, 900)}, 580), random)),
              (std::vector<double>{400, 580}));
    // The target out of one hop's drop: none.
    EXPECT_FALSE(P::planDescent(descentRequest({line(100, 400, 900)}, 621), random));
}

TEST(Descent, TwelveStepsEndTheLoop) {
    std::vector<MacUiSurfaceRect> ladder;
    // Tops run 350, 500, … 2300. A rung 150 pt down is within the 220 pt limit and one 300 pt down
    // is not, so no rung can be skipped and the twelfth step stands at 350 + 11 × 150 = 2000.
    for (double top = 350; top <= 2300; top += 150) ladder.push_back(line(100, top, 900));
    CountingRandom random;
    EXPECT_FALSE(P::planDescent(descentRequest(ladder, 2350), random)) << "350 pt left after twelve steps";
    // From 2000 the target at 2200 is 200 pt away, within one hop. The rung at 2150 is not used,
    // because the twelve steps are spent.
    const auto plan = P::planDescent(descentRequest(ladder, 2200), random);
    ASSERT_TRUE(plan);
    // Twelve surfaces and the final hop, which does not count toward the limit.
    EXPECT_EQ(plan->size(), 13u);
    EXPECT_EQ((*plan)[11].footY, 2000);
}

// Sideways steps are 0.85 body, 85 pt, unless the span ends sooner. The side comes from the band
// first, then from the room, and from the draw only when both sides are open. In the first four
// rows the draw points the other way, which shows that it is overruled.
TEST(Descent, SidewaysStepsGoTowardTheBandAndTowardTheRoom) {
    struct Row {
        const char* what;
        MacUiSurfaceRect surface;
        double startX;
        double bandLo;
        double bandHi;
        double r;
        double x;
    };
    const Row rows[] = {
        {"left of the band: right by 0.85 body", line(0, 400, 1000), 100, 200, 800, 0.0, 185},
        {"right of the band: left", line(0, 400, 1000), 900, 100, 700, 0.9, 815},
        {"room on the right only", line(438, 400, 722), 500, 0, 1000, 0.0, 585},
        {"room on the left only", line(278, 400, 562), 500, 0, 1000, 0.9, 415},
        {"room both sides: the draw decides right", line(0, 400, 1000), 500, 0, 1000, 0.5, 585},
        {"room both sides: the draw decides left", line(0, 400, 1000), 500, 0, 1000, 0.49, 415},
        {"little room both sides: the larger", line(440, 400, 570), 500, 0, 1000, 0.9, 548},
    };
    for (const Row& r : rows) {
        // From the surface at 400 the target at 550 is 150 pt away, so the plan is this one
        // surface and the final hop, and front() is the sideways step under test.
        MacUiDescentRequest q = descentRequest({r.surface}, 550);
        q.startX = r.startX;
        q.preferredLo = r.bandLo;
        q.preferredHi = r.bandHi;
        CountingRandom random({r.r});
        const auto plan = P::planDescent(q, random);
        ASSERT_TRUE(plan) << r.what;
        EXPECT_DOUBLE_EQ(plan->front().x, r.x) << r.what;
    }
}

TEST(Descent, TheDropLimitAndReachHaveFloors) {
    // Drop limit at least 0.42 body: a drop of exactly 42 still counts.
    MacUiDescentRequest q = descentRequest({line(300, 242, 700)}, 284);
    // 0.2 body would allow only 20 pt and refuse both hops. Raised to 42 it just admits 200 to 242
    // and 242 to 284.
    q.maxDropBodies = 0.2;
    CountingRandom random;
    EXPECT_EQ(descentFeet(P::planDescent(q, random)), (std::vector<double>{242, 284}));
    q.maxDropBodies = kNaN;
    EXPECT_EQ(descentFeet(P::planDescent(q, random)), (std::vector<double>{242, 284}));
    // Reach at least half a body: a span starting 50 pt to the right is within reach.
    MacUiDescentRequest r = descentRequest({line(528, 400, 800)}, 550);
    // 0.3 body would be 30 pt and is raised to 50. The landing span starts 22 pt inside the
    // surface: 528 gives 550, exactly 50 from the start, while 529 gives 551 and is refused.
    r.reachBodies = 0.3;
    r.preferredLo = 500;
    r.preferredHi = 900;
    EXPECT_TRUE(P::planDescent(r, random));
    const std::vector<MacUiSurfaceRect> farther = {line(529, 400, 800)};
    r.surfaces = farther;
    EXPECT_FALSE(P::planDescent(r, random));
}

TEST(Descent, SeededLayoutsKeepEveryLimit) {
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        // The layout has its own generator, so the number of draws it takes does not shift the
        // planner's sequence.
        SeededRandom layout(seed * 15485863);
        std::vector<MacUiSurfaceRect> surfaces;
        for (int i = 0; i < 40; ++i) {
            const double left = layout.uniform(-100, 1000);
            const double top = layout.uniform(150, 1000);
            const auto kind = kAllMacUiSurfaceKinds[static_cast<std::size_t>(layout.nextBelow(10))];
            surfaces.push_back({left, top, left + layout.uniform(20, 500), top + layout.uniform(6, 60), kind});
        }
        MacUiDescentRequest q = descentRequest(surfaces, 1100);
        q.startX = layout.uniform(0, 1000);
        SeededRandom random(seed);
        const auto plan = P::planDescent(q, random);
        // A random layout may offer no way down, which is a valid answer. The limits are checked
        // on the plans that are found.
        if (!plan) continue;
        SCOPED_TRACE(seed);
        ASSERT_GE(plan->size(), 2u);
        ASSERT_LE(plan->size(), 13u);
        double x = q.startX;
        double footY = q.startFootY;
        // Drop and sideways distance are measured from the previous landing, so x and footY move
        // along with each step. The final hop is held to the same limits: to land in 400 … 600 it
        // must leave from between 180 and 820.
        for (const MacUiHopStep& s : *plan) {
            const double drop = s.footY - footY;
            EXPECT_GE(drop, 42 - 1e-6);
            EXPECT_LE(drop, 220 + 1e-6);
            EXPECT_LE(std::abs(s.x - x), 220 + 1e-9);
            if (s.surface) {
                EXPECT_FALSE(isDesktopItem(s.surface->kind));
                EXPECT_GE(s.x, s.surface->left);
                EXPECT_LE(s.x, s.surface->right);
            }
            x = s.x;
            footY = s.footY;
        }
        EXPECT_EQ(plan->back().footY, 1100);
        EXPECT_FALSE(plan->back().surface);
        EXPECT_GE(plan->back().x, 400);
        EXPECT_LE(plan->back().x, 600);
    }
}

}  // namespace
}  // namespace nappaw
