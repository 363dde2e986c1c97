/*
 * These tests drive the weather simulator, which moves snowflakes, thrown snow clumps, a flurry
 * and calm cycle, wind and a swinging ornament, one time step per call. They set its public fields
 * or call its spawn, nudge and trigger methods, then step and read the fields back. Flakes, throws
 * and flurry lengths draw from one generator state held in the object, so the number and order of
 * draws matter to the results. Many cases build the simulator with zero flakes, which leaves that
 * generator at its seed and isolates the part being tested.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "festivals/FestivalPhysicsSimulator.hpp"

namespace nappaw {
namespace {

constexpr double kW = 1440;
constexpr double kH = 900;
constexpr double kFrame = 1.0 / 30;
constexpr auto falling = FestivalDrift::falling;
constexpr auto rising = FestivalDrift::rising;

// Worked out by hand from the seed and the generator's rule (top 31 bits / (2^31 - 1)).
TEST(FestivalPhysics, FlakesMatchTheValuesOfTheSeed) {
    // The object is const, so stepping further down needs a copy and the construction values stay
    // as they were.
    const FestivalPhysicsSimulator sim(54, kW, kH);
    ASSERT_EQ(sim.flakes.size(), 54u);
    // The final generator state catches a draw added or dropped anywhere in construction, even if
    // the sampled flakes still match.
    EXPECT_EQ(sim.rngState, 402883416653244538ULL);
    struct Golden {
        std::size_t index;
        FestivalSnowFlake flake;
    };
    // The samples sit at both ends of the list and at index 40, the first foreground flake. Their
    // depths fit a cycle of three by index: 40 mod 3 is 1 and shares 0.67 with index 1, while 53
    // mod 3 is 2 and has 0.99.
    const Golden golden[] = {
        {0, {265.8708238349626, 459.04153485737817, 0.35, 1.1479184869899968, 1.0738372538347845,
             0.7923358520457222, 42.65686312720965, false}},
        {1, {386.2218877236461, 348.4878244569934, 0.67, 2.8057575743439407, 0.6415545959885115,
             0.8339742689551666, 34.55040812331737, false}},
        {40, {14.533811739894475, 691.1677406128346, 0.67, 2.140219080140916, 4.326693887256321,
              0.9523089761158028, 53.01269049710254, true}},
        {53, {919.2370656687939, 661.4986557334189, 0.99, 2.176361974038352, 4.482460298825126,
              0.7655185895112895, 42.56784919117012, true}},
    };
    for (const Golden& g : golden) {
        const FestivalSnowFlake& f = sim.flakes[g.index];
        SCOPED_TRACE(g.index);
        EXPECT_NEAR(f.x, g.flake.x, 1e-9);
        EXPECT_NEAR(f.y, g.flake.y, 1e-9);
        EXPECT_NEAR(f.depth, g.flake.depth, 1e-12);
        EXPECT_NEAR(f.radius, g.flake.radius, 1e-12);
        EXPECT_NEAR(f.phase, g.flake.phase, 1e-12);
        EXPECT_NEAR(f.sway, g.flake.sway, 1e-12);
        EXPECT_NEAR(f.speed, g.flake.speed, 1e-12);
        EXPECT_EQ(f.isForeground, g.flake.isForeground);
    }
    for (std::size_t i = 0; i < sim.flakes.size(); ++i) EXPECT_EQ(sim.flakes[i].isForeground, i >= 40) << i;

    FestivalPhysicsSimulator stepped = sim;
    // The last argument is the height of the floor on which clumps land, here 6 points above the
    // bottom edge.
    stepped.step(falling, kFrame, kW, kH, kH - 6);
    EXPECT_NEAR(stepped.windVelocity, 0.8115487801282323, 1e-12);
    EXPECT_NEAR(stepped.flakes[0].x, 266.4055086421649, 1e-9);
    EXPECT_NEAR(stepped.flakes[0].y, 460.18189499831226, 1e-9);
}

TEST(FestivalPhysics, ConstructionStartsFromTheListedValues) {
    const FestivalPhysicsSimulator none(0, kW, kH);
    EXPECT_TRUE(none.flakes.empty());
    EXPECT_TRUE(none.clumps.empty());
    // With no flakes to place, construction makes no draws and the state is still the seed.
    EXPECT_EQ(none.rngState, FestivalPhysicsSimulator::kSeed);
    EXPECT_EQ(none.flurryIntensity, 0.25);
    EXPECT_EQ(none.flurryTarget, 1.0);
    EXPECT_EQ(none.windVelocity, 0);
    EXPECT_EQ(none.ornamentAngleDeg, 0);
    EXPECT_EQ(none.ornamentAngularVel, 0);
    EXPECT_EQ(none.elapsed, 0);
    EXPECT_EQ(none.nextFlurrySwitch, 8.0);

    const FestivalPhysicsSimulator four(4, kW, kH);
    ASSERT_EQ(four.flakes.size(), 4u);
    // The foreground split follows the flake count: it falls at index 40 of 54 and at index 3 of
    // 4.
    EXPECT_FALSE(four.flakes[2].isForeground);
    EXPECT_TRUE(four.flakes[3].isForeground);

    // A canvas below one point still places the flakes within 0...1.
    const FestivalPhysicsSimulator tiny(6, 0, 0);
    for (const auto& f : tiny.flakes) {
        EXPECT_LE(f.x, 1.0);
        EXPECT_LE(f.y, 1.0);
    }
}

TEST(FestivalPhysics, TheSameArgumentsGiveTheSameWeather) {
    FestivalPhysicsSimulator a(54, kW, kH);
    FestivalPhysicsSimulator b(54, kW, kH);
    EXPECT_EQ(a, b);
    // 600 frames of 1/30 s make 20 s. That passes the first flurry switch at 8 s, so draws made
    // while stepping are compared as well as those of construction.
    for (int i = 0; i < 600; ++i) {
        a.step(falling, kFrame, kW, kH, kH - 6);
        b.step(falling, kFrame, kW, kH, kH - 6);
    }
    EXPECT_EQ(a, b);
    // Comparing with a fresh simulator shows that equality does notice stepped state; without it
    // the two checks above could pass on an operator that compares too little.
    EXPECT_NE(a, FestivalPhysicsSimulator(54, kW, kH));
}

TEST(FestivalPhysics, StepsAreClampedAndDegenerateStepsChangeNothing) {
    FestivalPhysicsSimulator sim(54, kW, kH);
    sim.step(falling, 0.2, kW, kH, kH - 6);
    // A step of 0.2 s counts as 0.05 s, so a long pause between frames cannot throw things far in
    // one move.
    EXPECT_DOUBLE_EQ(sim.elapsed, 0.05);

    // The whole state is compared after each bad step. A NaN that slipped into a field would fail
    // too, since NaN is unequal to itself.
    const FestivalPhysicsSimulator before = sim;
    const struct {
        double dt, w, h;
    } noOps[] = {{-1, kW, kH}, {0, kW, kH}, {std::nan(""), kW, kH}, {kFrame, 1, kH}, {kFrame, kW, 1}};
    for (const auto& c : noOps) {
        sim.step(falling, c.dt, c.w, c.h, c.h - 6);
        EXPECT_EQ(sim, before) << c.dt << " " << c.w << " " << c.h;
    }
}

TEST(FestivalPhysics, FlurriesAndCalmsAlternate) {
    // The first loop stops at about 7.95 s, one step short of the switch. The 1e-9 absorbs
    // rounding from the many additions of 0.05, which could otherwise allow one more step and
    // cross 8 s too early.
    FestivalPhysicsSimulator sim(0, kW, kH);
    while (sim.elapsed + 1e-9 < 8.0 - 0.05) sim.step(falling, 0.05, kW, kH, kH - 6);
    EXPECT_EQ(sim.flurryTarget, 1.0);
    EXPECT_GT(sim.flurryIntensity, 0.9);  // eased up toward the flurry
    while (sim.flurryTarget == 1.0) sim.step(falling, 0.05, kW, kH, kH - 6);
    EXPECT_GE(sim.elapsed, 8.0);
    EXPECT_LT(sim.elapsed, 8.05);
    EXPECT_EQ(sim.flurryTarget, 0.16);
    const double calm = sim.nextFlurrySwitch - sim.elapsed;
    EXPECT_GE(calm, 9);
    EXPECT_LE(calm, 17);
    // Saved now because the next switch overwrites the field with the end of the following flurry.
    const double switchAt = sim.nextFlurrySwitch;
    while (sim.flurryTarget != 1.0) sim.step(falling, 0.05, kW, kH, kH - 6);
    EXPECT_GE(sim.elapsed, switchAt);
    EXPECT_LT(sim.elapsed, switchAt + 0.05 + 1e-9);
    EXPECT_LT(sim.flurryIntensity, 0.3);
    const double flurry = sim.nextFlurrySwitch - sim.elapsed;
    EXPECT_GE(flurry, 6);
    EXPECT_LE(flurry, 11);

    // A preview's flurry holds for at least 3 s and leaves the level to ease.
    const double level = sim.flurryIntensity;
    // The calm target is forced first, so the change back to 1.0 must come from the trigger.
    sim.flurryTarget = 0.16;
    sim.triggerFlurry(1);
    EXPECT_EQ(sim.flurryTarget, 1.0);
    EXPECT_DOUBLE_EQ(sim.nextFlurrySwitch, sim.elapsed + 3);
    EXPECT_EQ(sim.flurryIntensity, level);
    // A NaN length falls back to the 3 s minimum instead of reaching the switch time, where each
    // later comparison with it would be false.
    sim.triggerFlurry(std::nan(""));
    EXPECT_DOUBLE_EQ(sim.nextFlurrySwitch, sim.elapsed + 3);
    sim.triggerFlurry(8);
    EXPECT_DOUBLE_EQ(sim.nextFlurrySwitch, sim.elapsed + 8);
}

// Adds the flake after construction, so the generator is still at its seed and a later change of
// state shows that stepping drew from it.
FestivalPhysicsSimulator oneFlake(FestivalSnowFlake flake) {
    FestivalPhysicsSimulator sim(0, kW, kH);
    sim.flakes.push_back(flake);
    return sim;
}

TEST(FestivalPhysics, FlakesThatLeaveComeBackOnTheOtherSide) {
    const FestivalSnowFlake base{500, 100, 0.99, 2, 0, 0.35, 60, false};
    {
        FestivalSnowFlake f = base;
        f.y = kH + 7.9;
        auto sim = oneFlake(f);
        sim.step(falling, 0.05, kW, kH, kH - 6);
        // Exact equality works because a returning flake is set to a fixed height just outside the
        // canvas, not moved there by a sum.
        EXPECT_EQ(sim.flakes[0].y, -6);
        EXPECT_NE(sim.rngState, FestivalPhysicsSimulator::kSeed);  // one draw for the new x
        EXPECT_GE(sim.flakes[0].x, 0);
        EXPECT_LE(sim.flakes[0].x, kW);
    }
    {
        FestivalSnowFlake f = base;
        f.y = -7.9;
        auto sim = oneFlake(f);
        sim.step(rising, 0.05, kW, kH, kH - 6);
        EXPECT_EQ(sim.flakes[0].y, kH + 6);
    }
    {
        // Rising moves up at 0.45 of the falling speed.
        auto down = oneFlake(base);
        auto up = oneFlake(base);
        down.step(falling, 0.05, kW, kH, kH - 6);
        up.step(rising, 0.05, kW, kH, kH - 6);
        // The sign flips because y grows downward. Both flakes start alike and take the same step,
        // so the ratio holds without knowing the fall distance itself.
        EXPECT_NEAR(up.flakes[0].y - base.y, -0.45 * (down.flakes[0].y - base.y), 1e-9);
    }
    // Sideways wrap: with sway 0 the move is the wind alone (0.05 s in: about 1.22 pt/s).
    for (const auto& [startX, wantX] : {std::pair{-10.49, kW + 8}, std::pair{kW + 10.45, -8.0}}) {
        FestivalSnowFlake f = base;
        f.sway = 0;
        f.depth = 0.35;
        f.x = startX;
        auto sim = oneFlake(f);
        // The push is about 0.06 points (1.22 * 0.05), far too little to carry either start back
        // inside, so the start position decides the side.
        sim.step(falling, 0.05, kW, kH, kH - 6);
        EXPECT_EQ(sim.flakes[0].x, wantX) << startX;
    }
}

TEST(FestivalPhysics, AClumpBouncesOnceThenRestsAndFades) {
    FestivalPhysicsSimulator sim(0, kW, kH);
    const double floorY = 500;
    // The clump starts 1 point above the floor at 300 points a second. In 0.01 s it covers about 3
    // points, so the first step must hit the floor.
    sim.clumps.push_back({100, floorY - 1, 0, 300, 3, 0, 0, 1.0, false});
    sim.step(falling, 0.01, kW, kH, floorY);
    ASSERT_EQ(sim.clumps.size(), 1u);
    EXPECT_TRUE(sim.clumps[0].hasBounced);
    // Gravity adds 5.2 in 0.01 s before the bounce, then 0.28 of the speed is kept and reversed:
    // 305.2 becomes about -85.5.
    EXPECT_DOUBLE_EQ(sim.clumps[0].vy, -0.28 * (300 + 5.2));
    EXPECT_EQ(sim.clumps[0].y, floorY);
    EXPECT_EQ(sim.clumps[0].life, 1.0);  // a bounce costs no life

    // Up in the air it fades at 0.65 a second.
    sim.step(falling, 0.01, kW, kH, floorY);
    EXPECT_LT(sim.clumps[0].y, floorY);
    EXPECT_DOUBLE_EQ(sim.clumps[0].life, 1.0 - 0.0065);

    while (sim.clumps[0].y < floorY) sim.step(falling, 0.01, kW, kH, floorY);
    EXPECT_EQ(sim.clumps[0].vy, 0);  // the second landing rests
    const double life = sim.clumps[0].life;
    sim.step(falling, 0.01, kW, kH, floorY);
    // At rest the fade is 1.8 a second, or 0.018 in this step, faster than in the air.
    EXPECT_NEAR(sim.clumps[0].life, life - 0.018, 1e-12);
    // Each step takes 0.09 of life, so a dozen are enough to remove the clump. The limit of 100
    // keeps a failure from looping forever.
    for (int i = 0; i < 100 && !sim.clumps.empty(); ++i) sim.step(falling, 0.05, kW, kH, floorY);
    EXPECT_TRUE(sim.clumps.empty());
}

TEST(FestivalPhysics, ThrowsAreBoundedAndTheOldestClumpsGoFirst) {
    FestivalPhysicsSimulator sim(0, kW, kH);
    // A request for none still throws one clump, and the request for 100 below is cut to 36.
    sim.spawnClumps(0, 200, 300, 40);
    EXPECT_EQ(sim.clumps.size(), 1u);
    sim.clumps.clear();
    sim.spawnClumps(100, 200, 300, 40);
    EXPECT_EQ(sim.clumps.size(), 36u);
    for (const auto& c : sim.clumps) {
        // The spread of 40 is the full width around x = 200, so clumps lie at most 20 to either
        // side.
        EXPECT_GE(c.x, 180);
        EXPECT_LE(c.x, 220);
        EXPECT_GE(c.vy, -75);
        EXPECT_LE(c.vy, 35);
        EXPECT_EQ(c.life, 1.0);
        EXPECT_FALSE(c.hasBounced);
    }
    // The probe is a copy with the same generator state, so its one clump equals the first clump
    // of the next real throw, while the simulator itself draws nothing.
    const FestivalSnowClump secondThrowFirst = [&] {
        FestivalPhysicsSimulator probe = sim;
        probe.spawnClumps(1, 200, 300, 40);
        return probe.clumps.back();
    }();
    for (int i = 0; i < 3; ++i) sim.spawnClumps(36, 200, 300, 40);
    ASSERT_EQ(sim.clumps.size(), 120u);
    // 144 thrown, the 24 oldest gone: the second throw starts at index 36 - 24.
    EXPECT_EQ(sim.clumps[12], secondThrowFirst);
}

TEST(FestivalPhysics, TheOrnamentSwingsAndComesToRestAtZero) {
    FestivalPhysicsSimulator sim(0, kW, kH);
    sim.nudgeOrnament(300);
    // The angular speed is held within 240 in both directions, and the last nudge leaves it at 240
    // for the swing below.
    EXPECT_EQ(sim.ornamentAngularVel, 240);
    sim.nudgeOrnament(-600);
    EXPECT_EQ(sim.ornamentAngularVel, -240);
    sim.nudgeOrnament(480);
    EXPECT_EQ(sim.ornamentAngularVel, 240);
    double maxAngle = 0;
    bool swungBack = false;
    int steps = 0;
    // The loop waits for exact zeros, which damping alone would only approach, so the simulator
    // has to snap to rest. The cap is 1800 frames, or 60 s, and the check on steps tells a real
    // stop from running out of frames.
    for (; steps < 30 * 60 && (sim.ornamentAngleDeg != 0 || sim.ornamentAngularVel != 0); ++steps) {
        sim.step(falling, kFrame, kW, kH, kH - 6);
        maxAngle = std::max(maxAngle, sim.ornamentAngleDeg);
        swungBack = swungBack || sim.ornamentAngleDeg < 0;
    }
    EXPECT_GT(maxAngle, 20);
    EXPECT_TRUE(swungBack);
    EXPECT_LT(steps, 30 * 60);
    EXPECT_EQ(sim.ornamentAngleDeg, 0);
    EXPECT_EQ(sim.ornamentAngularVel, 0);
}

}  // namespace
}  // namespace nappaw
