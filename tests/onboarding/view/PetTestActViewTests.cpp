// The pet test's picture: the square's size and clip, and how clicks, held presses and
// rubs over the head (hovering or pressing) reach the model.
#include <gtest/gtest.h>

#include "ActPictureRig.hpp"
#include "onboarding/view/OnboardingPetTestView.hpp"
#include "platform/PointerState.hpp"

namespace nappaw::test {
namespace {

// Sends synthetic mouse events to the picture and reads the outcome from the model's state, so the
// path from widget through gesture handling to model is tested as a whole. Positions are given
// relative to the square, with head() as a share of its side, so they hold for either size. Holds,
// rubs and the angry lock depend on time, which rig.advance() moves between events. A press that
// has purred must not also count as a click, and petTimestamps shows whether it did.
class PetTestActView : public ::testing::Test {
protected:
    PetTestActView() { rig.model->enterPetTest(); }

    ActPictureRig rig;
    // Member initializers run before the constructor body, so the picture is already shown when
    // the model enters the act. It needs the rig, which must stay declared above it.
    OnboardingPetTestPicture& picture = rig.show<OnboardingPetTestPicture>(&makePetTestPicture);

    QPointF at(double x, double y) const { return picture.square().topLeft() + QPointF(x, y); }
    // The middle of the head zone, at a share of the side.
    QPointF head(double shareX = 0.5, double shareY = 0.35) const {
        return at(shareX * picture.side(), shareY * picture.side());
    }

    // Strokes back and forth over the head, one sample every 30 ms.
    void rub(void (*move)(QWidget&, QPointF), int samples = 12) {
        // Four samples run right, 0.35 to 0.50, and the next four run back, 0.55 to 0.40, so the
        // direction turns after every fourth step. The default 12 samples contain two turns.
        for (int i = 0; i < samples; ++i) {
            const double x = (i / 4) % 2 == 0 ? 0.35 + 0.05 * (i % 4) : 0.55 - 0.05 * (i % 4);
            move(picture, head(x));
            rig.advance(0.03);
        }
    }
};

TEST_F(PetTestActView, TheSquareFollowsTheWindowHeightAndPlaysThePetClipOverIt) {
    EXPECT_EQ(picture.side(), 310);
    EXPECT_EQ(picture.sizeHint(), QSize(310, 320));
    ASSERT_NE(picture.clipView(), nullptr);
    EXPECT_EQ(picture.clipView()->geometry(), picture.square().toRect());
    EXPECT_EQ(picture.clipView()->currentKey(), "raz77_slowblink.mov");
    EXPECT_EQ(picture.clipView()->lastToken(), rig.state().petPlayToken);
    EXPECT_TRUE(picture.clipView()->testAttribute(Qt::WA_TransparentForMouseEvents));

    // The two heights sit on either side of the switch: 639 still gets the small square, 640 the
    // large one.
    for (const auto& [height, side] : {std::pair{639.0, 230.0}, std::pair{640.0, 310.0}}) {
        ActPictureRig small(Size{780, height});
        small.model->enterPetTest();
        auto& other = small.show<OnboardingPetTestPicture>(&makePetTestPicture);
        EXPECT_EQ(other.side(), side) << height;
        EXPECT_EQ(other.clipView()->geometry().size(), QSize(int(side), int(side)));
    }
}

TEST_F(PetTestActView, AClickPassesAndThreeQuickClicksAngerThePet) {
    actClick(picture, head());
    EXPECT_TRUE(rig.state().petPassed);
    EXPECT_EQ(rig.state().lineText, "行。这一下及格。");
    rig.advance(0.3);
    actClick(picture, at(5, picture.side() - 5));  // anywhere on the square, not only the head
    rig.advance(0.3);
    // The third click within 0.6 s locks the pet and also takes back the pass earned by the first.
    actClick(picture, head());
    EXPECT_TRUE(rig.state().petAngryLocked);
    EXPECT_FALSE(rig.state().petPassed);
    rig.advance(0.05);
    EXPECT_EQ(picture.clipView()->currentKey(), "raz77_airplane.mov");
    EXPECT_EQ(picture.clipView()->lastToken(), rig.state().petPlayToken);

    // Locked: clicks and rubs change nothing; after 1.4 s one click passes again.
    actClick(picture, head());
    rub(&actHover);
    EXPECT_FALSE(rig.state().petPassed);
    rig.advance(1.4);
    actClick(picture, head());
    EXPECT_TRUE(rig.state().petPassed);
}

// The picture widget is larger than the square, so a click can land on the widget and still has to
// be ignored; the empty timestamps show that it was not even counted.
TEST_F(PetTestActView, ClicksOutsideTheSquareAreNotClicksOnThePet) {
    actClick(picture, at(-20, 40));
    actClick(picture, at(40, picture.side() + 5));
    EXPECT_FALSE(rig.state().petPassed);
    EXPECT_TRUE(rig.state().petTimestamps.empty());
}

TEST_F(PetTestActView, HoldingTheLeftButtonPurrsAndItsReleaseIsNoClick) {
    rig.pointer.press(pointer::kLeftButton);
    actPress(picture, head());
    // The first purr comes at 0.16 s, so 0.1 s is too early and 0.2 s is past it.
    rig.advance(0.1);
    EXPECT_FALSE(rig.state().petPassed);
    rig.advance(0.1);
    EXPECT_TRUE(rig.state().petPassed);
    EXPECT_EQ(rig.state().lineText, "呼噜呼噜……行，这手劲及格了。");
    rig.pointer.release(pointer::kLeftButton);
    actRelease(picture, head());
    EXPECT_TRUE(rig.state().petTimestamps.empty());
    EXPECT_FALSE(rig.state().petHoldPressStart.has_value());
    EXPECT_FALSE(picture.pressed());
}

TEST_F(PetTestActView, RubbingTheHeadWhileHoveringPassesWithoutAClick) {
    rub(&actHover);
    EXPECT_TRUE(rig.state().petPassed);
    EXPECT_TRUE(rig.state().petTimestamps.empty());
    EXPECT_EQ(rig.cues.back(), "headPurr");
}

TEST_F(PetTestActView, HoveringBelowTheHeadZoneOrLeavingResetsTheRub) {
    for (int i = 0; i < 12; ++i) {
        // The same sideways movement as a rub but at 0.8 of the side, so the height alone is what
        // keeps it from passing.
        actHover(picture, at((0.35 + 0.05 * (i % 4)) * picture.side(), 0.8 * picture.side()));
        rig.advance(0.03);
    }
    EXPECT_FALSE(rig.state().petPassed);

    // Five samples reach from 0.35 to 0.55 without turning back: enough to leave a trace in the
    // detector, too few to pass.
    rub(&actHover, 5);
    EXPECT_NE(picture.headRub(), HeadRubDetector{});
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&picture, &leave);
    EXPECT_EQ(picture.headRub(), HeadRubDetector{});
}

TEST_F(PetTestActView, ARubWhilePressingMarksThePressPurredSoItsReleaseIsNoClick) {
    // One stroke and its turn, quicker than the hold's first purr (0.16 s).
    actPress(picture, head(0.35));
    // Goes right twice and back once within 0.06 s, so the pass must come from the rub and not
    // from the hold.
    for (const double x : {0.40, 0.45, 0.40}) {
        rig.advance(0.02);
        actDragTo(picture, head(x));
    }
    EXPECT_TRUE(rig.state().petPassed);
    EXPECT_EQ(rig.state().lineText, "呼噜呼噜……行，这手劲及格了。");
    EXPECT_TRUE(rig.state().petHoldDidPurr);
    actRelease(picture, head());
    EXPECT_TRUE(rig.state().petTimestamps.empty());
    EXPECT_EQ(picture.headRub(), HeadRubDetector{});
}

TEST_F(PetTestActView, APressTheWindowLosesEndsAsACancelledGesture) {
    actPress(picture, head());
    // Hiding the widget mid-press means no release event arrives, so the picture has to end the
    // gesture itself, or the hold would stay open in the model.
    picture.hide();
    EXPECT_FALSE(picture.pressed());
    EXPECT_FALSE(rig.state().petHoldPressStart.has_value());
    EXPECT_EQ(rig.state().petTimestamps.size(), 1u);  // an unpurred press counts as a click
}

}  // namespace
}  // namespace nappaw::test
