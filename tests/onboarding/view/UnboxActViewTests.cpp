// The unbox act's picture: the sealed box drawn with its chip, the drag and clicks that
// shake it open, the box following the pointer and springing back, the opened clip and
// what its end or a click on it leads to.
#include <gtest/gtest.h>

#include <cmath>

#include "ActPictureRig.hpp"
#include "onboarding/view/OnboardingUnboxView.hpp"

namespace nappaw::test {
namespace {

class UnboxActView : public ::testing::Test {
protected:
    ActPictureRig rig;
    OnboardingUnboxPicture& picture = rig.show<OnboardingUnboxPicture>(&makeUnboxPicture);

    QPointF boxCentre() const { return picture.boxArea().center(); }

    // Drags the box left and right by `swing` until the travel reaches `travel` points.
    void shake(double travel, double swing = 100) {
        const QPointF start = boxCentre();
        actPress(picture, start);
        double moved = 0;
        int side = 1;
        while (moved < travel) {
            actDragTo(picture, start + QPointF(side * swing / 2, 0));
            moved += moved == 0 ? swing / 2 : swing;
            side = -side;
        }
    }
};

TEST_F(UnboxActView, DrawsTheSealedBoxItsShadowAndTheChipInTheBoxArea) {
    rig.reduceMotion.set(true);  // no idle knock: the box stands still
    rig.advance(0.1);
    EXPECT_EQ(picture.boxArea().size(), QSizeF(400, 280));
    EXPECT_GE(picture.sizeHint().height(), 280 + 12);

    const QImage image = picture.grab().toImage();
    const QRect box = picture.boxImageRect().toRect();
    EXPECT_EQ(image.pixelColor(box.center()), QColor(160, 110, 60));
    // The picture is fitted into 280 x 266 and stands on the area's bottom.
    EXPECT_NEAR(picture.boxImageRect().width(), 280, 0.5);
    EXPECT_NEAR(picture.boxImageRect().bottom(), picture.boxArea().bottom() - (266 - 266) / 2.0 - 0, 7);
    // The chip sits 12 pt under the area and carries the 0 % text.
    EXPECT_NEAR(picture.chipRect().top(), picture.boxArea().bottom() + 12, 0.5);
    EXPECT_GT(paintedPixels(image, picture.chipRect().toRect()), 100);
    EXPECT_EQ(rig.model->unboxProgressText(), "按住箱子左右拖动摇晃 (0%)");
    EXPECT_FALSE(picture.clipView());
}

TEST_F(UnboxActView, WithoutBoxPicturesTheShadowStillShowsAndTheAreaStillTakesTheDrag) {
    ActPictureRig bare;
    bare.hasBoxPicture = false;
    auto& plain = bare.show<OnboardingUnboxPicture>(&makeUnboxPicture);
    const QImage image = plain.grab().toImage();
    const QRectF area = plain.boxArea();
    // The shadow: an ellipse at the area's bottom, nothing above it.
    EXPECT_GT(paintedPixels(image, QRectF(area.center().x() - 100, area.bottom() - 20, 200, 20).toRect()), 500);
    EXPECT_EQ(paintedPixels(image, QRectF(area.left(), area.top(), area.width(), 200).toRect()), 0);
    actPress(plain, area.center());
    actDragTo(plain, area.center() + QPointF(40, 0));
    actRelease(plain, area.center() + QPointF(40, 0));
    EXPECT_NEAR(bare.state().unboxTravelTotal, 40, 1e-9);
}

TEST_F(UnboxActView, ShakingTheBoxOpensItAndStartsTheUnboxingClip) {
    const int token = rig.state().unboxPlayToken;
    shake(600);
    EXPECT_TRUE(picture.isBoxDragging());
    EXPECT_FALSE(rig.state().unboxOpened);
    EXPECT_NEAR(rig.state().unboxShakeProgress, 650.0 / 820, 1e-9);
    shake(300);
    EXPECT_TRUE(rig.state().unboxOpened);
    actRelease(picture, boxCentre());
    rig.advance(0.05);

    ASSERT_TRUE(picture.clipView());
    EXPECT_TRUE(picture.clipView()->isVisible());
    EXPECT_EQ(picture.clipView()->currentKey(), "raz77_box_unbox.mp4");
    EXPECT_EQ(picture.clipView()->lastToken(), token + 1);
    EXPECT_EQ(picture.clipView()->geometry().size(), QSize(560, 315));
    EXPECT_EQ(picture.sizeHint(), QSize(560, 325));
    const auto* badge = picture.findChild<QWidget*>(QStringLiteral("unboxBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->geometry().bottom() + 1, picture.clipView()->geometry().bottom() + 1 - 12);
}

TEST_F(UnboxActView, TheOpenedClipShowsTheUnboxingMovieInItsRoundedFrame) {
    rig.presentClips.insert("raz77_box_unbox.mp4");
    rig.movies.addMovie("/bundle/raz77_box_unbox.mp4", 8 * 30, 30, {32, 18});
    rig.model->openBox();
    rig.advance(0.2);
    ASSERT_TRUE(picture.clipView());
    EXPECT_TRUE(picture.clipView()->movieLoaded());
    EXPECT_TRUE(picture.clipView()->fillsFrame());
    const QImage image = picture.grab().toImage();
    const QRect clip = picture.clipRect().toRect();
    EXPECT_GT(paintedPixels(image, clip.adjusted(30, 30, -30, -60)), 100000);
    // The corners are cut round.
    EXPECT_FALSE(picture.clipView()->mask().contains(QPoint(1, 1)));
    EXPECT_TRUE(picture.clipView()->mask().contains(QPoint(22, 22)));
}

TEST_F(UnboxActView, TheBoxFollowsThePointerWithoutWobbleWhileHeldAndSpringsBackAfter) {
    actPress(picture, boxCentre());
    EXPECT_TRUE(picture.clockPaused());
    actDragTo(picture, boxCentre() + QPointF(50, 30));
    rig.advance(0.02);
    const SealedBoxKnock held = picture.drawnPose();
    EXPECT_NEAR(held.dx, 39, 1e-9);  // 50 x 0.78
    EXPECT_NEAR(held.dy, 14.4, 1e-9);  // 30 x 0.48
    EXPECT_NEAR(held.angle, 39 * 0.24, 1e-9);  // tilted by the progress before this step

    actRelease(picture, boxCentre() + QPointF(50, 30));
    EXPECT_FALSE(picture.isBoxDragging());
    EXPECT_FALSE(picture.clockPaused());
    // Rest is reached by a spring, not at once.
    EXPECT_GT(std::abs(picture.drawnPose().dx - sealedBoxKnock(rig.loop.epochMillis()).dx), 10);
    rig.advance(2);
    const SealedBoxKnock knock = sealedBoxKnock(rig.loop.epochMillis());
    EXPECT_NEAR(picture.drawnPose().dx, knock.dx, 0.05);
    EXPECT_NEAR(picture.drawnPose().angle, knock.angle, 0.05);
}

TEST_F(UnboxActView, ClicksOnTheBoxKickItAndFourOpenIt) {
    actClick(picture, boxCentre());
    EXPECT_NEAR(rig.state().unboxTravelTotal, 213.2, 1e-9);
    // The kick springs out towards -16 (213 is odd) and back.
    rig.advance(0.1);
    EXPECT_LT(picture.drawnPose().dx - sealedBoxKnock(rig.loop.epochMillis()).dx, -5);
    rig.advance(2);
    EXPECT_NEAR(picture.drawnPose().dx, sealedBoxKnock(rig.loop.epochMillis()).dx, 0.05);

    // A press that wanders but is released within 8 pt of its start is a click too.
    actPress(picture, boxCentre());
    actDragTo(picture, boxCentre() + QPointF(60, 0));
    actDragTo(picture, boxCentre() + QPointF(5, 0));
    actRelease(picture, boxCentre() + QPointF(5, 0));
    EXPECT_NEAR(rig.state().unboxTravelTotal, 213.2 * 2 + 60 + 55, 1e-9);
    actClick(picture, boxCentre());
    EXPECT_FALSE(rig.state().unboxOpened);
    actClick(picture, boxCentre());
    EXPECT_TRUE(rig.state().unboxOpened);
}

TEST_F(UnboxActView, PressesOutsideTheBoxAreaDoNothing) {
    actClick(picture, picture.chipRect().center());
    actClick(picture, QPointF(2, 2));
    EXPECT_EQ(rig.state().unboxTravelTotal, 0);
    EXPECT_FALSE(picture.isBoxDragging());
}

TEST_F(UnboxActView, ADragTheWindowLosesReturnsTheBoxWithoutCountingAClick) {
    actPress(picture, boxCentre());
    actDragTo(picture, boxCentre() + QPointF(3, 0));
    const double travel = rig.state().unboxTravelTotal;
    picture.hide();
    EXPECT_FALSE(picture.isBoxDragging());
    EXPECT_FALSE(rig.state().unboxLastDragPos.has_value());
    EXPECT_EQ(rig.state().unboxBoxOffset, Size{});
    EXPECT_EQ(rig.state().unboxTravelTotal, travel);
}

TEST_F(UnboxActView, ReducedMotionStopsTheIdleKnock) {
    // Find a moment inside a knock.
    for (int i = 0; i < 200 && sealedBoxKnock(rig.loop.epochMillis()) == SealedBoxKnock{}; ++i) rig.advance(0.02);
    ASSERT_NE(sealedBoxKnock(rig.loop.epochMillis()), SealedBoxKnock{});
    rig.advance(1.0 / 60);
    EXPECT_NE(picture.drawnPose(), SealedBoxKnock{});
    rig.reduceMotion.set(true);
    EXPECT_TRUE(picture.clockPaused());
    EXPECT_EQ(picture.drawnPose(), SealedBoxKnock{});
}

TEST_F(UnboxActView, TheClipsEndOrAClickOnItLeadsToThePetTest) {
    rig.model->openBox();
    rig.advance(0.05);
    ASSERT_TRUE(picture.clipView());
    // The bundle has no such clip here: it counts as played after 0.6 s, then 0.15 s.
    rig.advance(0.6);
    EXPECT_EQ(rig.state().act, OnboardingAct::unbox);
    rig.advance(0.2);
    EXPECT_EQ(rig.state().act, OnboardingAct::petTest);

    rig.model->enterUnbox();
    rig.model->openBox();
    actClick(picture, picture.clipRect().center());
    EXPECT_EQ(rig.state().act, OnboardingAct::petTest);
}

}  // namespace
}  // namespace nappaw::test
