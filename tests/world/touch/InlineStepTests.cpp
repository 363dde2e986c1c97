// The inline steps of the per-frame step: the carried pet's swing, the catches of a falling
// pet by the tree top and the walk-out's hop and run when no leap can start (the wand
// pounce's wind-up is the wand chase's, in tests/world/wand).
#include <cmath>

#include "TouchFixture.hpp"
#include "world/reactions/Reactions.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using Mode = PlaygroundDepartureMode;

class InlineSteps : public TouchTest {
protected:
    void SetUp() override {
        buildTouch(false);
        w().petSilhouetteHitTest = [](Point) { return true; };
    }
    K kind() { return w().activity().value().kind; }
    void frame() { w().stepMotion(1.0 / 60, std::nullopt); }
    // The pet falling from p at a speed.
    void fallFrom(Point p, Point velocity) {
        w().setPetPos(p);
        w().setActivity(K::falling);
        w().fall().petVelocity = velocity;
    }
    // The tilt over 60 frames of a pet carried with the given horizontal fling.
    std::vector<double> swingWith(double flingX) {
        standOnFloor(700);
        const Point p = w().petPos().value();
        press(p);
        dragTo({p.x, p.y - 200});
        w().touch().heldVelocity = {flingX, 0};
        w().setSwingTilt(0);
        w().touch().swingVelocity = 0;
        std::vector<double> tilts;
        for (int i = 0; i < 60; ++i) {
            frame();
            tilts.push_back(w().swingTilt().value());
        }
        release(w().petPos().value());
        return tilts;
    }
};

TEST_F(InlineSteps, ACarriedPetSwingsTowardItsFlingButNoFurtherThanThirtyFourDegrees) {
    const auto fast = swingWith(3000);
    const auto faster = swingWith(9000);
    // While both flings are beyond the cap (they fade to 5 % a second) both pull alike.
    for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(fast[i], faster[i]) << i;
    EXPECT_NE(fast[40], faster[40]);
    EXPECT_GT(fast[5], 0);  // swung to the right
    const auto slow = swingWith(500);  // a target of 11°
    EXPECT_LT(*std::max_element(slow.begin(), slow.end()), *std::max_element(fast.begin(), fast.end()));
}

TEST_F(InlineSteps, WithThePointerStillTheSwingDiesAwayLikeADampedSpring) {
    standOnFloor(700);
    const Point p = w().petPos().value();
    press(p);
    dragTo({p.x, p.y - 200});
    w().touch().heldVelocity = {};
    w().setSwingTilt(20);
    w().touch().swingVelocity = 0;
    bool crossed = false;
    for (int i = 0; i < 180; ++i) {
        frame();
        if (w().swingTilt().value() < 0) crossed = true;
    }
    EXPECT_TRUE(crossed);  // it swings back past the middle
    EXPECT_LT(std::abs(w().swingTilt().value()), 0.5);
}

struct CatchCase {
    const char* name;
    double offsetX;  // from the home spot
    bool onTree;
};

class TreeCatches : public InlineSteps, public ::testing::WithParamInterface<CatchCase> {};

TEST_P(TreeCatches, AFallPassingThePerchInOneFrameStillLandsOnTheTop) {
    const Point home = w().homeSpotPoint();
    // 2400 pt/s: one frame carries the pet 40 pt down past the perch level.
    fallFrom({home.x + GetParam().offsetX, home.y - 5}, {0, 2400});
    frame();
    if (GetParam().onTree) {
        EXPECT_EQ(kind(), K::perchedTop);
        EXPECT_EQ(w().petPos().value(), home);
    } else {
        EXPECT_EQ(kind(), K::falling);
        EXPECT_GT(w().petPos().value().y, home.y + 30);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TreeCatches,
                         ::testing::Values(CatchCase{"inside", 57, true}, CatchCase{"insideLeft", -57, true},
                                           CatchCase{"beside", 58, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InlineSteps, AFallGoingUpPassesTheTreeTop) {
    const Point home = w().homeSpotPoint();
    fallFrom({home.x, home.y + 5}, {0, -600});
    frame();
    EXPECT_EQ(kind(), K::falling);
}

TEST_F(InlineSteps, AtTheFloorAClipLessFallStopsSquashesAndPauses) {
    fallFrom({300, w().floorY() - 2}, {120, 900});
    frame();
    EXPECT_EQ(kind(), K::groundPaused);
    EXPECT_DOUBLE_EQ(w().petPos().value().y, w().floorY());
    EXPECT_EQ(w().fall().petVelocity, (Point{0, 0}));
    EXPECT_TRUE(w().settleSquash().value());
}

TEST_F(InlineSteps, AHopWhoseLeapCannotStartWalksAtItsOwnSpeedAndStillRunsOff) {
    reduceMotion.set(true);  // no leap starts
    const auto hop = PlaygroundActivity::departingHopDown(PetDeviceKind::watch, PetTravelReason::remind,
                                                          Mode::x2SedentaryDispatch);
    w().touch().departingHopLandingOverride = Point{600, w().floorY()};
    w().setPetPos({300, w().floorY()});
    w().setActivity(hop);
    frame();  // the leap is refused: the next frames walk
    const double x0 = w().petPos().value().x;
    for (int i = 0; i < 6; ++i) frame();
    EXPECT_NEAR(w().petPos().value().x - x0, 560 * 6 / 60.0, 1e-6);
    for (int i = 0; i < 60 && kind() == K::departingHopDown; ++i) frame();
    EXPECT_EQ(w().activity().value(), PlaygroundActivity::departingRunOff(PetDeviceKind::watch,
                                                                          PetTravelReason::remind,
                                                                          Mode::x2SedentaryDispatch));
    EXPECT_EQ(w().petPos().value(), (Point{600, w().floorY()}));
}

TEST_F(InlineSteps, TheRunOffEndsBeyondTheEdgeAndClearsTheDesk) {
    const auto run = PlaygroundActivity::departingRunOff(PetDeviceKind::watch, PetTravelReason::remind,
                                                         Mode::x2SedentaryDispatch);
    w().setPetPos({700, w().floorY()});
    w().setActivity(run);
    for (int i = 0; i < 200 && kind() == K::departingRunOff; ++i) frame();
    EXPECT_EQ(kind(), K::perchedTop);
    EXPECT_TRUE(w().needsVisibleArrival());
    EXPECT_TRUE(w().reactionsFamily().x2RemindSent());
}

}  // namespace
}  // namespace nappaw::test
