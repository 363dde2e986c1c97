// A press on the pet, the drag that lifts it by the scruff and the release: tap against
// drag, the throw's cap, the ticks of the raw events, the wake of a dozing pet, the tap's
// reaction and the safety net that ends a drag whose release never came.
#include <cmath>

#include "TouchFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "platform/PointerState.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/commands/Commands.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using Pattern = MacHapticPattern;
constexpr const char* kTapLine = "下巴也帮我挠两下。";

// A clip-less world, the pet paused on the floor at x 700; presses land on its body.
class Presses : public TouchTest {
protected:
    void SetUp() override {
        buildTouch(false);
        standOnFloor(700);
        body = {700, w().floorY() + 20};
        head = {700, w().floorY() - 30};
    }
    K kind() { return w().activity().value().kind; }
    Point body;
    Point head;
};

struct SlopCase {
    double movePt;
    bool lifts;
};

class TapOrDrag : public Presses, public ::testing::WithParamInterface<SlopCase> {};

TEST_P(TapOrDrag, OnlyAMovePastEightPointsLiftsThePet) {
    press(body);
    dragTo({body.x + GetParam().movePt, body.y});
    EXPECT_EQ(kind() == K::scruffHeld, GetParam().lifts);
    release({body.x + GetParam().movePt, body.y});
    if (GetParam().lifts) {
        EXPECT_EQ(kind(), K::falling);  // released at once, it drops
        EXPECT_FALSE(w().spokenLine().value());
    } else {
        EXPECT_EQ(kind(), K::groundPaused);
        EXPECT_EQ(w().spokenLine().value(), std::optional<std::string>(kTapLine));
    }
    EXPECT_FALSE(w().isPetPointerDown());
    EXPECT_FALSE(w().touch().didExceedDragSlop);
}

INSTANTIATE_TEST_SUITE_P(Table, TapOrDrag,
                         ::testing::Values(SlopCase{0, false}, SlopCase{8, false}, SlopCase{8.1, true}));

TEST_F(Presses, EveryTapSaysTheLineLooksHappyAndSquashesHeadOrBody) {
    for (const Point p : {head, body}) {
        press(p);
        release(p);
        EXPECT_EQ(w().spokenLine().value(), std::optional<std::string>(kTapLine));
        EXPECT_EQ(w().director().state().value(), CharacterState::happy);
        EXPECT_TRUE(w().settleSquash().value());
        loop.advance(0.12);
        EXPECT_FALSE(w().settleSquash().value());
        w().setSpokenLine(std::nullopt);
        loop.advance(1.3);
    }
    EXPECT_TRUE(logged("轻点 (0, -30) 头上 true"));
    EXPECT_TRUE(logged("轻点 (0, 20) 头上 false"));
    // The happy pose lasts 1.2 s.
    EXPECT_NE(w().director().state().value(), CharacterState::happy);
}

TEST_F(Presses, TheRawPressTicksAndTheGestureTicksOnlyWhenItComesLate) {
    w().touchFamily().handleMouseDown(head);
    EXPECT_EQ(takeTaps(), std::vector{Pattern::levelChange});  // headPat at the default strength
    loop.advance(0.1);
    w().touchFamily().petDragBegan(head);
    EXPECT_TRUE(takeTaps().empty());
    w().touchFamily().petDragEnded(head, true);
    loop.advance(1.0);

    w().touchFamily().handleMouseDown(head);
    takeTaps();
    loop.advance(0.2);
    w().touchFamily().petDragBegan(head);
    EXPECT_EQ(takeTaps(), std::vector{Pattern::levelChange});
}

TEST_F(Presses, ALiftTicksTheGrabAndADropTheRelease) {
    press(body);
    takeTaps();
    dragTo({body.x, body.y - 40});
    EXPECT_EQ(takeTaps(), std::vector{Pattern::alignment});  // scruffGrab, forced
    EXPECT_EQ(w().director().state().value(), CharacterState::stretched);
    loop.advance(0.5);
    release({body.x, body.y - 40});
    EXPECT_EQ(takeTaps(), std::vector{Pattern::levelChange});  // one scruffRelease, from the raw release
    EXPECT_EQ(kind(), K::falling);
}

TEST_F(Presses, AFlingFasterThanTheCapFallsAtExactlyTheCapInTheSameDirection) {
    press(body);
    dragTo({body.x + 20, body.y - 200});
    // 300 pt right and 400 pt up in 1/120 s: far beyond 2200 pt/s.
    loop.advance(1.0 / 120);
    dragTo({body.x + 320, body.y - 600});
    release({body.x + 320, body.y - 600});
    const Point v = w().fall().petVelocity;
    EXPECT_NEAR(std::hypot(v.x, v.y), 2200, 1e-6);
    EXPECT_NEAR(v.x / v.y, 300.0 / -400.0, 1e-9);
}

TEST_F(Presses, TheCarriedPetHangsUnderThePointerNeverBelowStandingHeightNorAtTheEdge) {
    EXPECT_EQ(w().touchFamily().scruffGripPoint({5, 2000}), (Point{0.48 * 104, w().floorY()}));
    EXPECT_EQ(w().touchFamily().scruffGripPoint({1439, 300}), (Point{1440 - 0.48 * 104, 300}));
    press(body);
    dragTo({800, 300});
    loop.advance(0.05);
    dragTo({900, 300});
    EXPECT_EQ(w().petPos().value(), (Point{900, 300 + 0.6 * 104}));
    EXPECT_FALSE(w().facingLeft().value());  // dragged right at 2000 pt/s
}

TEST_F(Presses, ThePetCarriedAgainstAnEdgeStaysAtTheGripMarginOnEveryFrame) {
    press(body);
    dragTo({600, 300});
    for (const double x : {5.0, 1435.0}) {
        const double edge = x < 720 ? 0.48 * 104 : 1440 - 0.48 * 104;
        for (int i = 0; i < 6; ++i) {
            dragTo({x, 300});
            EXPECT_DOUBLE_EQ(w().petPos().value().x, edge);
            loop.advance(1.0 / 60);  // a frame of the held swing
            ASSERT_EQ(kind(), K::scruffHeld);
            EXPECT_DOUBLE_EQ(w().petPos().value().x, edge) << "frame " << i;
        }
    }
}

TEST_F(Presses, HidingThePetWhileItIsCarriedEndsTheDrag) {
    press(body);
    dragTo({900, 300});
    ASSERT_EQ(kind(), K::scruffHeld);
    const auto token = w().dragResetToken().value();
    w().commandsFamily().hideFromDesktop();
    EXPECT_NE(kind(), K::scruffHeld);
    EXPECT_FALSE(w().isPetPointerDown());
    EXPECT_EQ(w().dragResetToken().value(), token + 1);
    EXPECT_EQ(kind(), K::perchedTop);
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
}

TEST_F(Presses, ALostReleaseDropsTheCarriedPetWithoutATick) {
    press(body);
    dragTo({body.x, body.y - 100});
    takeTaps();
    pointer.release(pointer::kLeftButton);  // the gesture never hears of it
    w().kickMotionLoop();
    loop.advance(1.4);
    EXPECT_EQ(kind(), K::scruffHeld);
    ASSERT_TRUE(runUntil([&] { return kind() != K::scruffHeld; }, 1));
    EXPECT_FALSE(w().isPetPointerDown());
    EXPECT_TRUE(takeTaps().empty());
}

TEST_F(Presses, ALostReleaseOfAShortPressIsNoTap) {
    press(body);
    pointer.release(pointer::kLeftButton);
    w().kickMotionLoop();
    ASSERT_TRUE(runUntil([&] { return !w().isPetPointerDown(); }, 1));
    EXPECT_FALSE(w().spokenLine().value());
    EXPECT_NE(w().director().state().value(), CharacterState::happy);
}

TEST_F(Presses, APressWakesADozingPetWithinHalfASecond) {
    w().director().setPresence(PelkoPresence::dozing);
    press(body);
    EXPECT_EQ(w().director().presence().value(), PelkoPresence::waking);
    loop.advance(0.44);
    EXPECT_EQ(w().director().presence().value(), PelkoPresence::waking);
    loop.advance(0.02);
    EXPECT_EQ(w().director().presence().value(), PelkoPresence::awake);
}

TEST_F(Presses, APressOnThePetAtItsSpotSetsItDownOnTheFloorForFiveSeconds) {
    const Point home = w().homeSpotPoint();
    w().settleAtSpot(K::perchedTop, false, home.x, home.y);
    w().petSilhouetteHitTest = [](Point) { return true; };
    press(home);
    EXPECT_EQ(kind(), K::groundPaused);
    EXPECT_DOUBLE_EQ(w().petPos().value().y, w().floorY());
    release(home);
    loop.advance(4.9);
    EXPECT_EQ(kind(), K::groundPaused);
    loop.advance(0.2);
    EXPECT_EQ(kind(), K::returningToTree);
}

TEST_F(Presses, NothingHappensWhenThePetCannotBeTouched) {
    presence.setLocation(MacPetLocation::iphone);
    press(body);
    EXPECT_FALSE(w().isPetPointerDown());
    EXPECT_TRUE(takeTaps().empty());
}

// MARK: - The happy clip again

// The newer roster's happy clips: "idle.sit.a" for a tap on the body, "act.pat" on the head.
class HappyAgain : public Presses {
protected:
    void SetUp() override {
        addBundleClips();
        addClip("idle.sit.a", 15);
        addClip("act.pat", 15);
        buildTouch(false);
        standOnFloor(700);
        body = {700, w().floorY() + 20};
        head = {700, w().floorY() - 30};
    }
};

TEST_F(HappyAgain, ASecondTapWhileStillHappyReplaysTheHappyClipAtUserPriority) {
    press(body);
    release(body);
    ASSERT_EQ(w().director().state().value(), CharacterState::happy);
    // The first tap's clip comes from the pose change.
    EXPECT_EQ(logCount("打断起片(user) mood idle.sit.a"), 1);
    loop.advance(0.8);  // its half-second clip is over; the pet still looks happy
    ASSERT_EQ(w().director().state().value(), CharacterState::happy);
    press(head);
    release(head);
    EXPECT_EQ(logCount("打断起片(user) mood act.pat"), 1);
}

}  // namespace
}  // namespace nappaw::test
