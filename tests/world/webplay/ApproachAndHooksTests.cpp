// The web play's ties to the pet's life: the approach (a walk on the floor, a leap elsewhere)
// stepped every frame until it reports, the suppression check, and the settle after a play.
#include "WebPlayWorldFixture.hpp"
#include "wellness/MacIdleMonitor.hpp"

namespace nappaw::test {
namespace {

// Checks how the pet travels to a web play, when such plays are held back and where the pet goes
// afterwards. An approach is started by begin, then moved on one frame at a time by
// stepWebPlayMotion until it is cleared and its completion lets the play go on to staring. The
// other two fixtures set a desktop state or a height and ask the family directly, without running
// a play.
class Approach : public WebPlayWorldTest {
protected:
    // The clips must be in place before buildWeb, and the position after it, since floorY is asked
    // of the built world.
    void SetUp() override {
        addV5GraphClips();
        addWalkClip("loco.walkR", true, 71, 10, 70, 100);
        for (const char* id : {"po", "lookaround", "slowblink"}) addClip(id, 30);
        unitGeometry();
        buildWeb(false);
        w().setPetPos({800, w().floorY()});
    }
    // Frames as the motion loop gives them while the activity is webPlay.
    void stepApproach(double seconds = 20) {
        // At most 20 x 60 = 1200 frames, so an approach that does not finish fails the check after
        // the loop instead of hanging the test.
        for (int i = 0; i < seconds * 60 && runtime().activeApproach; ++i) {
            loop.advance(1.0 / 60);
            w().webPlayFamily().stepWebPlayMotion(1.0 / 60, loop.uptimeSeconds());
        }
    }
};

TEST_F(Approach, OnTheFloorThePetWalksAlongItAndKeepsItsHeight) {
    // A perch 10 points above the floor line: the same level, so a walk.
    const double footY = w().floorY() + 0.44 * w().petSize() - 10;
    // floorY() is where the pet's centre goes, and adding 0.44 of its size gives the line under
    // its feet.
    const WebPlayPlan plan = planAt(WebPlayKind::watch, WebPlayVariant::watchTrackAndSquint, 470, footY, true);
    begin(plan);
    ASSERT_TRUE(runtime().activeApproach);
    EXPECT_EQ(runtime().activeApproach->kind, MacWebPlayRuntime::ApproachKind::Kind::walk);
    const double y = w().petPos().value().y;
    stepApproach();
    EXPECT_FALSE(runtime().activeApproach);
    EXPECT_EQ(w().petPos().value(), (Point{500, y}));
    EXPECT_TRUE(w().facingLeft().value());
    EXPECT_EQ(runtime().phase, MacWebPlayRuntime::Phase::staring);
}

TEST_F(Approach, AboveTheFloorThePetLeapsAndLandsExactlyOnItsTarget) {
    const WebPlayPlan plan = planAt(WebPlayKind::watch, WebPlayVariant::watchTrackAndSquint, 570, 600);
    begin(plan);
    ASSERT_TRUE(runtime().activeApproach);
    EXPECT_EQ(runtime().activeApproach->kind, MacWebPlayRuntime::ApproachKind::Kind::leap);
    stepApproach();
    ASSERT_FALSE(runtime().activeApproach);
    EXPECT_EQ(runtime().phase, MacWebPlayRuntime::Phase::staring);
    // The feet land on 600, so the centre is 0.44 of the pet's size higher: 554.24 at size 104.
    EXPECT_EQ(w().petPos().value(), (Point{600, 600 - 0.44 * w().petSize()}));
}

TEST_F(Approach, AnApproachThatIsGoneReportsFailureAndACompletionMayStartTheNextOne) {
    w().setActivity(PlaygroundActivity::Kind::webPlay);
    const auto next = MacWebPlayRuntime::ApproachKind::leap({10, 20}, false);
    int calls = 0;
    runtime().activeApproach = MacWebPlayRuntime::ApproachKind::walk({400, 300}, true);  // no walk runs
    runtime().approachCompletion = [&](bool success) {
        ++calls;
        EXPECT_FALSE(success);
        EXPECT_FALSE(runtime().activeApproach) << "cleared before the completion runs";
        // Were the approach cleared after the completion instead, this new one would be wiped out
        // with the old.
        runtime().activeApproach = next;
        runtime().approachCompletion = [](bool) {};
    };
    w().webPlayFamily().stepWebPlayMotion(1.0 / 60, loop.uptimeSeconds());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(runtime().activeApproach, next);
    EXPECT_TRUE(runtime().approachCompletion);
}

enum class Desktop { calm, fullScreen, locked, hidden };

class Suppression : public WebPlayWorldTest, public ::testing::WithParamInterface<Desktop> {};

TEST_P(Suppression, HoldsForAFullScreenALockedScreenAndAHiddenPlayground) {
    buildWeb();
    switch (GetParam()) {
        case Desktop::calm: break;
        case Desktop::fullScreen: idleMonitor->setFullscreenOrSharing(true); break;
        case Desktop::locked: idleMonitor->setScreenLocked(true); break;
        case Desktop::hidden: w().setManuallyHidden(true); break;
    }
    // The calm row is the control: it shows that nothing in the fixture itself holds the play
    // back.
    EXPECT_EQ(w().webPlayFamily().isWebPlaySuppressed(), GetParam() != Desktop::calm);
}

INSTANTIATE_TEST_SUITE_P(States, Suppression,
                         ::testing::Values(Desktop::calm, Desktop::fullScreen, Desktop::locked, Desktop::hidden));

struct SettleRow {
    double canvasHeight;
    double petY;
    bool hopsDown;
};

class Settling : public WebPlayWorldTest, public ::testing::WithParamInterface<SettleRow> {};

// Pet size 104: the centre of a pet on the floor is 45.76 above the floor line, which lies
// 14 above the canvas bottom (never above 120).
TEST_P(Settling, GoesHomeFromTheFloorAndHopsDownFromHigh) {
    buildWeb();
    w().setCanvasSize({1440, GetParam().canvasHeight});
    w().setActivity(PlaygroundActivity::Kind::webPlay);
    w().setPetPos({700, GetParam().petY});
    w().webPlayFamily().settleAfterWebPlay();
    if (GetParam().hopsDown) {
        // The hop's own activity is left open; what matters is that the play is over and the pet
        // has not set off for home from up high.
        EXPECT_NE(w().activity().value().kind, PlaygroundActivity::Kind::returningToTree);
        EXPECT_NE(w().activity().value().kind, PlaygroundActivity::Kind::webPlay);
    } else {
        EXPECT_EQ(w().activity().value().kind, PlaygroundActivity::Kind::returningToTree);
    }
}

TEST_F(Settling, HoppingDownAfterAPlayLeavesItsWordDropToPlayOut) {
    buildWeb();
    w().setActivity(PlaygroundActivity::Kind::webPlay);
    w().setPetPos({700, 300});
    runtime().activeWordDrop = MacWebPlayRuntime::ActiveWordDrop{
        .playgroundRect = Rect(300, 400, 60, 20), .bounceDropY = 40, .restoreDelay = 2, .startAt = loop.uptimeSeconds()};
    // Steps the effects once so that the overlay already shows the drop; settling must then leave
    // both the state and its picture alone.
    w().webPlayFamily().stepWebWordEffects(loop.uptimeSeconds());
    w().webPlayFamily().settleAfterWebPlay();
    EXPECT_NE(w().activity().value().kind, PlaygroundActivity::Kind::webPlay);
    EXPECT_TRUE(runtime().activeWordDrop);
    EXPECT_TRUE(overlay().wordDrop.value());
}

// At height 900 the floor line is 886 and the floor spot 840.24, so 790 is 50.24 up and hops. At
// height 100 the line is held at 120 and the spot is 74.24: that row stands right on it, and 30 is
// 44.24 up.
INSTANTIATE_TEST_SUITE_P(Heights, Settling,
                         ::testing::Values(SettleRow{900, 830, false},  // 10.24 above its floor spot
                                           SettleRow{900, 820, false},  // 20.24: not on the floor, not high
                                           SettleRow{900, 790, true},   // 50.24
                                           SettleRow{100, 74.24, false},
                                           SettleRow{100, 30, true}));

}  // namespace
}  // namespace nappaw::test
