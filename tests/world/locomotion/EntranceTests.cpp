// The entrance from a screen edge through the real conductor and clip stage in virtual time:
// the walk-in clip at the edge, the ground walk, the leap onto the tree as soon as it is in
// reach, the settle at the top and the arrival line; and the plain walks home.
#include "LeapFixture.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw::test {
namespace {

PlaygroundActivity arrival() { return PlaygroundActivity::arrivingClimb(PetDeviceKind::iphone, PetTravelReason::call); }

class Entrances : public LeapTest {
protected:
    void SetUp() override {
        addBundleClips();
        build();
    }
    // The pet arriving at the right edge of the floor.
    void arriveAt(double x) {
        w().setPetPos({x, w().floorY()});
        w().setFacingLeft(true);
        w().setActivity(arrival());
        w().kickMotionLoop();
    }
    bool onTop() { return w().activity().value() == PlaygroundActivity(K::perchedTop); }
};

TEST_F(Entrances, TheWalkInFromTheEdgeLeapsOntoTheTreeAndSaysTheArrivalLine) {
    // A tree with room beside it: the pet stops 0.6 body right of the tree, 1018.4.
    w().setFurnitureNormalizedX(0.6);
    const Rect tree = w().catTreeRect();
    const double stopX = tree.maxX() + 0.6 * 104;
    arriveAt(1430);
    ASSERT_TRUE(runUntil([&] { return w().locomotion().moveLeg.has_value(); }, 1));
    // The walk-in clip plays at the edge, its front 100 points inside the screen.
    EXPECT_TRUE(w().locomotion().arrivalEntryPlaying);
    EXPECT_EQ(w().petPos().value().x, 1440 - 100);
    EXPECT_TRUE(w().facingLeft().value());
    EXPECT_EQ(logCount("起片 locomotion w1[0…14]"), 1);

    bool walked = false;
    std::optional<double> leapFromX;
    double leftmostWalk = 1e9;
    ASSERT_TRUE(runWatching([&] { return onTop(); },
                            [&] {
                                if (w().locomotion().groundWalk) {
                                    walked = true;
                                    leftmostWalk = std::min(leftmostWalk, w().petPos().value().x);
                                }
                                if (w().locomotion().leap && !leapFromX) leapFromX = w().locomotion().leap->start.x;
                            },
                            30));
    EXPECT_TRUE(walked);
    ASSERT_TRUE(leapFromX);
    EXPECT_GE(leftmostWalk, stopX - 1e-6);  // the walk never passes its stop point
    EXPECT_GE(*leapFromX, stopX - 1e-6);
    EXPECT_EQ(logCount("小跳上（整段 jump.up.l"), 1);  // onto the middle perch, then the top
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
    EXPECT_EQ(w().spokenLine().value(), std::optional<std::string>("爬架还在老地方。我趴会儿。"));
    EXPECT_FALSE(w().showPawLandingMarks().value());
}

TEST_F(Entrances, AStopPointTooCloseToTheEdgeSkipsTheWalkInClip) {
    // The tree near the right edge: the pet stops 0.35 body from the edge, no room for w1.
    arriveAt(1200);
    ASSERT_TRUE(runUntil([&] { return w().locomotion().moveLeg.has_value(); }, 1));
    EXPECT_FALSE(w().locomotion().arrivalEntryPlaying);
    EXPECT_EQ(logCount("起片 locomotion w1"), 0);
    ASSERT_TRUE(w().locomotion().groundWalk);
    EXPECT_FALSE(w().locomotion().groundWalk->leftward);  // it walks from where it is
    ASSERT_TRUE(runUntil([&] { return onTop(); }, 30));
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
}

TEST_F(Entrances, UnderReduceMotionThePetWalksStraightHome) {
    reduceMotion.set(true);
    arriveAt(1400);
    const Point home = w().homeSpotPoint();
    double lastDistance = 1e9;
    bool straight = true;
    ASSERT_TRUE(runWatching([&] { return onTop(); },
                            [&] {
                                const Point p = w().petPos().value();
                                const double d = std::hypot(p.x - home.x, p.y - home.y);
                                if (d > lastDistance + 1e-9) straight = false;
                                lastDistance = d;
                            }));
    EXPECT_TRUE(straight);
    EXPECT_FALSE(w().locomotion().moveLeg);
    EXPECT_EQ(logCount("起片"), 0);
    EXPECT_EQ(w().petPos().value(), home);
    EXPECT_EQ(w().spokenLine().value(), std::optional<std::string>("爬架还在老地方。我趴会儿。"));
}

class EntranceWithoutGait : public LeapTest {
protected:
    void SetUp() override {
        addBundleClips();
        manifest.clipsByID.erase("loco.walkR");
        manifest.v5AvailableIDs.erase("loco.walkR");
        build();
    }
};

TEST_F(EntranceWithoutGait, AnEntranceWithNoWalkGaitLeapsAtOnceWithinTwentyNineSeconds) {
    w().setPetPos({1400, w().floorY()});
    w().setActivity(arrival());
    ASSERT_TRUE(w().presenceFamily().stepArrival(PetTravelReason::call, 1.0 / 60, loop.uptimeSeconds()));
    EXPECT_DOUBLE_EQ(w().locomotion().arrivalWalkDeadline, 29);
    EXPECT_EQ(w().locomotion().moveLeg, std::optional(PlaygroundMoveLeg::leap));
    EXPECT_TRUE(w().locomotion().leap);
}

}  // namespace
}  // namespace nappaw::test
