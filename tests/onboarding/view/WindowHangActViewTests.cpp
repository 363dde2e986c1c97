// The window-hang scene: the mock window and the cat placed around the scene's centre,
// the tap that makes the cat jump, the drag that makes it hang and climb back, the idle
// sway's clock, and a drag the window loses.
#include <gtest/gtest.h>

#include <cmath>

#include "ActPictureRig.hpp"
#include "onboarding/view/OnboardingWindowHangView.hpp"

namespace nappaw::test {
namespace {

class WindowHangActView : public ::testing::Test {
protected:
    // Runs after the member initialisers, so the scene is already built and shown when the model
    // enters the act; the scene has to pick the act up from the model's change.
    WindowHangActView() { rig.model->enterWindowHang(); }

    ActPictureRig rig;
    // Must stay declared after rig, whose show() creates the scene this reference is bound to.
    OnboardingWindowHangScene& scene = rig.show<OnboardingWindowHangScene>(&makeWindowHangScene);

    // A point 40 right of the window's middle and 15 below its top edge. It is read from the live
    // windowRect, so it moves with the sway and with any offset a drag has left.
    QPointF titleBar() const {
        const QRectF w = scene.windowRect();
        return {w.center().x() + 40, w.top() + 15};
    }
    // Taps the title bar and waits out the whole jump; 1.05 s of virtual time is enough to reach
    // the perch, which dragging the window depends on.
    void jumpUp() {
        actClick(scene, titleBar());
        rig.advance(1.05);
        ASSERT_TRUE(rig.state().miniPerched);
    }
    // The start point is taken once, because titleBar() itself moves as soon as the window follows
    // the pointer. Moving in two steps gives the scene an intermediate move event before the final
    // one.
    void drag(QPointF by) {
        const QPointF from = titleBar();
        actPress(scene, from);
        actDragTo(scene, from + by / 2);
        actDragTo(scene, from + by);
        actRelease(scene, from + by);
    }
};

TEST_F(WindowHangActView, DrawsTheMockWindowBelowTheCentreAndTheCatOnTheFloor) {
    rig.reduceMotion.set(true);
    const QPointF c = scene.centre();
    // With reduced motion there is no sway, so exact positions hold: the window's middle is 84
    // below the centre and half its height is 56, putting the top at +28 and the bottom at +140.
    EXPECT_EQ(scene.windowRect(), QRectF(c.x() - 134, c.y() + 84 - 56, 268, 112));
    const QImage image = scene.grab().toImage();
    // Title bar in light amber, body in paper cream.
    EXPECT_EQ(image.pixelColor(QPoint(int(c.x()) + 120, int(c.y() + 84 - 56 + 4))), QColor(255, 213, 140));
    EXPECT_EQ(image.pixelColor(QPoint(int(c.x()) + 120, int(c.y() + 84 + 40))), QColor(255, 244, 224));
    ASSERT_NE(scene.clipView(), nullptr);
    EXPECT_EQ(scene.clipView()->currentKey(), "raz77_lookaround.mov");
    // The cat's centre is 170 left of and 85.6 below the scene's centre. Subtracting half the 159
    // x 117 clip (79.5 and 58.5) gives the top left corner, rounded to whole pixels.
    EXPECT_EQ(scene.clipView()->geometry(), QRect(int(c.x() - 170 - 79.5 + 0.5), int(std::round(c.y() + 85.6 - 58.5)), 159, 117));
}

TEST_F(WindowHangActView, ATapOnTheWindowsTopMakesTheCatJumpOntoIt) {
    actClick(scene, titleBar());
    EXPECT_EQ(rig.state().miniJumpPhase, MiniJumpPhase::jumping);
    EXPECT_EQ(rig.model->miniTitleHint(), "起跳中…");
    rig.advance(0.5);  // mid-flight: the clip follows the arc
    const QPointF c = scene.centre();
    // The flight runs from 0.28 s to 0.72 s after the tap, so at 0.5 s h is 0.5: the cat is 85
    // left of the centre and 31.1 - 76 = 44.9 above it, the 76 being the arc's extra height.
    const double h = (0.5 - 0.28) / 0.44;
    EXPECT_NEAR(scene.petCentre().x(), c.x() - 170 + 170 * h, 1.5);
    EXPECT_NEAR(scene.petCentre().y(), c.y() + 85.6 + (-23.4 - 85.6) * h - 304 * h * (1 - h), 1.5);
    EXPECT_EQ(scene.clipView()->currentKey(), "raz77j_j0a.mov");
    rig.advance(0.55);
    EXPECT_TRUE(rig.state().miniPerched);
    EXPECT_NEAR(scene.petCentre().y(), c.y() - 23.4, 1e-9);
    // QRect::center() of a 117-pixel-high rectangle is its top plus 58, hence the whole number
    // here.
    EXPECT_EQ(scene.clipView()->geometry().center().y(), int(std::round(c.y() - 23.4 - 58.5)) + 58);
    // A further tap does not jump again.
    actClick(scene, titleBar());
    EXPECT_EQ(rig.state().miniJumpPhase, MiniJumpPhase::perched);
}

TEST_F(WindowHangActView, TapsBesideTheWindowAndDragsBeforeThePerchDoNothing) {
    actClick(scene, scene.windowRect().topLeft() - QPointF(10, 10));
    EXPECT_EQ(rig.state().miniJumpPhase, MiniJumpPhase::ground);
    drag(QPointF(60, 0));
    EXPECT_EQ(rig.state().miniOffset, Size{});
    EXPECT_EQ(rig.state().miniJumpPhase, MiniJumpPhase::ground);  // a drag is not a tap
}

TEST_F(WindowHangActView, AMoveUnderTwoPointsIsStillATap) {
    actPress(scene, titleBar());
    actDragTo(scene, titleBar() + QPointF(1.5, 0));
    actRelease(scene, titleBar() + QPointF(1.5, 0));
    EXPECT_EQ(rig.state().miniJumpPhase, MiniJumpPhase::jumping);
}

TEST_F(WindowHangActView, DraggingThePerchedWindowMakesTheCatHangThenClimbBack) {
    jumpUp();
    const QPointF start = titleBar();
    actPress(scene, start);
    // Ten points already count as a drag and pause the clock, but are too few to make the cat
    // hang.
    actDragTo(scene, start + QPointF(10, 0));
    EXPECT_TRUE(scene.isMiniDragging());
    EXPECT_TRUE(scene.clockPaused());
    EXPECT_FALSE(rig.state().miniHanging);
    actDragTo(scene, start + QPointF(300, 95));
    EXPECT_TRUE(rig.state().miniHanging);
    EXPECT_EQ(rig.state().miniOffset, (Size{110, 22}));  // held at the limits
    rig.advance(0.02);
    EXPECT_EQ(scene.clipView()->currentKey(), "raz77f_32-window-hang.mov");
    EXPECT_NEAR(scene.petCentre().y(), scene.centre().y() + 22 + 54.8, 1e-9);
    actRelease(scene, start + QPointF(300, 95));
    EXPECT_FALSE(scene.isMiniDragging());
    EXPECT_TRUE(rig.state().miniDraggedEnough);
    rig.advance(0.02);
    EXPECT_EQ(scene.clipView()->currentKey(), "raz77f_33-window-climb-up.mov");
    // The window stays where the drag left it after release: the offset of 110 and 22 is added to
    // its resting place 84 below the centre.
    EXPECT_EQ(scene.windowRect().center(), scene.centre() + QPointF(110, 84 + 22));

    // The next drag starts where the window was left.
    drag(QPointF(-40, 0));
    // The new movement is added to the kept offset: 110 - 40 = 70, with the vertical 22 unchanged.
    EXPECT_EQ(rig.state().miniOffset, (Size{70, 22}));
}

TEST_F(WindowHangActView, ADragTheWindowLosesEndsTheHangWithoutTheClimb) {
    jumpUp();
    actPress(scene, titleBar());
    actDragTo(scene, titleBar() + QPointF(40, 0));
    ASSERT_TRUE(rig.state().miniHanging);
    // Hiding the scene stands in for the release that never comes. The hang ends and the window
    // keeps its 40-point offset, but miniDraggedEnough stays false, unlike after a real release.
    scene.hide();
    EXPECT_FALSE(rig.state().miniHanging);
    EXPECT_FALSE(rig.state().miniDraggedEnough);
    EXPECT_EQ(rig.state().miniBaseOffset, (Size{40, 0}));
}

TEST_F(WindowHangActView, TheWindowSwaysOnlyWhileTheClockRuns) {
    // Steps through at most 4 s of virtual time until the sway function gives a non-zero shake,
    // since the window rests between sways.
    for (int i = 0; i < 200 && miniWindowShake(rig.loop.epochMillis(), false) == MiniWindowShake{}; ++i)
        rig.advance(0.02);
    // One more frame lets the scene's own clock tick and take the new shake into drawnShake().
    rig.advance(1.0 / 60);
    ASSERT_NE(scene.drawnShake(), MiniWindowShake{});
    EXPECT_NEAR(scene.windowRect().center().x() - scene.centre().x(), scene.drawnShake().dx, 1e-9);

    actClick(scene, titleBar());  // the jump pauses the clock
    rig.advance(1.0 / 60);
    EXPECT_TRUE(scene.clockPaused());
    EXPECT_EQ(scene.drawnShake(), MiniWindowShake{});
    // Long enough for the jump to finish, after which the clock starts again by itself.
    rig.advance(1.1);
    EXPECT_FALSE(scene.clockPaused());
    rig.reduceMotion.set(true);
    EXPECT_TRUE(scene.clockPaused());
}

}  // namespace
}  // namespace nappaw::test
