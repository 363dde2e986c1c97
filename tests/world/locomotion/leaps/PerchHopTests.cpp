// Hops between the cat tree's spots with their arrivals, through the real conductor and clip
// stage in virtual time; the floor hop from a window; a big leap given up after looking.
#include <ostream>

#include "characters/CharacterDirector.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/locomotion/LeapFixture.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw::test {
namespace {

using Arrival = PlaygroundWorld::PerchHopArrival;

class PerchHops : public LeapTest {
protected:
    void SetUp() override {
        addBundleClips();
        build();
        home = w().homeSpotPoint();
        w().setActivity(K::perchedTop);
        w().setPetPos(home);
        w().setFacingLeft(true);
    }
    bool isActivity(K kind) { return w().activity().value() == PlaygroundActivity(kind); }
    Point home;
};

TEST_F(PerchHops, DownToTheMiddlePerchWithAHappyArrival) {
    const Point mid = w().treeMidPerchPoint();
    w().leapsFamily().startPerchHop(K::perchedMid, Arrival::awakeHappy());
    ASSERT_TRUE(isActivity(K::hopping));
    // Leaving a resting spot, a given-up leap would put the pet back where it sat.
    ASSERT_TRUE(w().locomotion().leapMayGiveUpRestore);
    EXPECT_EQ(w().locomotion().leapMayGiveUpRestore->point, home);
    // The whole "jump.down.m" lands 0.4 body beyond the perch: the leap flies the arc with
    // that clip's take-off and air.
    EXPECT_FALSE(w().locomotion().leapGuidedFullClip);
    EXPECT_TRUE(logged("jump: v5 residual too large -> fallback v4 procedural arc "
                       "(clip=jump.down.m rx=-0.39 ry=0.05 mag=0.39 bodies)"));
    EXPECT_TRUE(logged("起片 locomotion jump.down.m[0…24] → jump.down.m[24…80]"));
    EXPECT_TRUE(w().locomotion().leapTakeoffClipStarted);

    ASSERT_TRUE(runUntil([&] { return isActivity(K::perchedMid); }));
    EXPECT_EQ(w().petPos().value(), mid);
    EXPECT_EQ(w().director().state().value(), CharacterState::happy);
    EXPECT_TRUE(w().settleSquash().value());
    loop.advance(0.11);
    EXPECT_FALSE(w().settleSquash().value());
    EXPECT_FALSE(w().locomotion().hopDestination);
}

TEST_F(PerchHops, DownToTheScratchingPostOverTheMiddlePerch) {
    const Point mid = w().treeMidPerchPoint();
    const Point post = w().treePostSpotPoint();
    w().leapsFamily().startPerchHop(K::scratchingPost, Arrival::scratch());
    // Three bodies down is too deep for one leap: the middle perch serves as a stone.
    EXPECT_TRUE(logged("往下跳太高 → 先迈下中层垫脚 (" + std::to_string(static_cast<int>(mid.x)) + ", " +
                       std::to_string(static_cast<int>(mid.y)) + ")"));
    ASSERT_TRUE(runUntil([&] { return isActivity(K::scratchingPost); }, 20));
    EXPECT_EQ(logCount("跳下 落地"), 1);  // the first leg flies the arc (see above)
    EXPECT_EQ(logCount("迈下（整段 jump.down.l"), 1);  // the second fits its whole clip
    EXPECT_EQ(w().petPos().value(), post);
    EXPECT_FALSE(w().facingLeft().value());  // scratching faces the post
    // The built-in cat shows no extra pose at the post.
    EXPECT_NE(w().director().state().value(), CharacterState::poke);
}

TEST_F(PerchHops, ASpotCloserThanTwelvePointsIsTakenWithoutALeap) {
    w().setPetPos({home.x + 11, home.y});
    w().leapsFamily().startPerchHop(K::perchedTop, Arrival::awakeFacing(false));
    EXPECT_TRUE(isActivity(K::perchedTop));
    EXPECT_EQ(w().petPos().value(), home);
    EXPECT_FALSE(w().facingLeft().value());
    EXPECT_FALSE(w().locomotion().leap);
}

TEST_F(PerchHops, AHopThatLandsWithNoDestinationLeftSettlesOnTheTop) {
    w().setActivity(K::groundPaused);
    w().setPetPos({1370, w().floorY()});
    w().leapsFamily().startPerchHop(K::perchedMid, Arrival::awake());
    w().locomotion().hopDestination.reset();
    ASSERT_TRUE(runUntil([&] { return !isActivity(K::hopping); }, 20));
    EXPECT_TRUE(isActivity(K::perchedTop));
    EXPECT_EQ(w().petPos().value(), home);
}

TEST_F(PerchHops, AWindowFarBelowTheTopIsLeftByAHopToTheFloorAndAPause) {
    // A pet two and a half bodies below the top, left of the tree, as if on a window.
    w().setActivity(K::windowPerched);
    w().setPetPos({600, home.y + 2.5 * 104});
    w().windowPlaysFamily().hopHomeFromWindow();
    ASSERT_TRUE(isActivity(K::hopping));
    ASSERT_TRUE(w().locomotion().hopDestination);
    EXPECT_EQ(*w().locomotion().hopDestination, PlaygroundHopDestination::floorThenReturn());
    ASSERT_TRUE(runUntil([&] { return isActivity(K::groundPaused); }));
    // The floor x lies 1.12 bodies toward home.
    EXPECT_NEAR(w().petPos().value().x, 600 + 1.12 * 104, 1e-6);
    EXPECT_DOUBLE_EQ(w().petPos().value().y, w().floorY());
}

TEST_F(PerchHops, AWindowAboveTheTopWithinReachIsLeftByADirectLeapHome) {
    w().setActivity(K::windowPerched);
    w().setPetPos({home.x + 2 * 104, home.y - 100});
    w().windowPlaysFamily().hopHomeFromWindow();
    ASSERT_TRUE(w().locomotion().hopDestination);
    EXPECT_EQ(*w().locomotion().hopDestination, PlaygroundHopDestination::perch(K::perchedTop));
    ASSERT_TRUE(runUntil([&] { return isActivity(K::perchedTop); }));
    EXPECT_EQ(w().petPos().value(), home);
}

TEST_F(PerchHops, UnderReduceMotionLeavingAWindowDropsThePetWithoutAHop) {
    // The drop is the window's fall-off, which under Reduce Motion puts the pet on its tree.
    reduceMotion.set(true);
    w().setActivity(K::windowPerched);
    w().setPetPos({600, 300});
    w().windowPlaysFamily().maybeHopDownToUi();
    EXPECT_TRUE(isActivity(K::perchedTop));
    EXPECT_EQ(w().petPos().value(), home);
    EXPECT_FALSE(w().locomotion().leap);
    EXPECT_FALSE(w().locomotion().hopDestination);
}

struct FloorHopCase {
    const char* name;
    double petX;
    double homeX;
    double expected;
};
void PrintTo(const FloorHopCase& c, std::ostream* os) { *os << c.name; }

class FloorHopX : public LeapTest, public ::testing::WithParamInterface<FloorHopCase> {};

TEST_P(FloorHopX, StepsTowardHomeWithinThePlayground) {
    build();
    const auto& c = GetParam();
    w().setPetPos({c.petX, 300});
    EXPECT_NEAR(w().windowPlaysFamily().floorHopX(c.homeX), c.expected, 1e-9);
}

// Body 104, canvas 1440: steps of 0.94 … 1.12 bodies, inside by 0.48 body (49.92 pt).
INSTANTIATE_TEST_SUITE_P(Table, FloorHopX,
                         ::testing::Values(FloorHopCase{"FarHomeTakesTheLongestStep", 600, 1210, 600 + 116.48},
                                           FloorHopCase{"NearHomeTakesTheShortestStep", 600, 650, 600 + 97.76},
                                           FloorHopCase{"HalfTheWayInBetween", 600, 800, 600 + 110},
                                           FloorHopCase{"TowardTheLeft", 600, 100, 600 - 116.48},
                                           FloorHopCase{"PastTheRightEdgeStepsBack", 1380, 1500, 1380 - 97.76},
                                           FloorHopCase{"PastTheLeftEdgeStepsBack", 100, 0, 100 + 97.76}),
                         [](const auto& info) { return std::string(info.param.name); });

class BigLeapGiveUp : public LeapTest {
protected:
    void SetUp() override {
        // A smaller pet makes the climb from the post to the middle perch a big leap.
        paramsJson = R"({"petSizePt": 100, "jumpBigGiveUpChance": 1})";
        build();
    }
};

TEST_F(BigLeapGiveUp, ALookedAtBigLeapThatIsGivenUpPutsThePetBackTurnedAround) {
    const Point post = w().treePostSpotPoint();
    w().setActivity(K::scratchingPost);
    w().setPetPos(post);
    w().leapsFamily().startPerchHop(K::perchedMid, Arrival::awake());
    ASSERT_TRUE(w().locomotion().leap);
    EXPECT_EQ(w().locomotion().leap->kind, PetLeap::Kind::bigUp);
    EXPECT_EQ(w().locomotion().leap->phase.kind, PetLeap::Phase::Kind::look);
    EXPECT_TRUE(w().locomotion().leap->mayGiveUp);
    w().stop();  // this test steps the leap itself

    LeapStepResult result = LeapStepResult::flying;
    int frames = 0;
    while (w().locomotion().leap && frames++ < 600) {
        loop.advance(1.0 / 60);
        result = w().leapsFamily().stepLeap(1.0 / 60);
    }
    EXPECT_TRUE(logged("大跳打量完放弃了"));
    // Kept as it is: the step answers `flying`; the hop's own step has already moved on.
    EXPECT_EQ(result, LeapStepResult::flying);
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::scratchingPost));
    EXPECT_EQ(w().petPos().value(), post);
    EXPECT_TRUE(w().facingLeft().value());  // it looked right, toward the perch, and turns away
    EXPECT_FALSE(w().locomotion().hopDestination);
    EXPECT_FALSE(w().locomotion().leapMayGiveUpRestore);
}

}  // namespace
}  // namespace nappaw::test
