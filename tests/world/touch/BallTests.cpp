// The ball hanging from the cat tree, for a tree that has one: a press near it flicks it, a
// fast stroke through it knocks it (not under Reduce Motion, not while over the pet), and a
// transparent part of the tree near it still counts as the tree.
#include <cmath>

#include "TouchFixture.hpp"
#include "world/props/TreeBall.hpp"

namespace nappaw::test {
namespace {

using Pattern = MacHapticPattern;

class TreeBall : public TouchTest {
protected:
    void SetUp() override {
        buildTouch(false);
        standOnFloor(300);
        w().macPropImage = [](std::string_view, const std::optional<std::string>&) { return true; };
        ball = *w().treeBallFamily().treeBallRestPosition();
    }
    double swing() { return w().treeBallFamily().treePhysics().treeBallPendulum.angularVelocity; }
    // A stroke at 600 pt/s straight through the ball, from its left to its right.
    void strokeThroughBall() {
        for (int i = -4; i <= 4; ++i) {
            w().touchFamily().handleMouseMoved({ball.x + 10.0 * i, ball.y});
            loop.advance(1.0 / 60);
        }
    }
    Point ball;
};

TEST_F(TreeBall, APressNearTheBallFlicksIt) {
    w().touchFamily().handleMouseDown({ball.x + 30, ball.y});
    EXPECT_EQ(takeTaps(), std::vector{Pattern::levelChange});  // ballFlick at the default strength
    EXPECT_NE(swing(), 0);
    EXPECT_EQ(w().touch().lastImmediateBallFlickAt, loop.uptimeSeconds());
    EXPECT_EQ(w().touch().treeBallBrushDetector.lastTriggeredAt, loop.uptimeSeconds());
}

TEST_F(TreeBall, APressFartherThanThirtyFourPointsMissesIt) {
    w().touchFamily().handleMouseDown({ball.x + 35, ball.y});
    EXPECT_TRUE(takeTaps().empty());
    EXPECT_EQ(swing(), 0);
}

TEST_F(TreeBall, AFastStrokeThroughTheBallKnocksIt) {
    strokeThroughBall();
    EXPECT_FALSE(takeTaps().empty());
    EXPECT_LT(swing(), 0);  // pushed to the right
}

TEST_F(TreeBall, UnderReduceMotionStrokesNeverKickTheBall) {
    reduceMotion.set(true);
    strokeThroughBall();
    EXPECT_TRUE(takeTaps().empty());
    EXPECT_EQ(swing(), 0);
}

TEST_F(TreeBall, ATransparentPartOfTheTreeNearTheBallIsStillTheTree) {
    w().touchFamily().catTreeHitMask = [] { return PlaygroundTreeHitMask{1, 1, {0}}; };
    EXPECT_TRUE(w().touchFamily().catTreeHitTest({ball.x + 20, ball.y}));
    const Rect tree = w().catTreeRect();
    EXPECT_FALSE(w().touchFamily().catTreeHitTest({tree.maxX() - 2, tree.maxY() - 2}));
}

}  // namespace
}  // namespace nappaw::test
