// Idle shifts of a real world with scripted random numbers: which perch the pet hops to and
// how it arrives, when it falls asleep instead, and what it does on a window.
#include <functional>
#include <string>
#include <vector>

#include "AmbientFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "world/locomotion/Settling.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using Arrival = PlaygroundPerchHopArrival;

// Names what one tick must leave behind; the switch in the test turns each value into its checks.
enum class Outcome { hop, sleep, stays, leavesWindow, squashes, wakesOnWindow, paws };

// One due shift from a given spot. hopSpot and arrival are read only for Outcome::hop, so rows
// with another outcome can leave them at their defaults or fill them merely to reach chances.
struct ShiftRow {
    std::string name;
    PlaygroundActivity spot;
    std::function<void(AmbientRig&, PlaygroundWorld&)> prepare;
    std::vector<double> draws;  // after the two draws of the next shift's time
    Outcome outcome;
    PlaygroundActivity hopSpot = K::perchedTop;
    Arrival arrival = Arrival::awake();
    PlaygroundIdleShiftChances chances{};
};

// On the tree every draw before the perch choice loses: a window leap (0.42), a web play
// (0.48), a floor-to-window leap (0.22) and a prop visit (0.25).
std::vector<double> treeDraws(std::vector<double> tail) {
    // 0.99 loses against all four chances, so the first number of the tail becomes the perch
    // choice. The number of losing draws must match the draws made before that choice, or the tail
    // is read by the wrong decision.
    std::vector<double> draws{0.99, 0.99, 0.99, 0.99};
    draws.insert(draws.end(), tail.begin(), tail.end());
    return draws;
}

// The pet has to stand where its activity says it is. perchedTop has no case of its own and uses
// the home spot.
Point spotPoint(PlaygroundWorld& w, PlaygroundActivity spot) {
    switch (spot.kind) {
        case K::perchedMid: return w.treeMidPerchPoint();
        case K::scratchingPost: return w.treePostSpotPoint();
        default: return w.homeSpotPoint();
    }
}

class IdleShiftDraws : public AmbientTest, public ::testing::WithParamInterface<ShiftRow> {};

TEST_P(IdleShiftDraws, PickTheNextThingToDo) {
    const ShiftRow& row = GetParam();
    // Has to be in the fixture before buildQuiet() creates the world.
    idleShiftChances = row.chances;
    buildQuiet();
    // Rows start from or hop to perchedMid, which means something only if the tree has a middle
    // perch of its own.
    ASSERT_TRUE(w().treeHasDistinctMidPerch());
    if (row.spot.kind == K::windowPerched) {
        WindowPerchAnchor perch;
        perch.windowID = 7;
        perch.windowRect = Rect(200, 400, 600, 300);
        perch.anchorOffsetX = 300;
        // Starts lying so that WindowDrawThreeWakesAndLooks can see the change to sitting.
        perch.restPosture = WindowRestPosture::lying;
        w().setActiveWindowPerch(perch);
        w().setActivity(K::windowPerched);
        // Matches the perch above: x is 200 + 300 = 500, and y is 0.44 of the pet's size above the
        // window's top edge at 400.
        w().setPetPos({500, 400 - 0.44 * w().petSize()});
    } else {
        w().setActivity(row.spot);
        w().setPetPos(spotPoint(w(), row.spot));
    }
    // Comes before row.prepare, so that a touch stamped there with the current uptime is still
    // fresh when the tick runs.
    bringShiftDue();
    auto r = rig();
    row.prepare(r, w());
    // Pushed ahead of the row's draws because the tick plans the following shift before it decides
    // this one. Without them the row's first two numbers would go into that rest.
    for (double u : {0.5, 0.5}) random.push(u);  // the next shift's time
    for (double u : row.draws) random.push(u);
    w().ambientTick();

    switch (row.outcome) {
        case Outcome::hop:
            EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::hopping));
            EXPECT_EQ(w().locomotion().hopDestination, PlaygroundHopDestination::perch(row.hopSpot));
            EXPECT_EQ(w().locomotion().hopArrival, row.arrival);
            EXPECT_FALSE(w().settlingFamily().isDozeAfterYawnPending());
            break;
        // Falling asleep starts with a yawn, so after this tick the doze is only pending and the
        // activity is still the old spot.
        case Outcome::sleep:
            EXPECT_TRUE(w().settlingFamily().isDozeAfterYawnPending());
            EXPECT_EQ(w().activity().value(), row.spot);
            break;
        // Rules out the quiet alternatives too: an unchanged activity alone would also fit a
        // pending doze or a squash.
        case Outcome::stays:
            EXPECT_FALSE(w().settlingFamily().isDozeAfterYawnPending());
            EXPECT_EQ(w().activity().value(), row.spot);
            EXPECT_FALSE(w().settleSquash().value());
            break;
        case Outcome::leavesWindow:
            EXPECT_FALSE(w().activeWindowPerch().has_value());
            EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::hopping));
            break;
        case Outcome::squashes:
            EXPECT_TRUE(w().settleSquash().value());
            EXPECT_EQ(w().activity().value(), row.spot);
            EXPECT_FALSE(w().settlingFamily().isDozeAfterYawnPending());
            break;
        case Outcome::paws:
            // Without a paw clip the procedural paw at the edge runs.
            EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::windowPawingEdge));
            ASSERT_TRUE(w().windowPlaysFamily().windowPawGesture());
            EXPECT_EQ(w().windowPlaysFamily().windowPawGesture()->anchor.windowID, 7u);
            break;
        case Outcome::wakesOnWindow:
            ASSERT_TRUE(w().activeWindowPerch().has_value());
            EXPECT_EQ(w().activeWindowPerch()->restPosture, WindowRestPosture::sitting);
            EXPECT_EQ(w().director().state().value(), CharacterState::happy);
            EXPECT_TRUE(w().settleSquash().value());
            EXPECT_TRUE(w().wandInput().lastPollForced());
            break;
    }
}

const auto kAsIs = [](AmbientRig&, PlaygroundWorld&) {};

// On the tree the perch draw fits five equal parts: 0.1, 0.3, 0.5, 0.7 and 0.9 give choices 0 to
// 4, as the row names say. On a window it fits six: 0.2 gives 1, 0.55 gives 3 and 0.95 gives 5.
// Window rows skip treeDraws because their first draw is already the choice. For choice 1 away
// from the top, a second draw decides the arrival: 0.1 dozes, 0.15 stays awake. A recent touch or
// a pending settle turns the sleep of choice 0 into staying.
INSTANTIATE_TEST_SUITE_P(
    Table, IdleShiftDraws,
    ::testing::Values(
        ShiftRow{"TwoHopsHomeHappy", K::scratchingPost, kAsIs, treeDraws({0.5}), Outcome::hop, K::perchedTop,
                 Arrival::awakeHappy()},
        ShiftRow{"AWonWindowChanceWithoutWindowsFallsThrough", K::scratchingPost, kAsIs,
                 {0.1, 0.99, 0.99, 0.99, 0.5}, Outcome::hop, K::perchedTop, Arrival::awakeHappy()},
        ShiftRow{"AWonWebAndFloorChanceWithoutPlaysFallThrough", K::scratchingPost, kAsIs,
                 {0.99, 0.1, 0.1, 0.99, 0.5}, Outcome::hop, K::perchedTop, Arrival::awakeHappy()},
        ShiftRow{"AWonPropVisitWithoutPropsFallsThrough", K::scratchingPost, kAsIs, {0.99, 0.99, 0.99, 0.1, 0.5},
                 Outcome::hop, K::perchedTop, Arrival::awakeHappy()},
        ShiftRow{"ThreeHopsToTheMiddlePerchFacingLeft", K::perchedTop, kAsIs, treeDraws({0.7}), Outcome::hop,
                 K::perchedMid, Arrival::awakeFacing(true)},
        ShiftRow{"FourHopsToTheScratchingPost", K::perchedTop, kAsIs, treeDraws({0.9}), Outcome::hop,
                 K::scratchingPost, Arrival::scratch()},
        ShiftRow{"ZeroOnAQuietTopFallsAsleep", K::perchedTop, kAsIs, treeDraws({0.1}), Outcome::sleep},
        ShiftRow{"OneOnAQuietTopFallsAsleep", K::perchedTop, kAsIs, treeDraws({0.3}), Outcome::sleep},
        ShiftRow{"OneElsewhereHopsHomeDozingOnADirectSleepDraw", K::perchedMid, kAsIs, treeDraws({0.3, 0.1}),
                 Outcome::hop, K::perchedTop, Arrival::dozing()},
        ShiftRow{"OneElsewhereHopsHomeAwakeOtherwise", K::perchedMid, kAsIs, treeDraws({0.3, 0.15}), Outcome::hop,
                 K::perchedTop, Arrival::awake()},
        ShiftRow{"JustTouchedOnTopStaysAwake", K::perchedTop,
                 [](AmbientRig& t, PlaygroundWorld& w) { w.setPetPointerDown(false, t.loop.uptimeSeconds()); },
                 treeDraws({0.1, 0.5}), Outcome::stays},
        ShiftRow{"StillSettlingOnTopStaysAwake", K::perchedTop,
                 [](AmbientRig&, PlaygroundWorld& w) { w.settlingFamily().scheduleSettle(true); },
                 treeDraws({0.1, 0.5}), Outcome::stays},
        ShiftRow{"WindowDrawZeroLeavesForTheTree", K::windowPerched, kAsIs, {0.0, 0.9}, Outcome::leavesWindow},
        ShiftRow{"WindowDrawOneStrollsOrSquashes", K::windowPerched, kAsIs, {0.2, 0.7}, Outcome::squashes},
        ShiftRow{"WindowDrawThreeWakesAndLooks", K::windowPerched, kAsIs, {0.55}, Outcome::wakesOnWindow},
        ShiftRow{"WindowDrawFiveWithoutOtherWindowsPaws", K::windowPerched, kAsIs, {0.95}, Outcome::paws},
        ShiftRow{"WindowDrawFiveLeavesWhenEveryChoiceLeaves", K::windowPerched, kAsIs, {0.95, 0.9},
                 Outcome::leavesWindow, K::perchedTop, Arrival::awake(), PlaygroundIdleShiftChances::certain()}),
    [](const ::testing::TestParamInfo<ShiftRow>& info) { return info.param.name; });

// Repeats the rule's limits through the world, where the rest is added to the uptime at the moment
// of planning.
TEST_F(AmbientTest, IdleShiftDwellIsTwentyToFortySecondsTimesALogUniformJitter) {
    build();
    for (double u : {0.0, 0.0}) random.push(u);
    w().idleShiftFamily().scheduleNextIdleShift();
    EXPECT_NEAR(w().idleShiftFamily().nextIdleShiftAt() - loop.uptimeSeconds(), 10, 1e-9);  // 20 × 0.5
    // Just under 1, which leaves the rest about 0.00000015 s short of 80; hence the wider
    // tolerance below.
    for (double u : {0.999999999, 0.999999999}) random.push(u);
    w().idleShiftFamily().scheduleNextIdleShift();
    EXPECT_NEAR(w().idleShiftFamily().nextIdleShiftAt() - loop.uptimeSeconds(), 80, 1e-5);  // 40 × 2
}

TEST_F(AmbientTest, TheRestBetweenShiftsFollowsTheTuningFile) {
    paramsJson = R"({"idleMicroMinSeconds": 900, "idleMicroMaxSeconds": 1000,
                     "dwellJitterMinFactor": 0, "dwellJitterMaxFactor": 0})";
    buildQuiet();
    random.push(1.0);
    // Both factors are equal, so the value of this draw does not matter, but the draw is still
    // taken.
    random.push(0.3);
    w().idleShiftFamily().scheduleNextIdleShift();
    EXPECT_NEAR(w().idleShiftFamily().nextIdleShiftAt() - loop.uptimeSeconds(), 0.4, 1e-9);  // 40 s × 0.01
}

TEST_F(AmbientTest, SettlingAtASpotPlansTheNextShift) {
    buildQuiet();
    for (double u : {0.0, 0.0}) random.push(u);
    w().settleAtSpot(K::perchedMid, false, w().treeMidPerchPoint().x, w().treeMidPerchPoint().y);
    EXPECT_NEAR(w().idleShiftFamily().nextIdleShiftAt() - loop.uptimeSeconds(), 10, 1e-9);
}

}  // namespace
}  // namespace nappaw::test
