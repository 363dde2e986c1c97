// The pointer over the stage: pointer activity, the cursor, the tree card's hovered control,
// rubbing the head; and the purr of a press held on the head, which ends once the system
// reports the button up even when the gesture never ends.
#include "TouchFixture.hpp"
#include "platform/PointerState.hpp"
#include "world/commands/Commands.hpp"
#include "world/props/Props.hpp"
#include "world/hit/PaperRects.hpp"

namespace nappaw::test {
namespace {

using Pattern = MacHapticPattern;

class Hover : public TouchTest {
protected:
    void SetUp() override {
        buildTouch(false);
        standOnFloor(700);
        head = {700, w().floorY() - 30};
    }
    Point head;
};

TEST_F(Hover, APressHeldOnTheHeadPurrsAfterAFifthOfASecondThenEveryPointOneFour) {
    press(head);
    takeTaps();  // the pat
    const double t0 = loop.uptimeSeconds();
    EXPECT_TRUE(w().touchFamily().isHoldingHeadForPurr());
    loop.advance(0.17);
    EXPECT_TRUE(takeTaps().empty());
    loop.advance(0.02);
    EXPECT_EQ(takeTaps(), std::vector{Pattern::levelChange});  // headPurr at 0.18 s
    loop.advance(0.14);
    EXPECT_EQ(takeTaps().size(), 1u);
    loop.advance(0.14 * 3);
    EXPECT_EQ(takeTaps().size(), 3u);
    EXPECT_NEAR(haptics.taps.back().uptime - t0, 0.18 + 4 * 0.14, 1e-6);

    // The button comes up; the gesture never says so. The next pulse sees it and stops.
    pointer.release(pointer::kLeftButton);
    loop.advance(0.15);
    EXPECT_FALSE(w().touchFamily().isHoldingHeadForPurr());
    loop.advance(1.0);
    EXPECT_TRUE(takeTaps().empty());
}

TEST_F(Hover, ADragPastTheThresholdEndsThePurr) {
    press(head);
    const auto generation = w().touchFamily().headPurrGeneration();
    dragTo({head.x + 20, head.y});
    EXPECT_FALSE(w().touchFamily().isHoldingHeadForPurr());
    EXPECT_NE(w().touchFamily().headPurrGeneration(), generation);
}

TEST_F(Hover, SmallPointerMovesAreNoPointerActivity) {
    w().touchFamily().handleMouseMoved({100, 100});
    const double before = w().touch().lastPointerActivityAt;
    loop.advance(1);
    w().touchFamily().handleMouseMoved({101.19, 100});
    EXPECT_EQ(w().touch().lastPointerActivityAt, before);
    w().touchFamily().handleMouseMoved({101.25, 100});
    EXPECT_EQ(w().touch().lastPointerActivityAt, loop.uptimeSeconds());
}

TEST_F(Hover, TheTreeCardsControlIsWrittenOnceAndClearedOnLeaving) {
    w().commandsFamily().openTreeCard();
    const Rect card = w().paperRectsFamily().hangTagRect();
    const Rect control(card.minX() + 20, card.minY() + 20, 60, 30);
    w().paperRectsFamily().setTreeCardControlRects({{"call", control}});
    int writes = 0;
    auto sub = w().hoveredTreeCardControlID().subscribe([&](const auto&) { ++writes; });
    const int initial = writes;
    w().touchFamily().handleMouseMoved(control.center());
    EXPECT_EQ(w().hoveredTreeCardControlID().value(), std::optional<std::string>("call"));
    EXPECT_EQ(w().touchFamily().hoveredCursor, PlaygroundHoverCursor::pointingHand);
    w().touchFamily().handleMouseMoved({control.midX() + 5, control.midY()});
    EXPECT_EQ(writes - initial, 1);
    w().touchFamily().handleMouseMoved({card.maxX() - 10, card.maxY() - 10});  // on the card, off the control
    EXPECT_FALSE(w().hoveredTreeCardControlID().value());
    EXPECT_EQ(w().touchFamily().hoveredCursor, PlaygroundHoverCursor::arrow);
    EXPECT_EQ(writes - initial, 2);
}

TEST_F(Hover, RubbingTheHeadBackAndForthPurrs) {
    Point p{head.x - 10, head.y};
    w().touchFamily().handleMouseMoved(p);
    // 12 pt to the right in 1 pt steps, then back: the reversal completes after 3 pt.
    int purrsAt = -1;
    for (int i = 0; i < 12; ++i) {
        loop.advance(0.01);
        p.x += 1;
        w().touchFamily().handleMouseMoved(p);
    }
    EXPECT_TRUE(takeTaps().empty());
    for (int i = 1; i <= 6 && purrsAt < 0; ++i) {
        loop.advance(0.01);
        p.x -= 1;
        w().touchFamily().handleMouseMoved(p);
        if (!takeTaps().empty()) purrsAt = i;
    }
    EXPECT_EQ(purrsAt, 3);
}

TEST_F(Hover, TheTreeTakesAnOpenHandAndAResetGivesTheArrowBack) {
    w().touchFamily().catTreeHitMask = [] { return PlaygroundTreeHitMask{1, 1, {1}}; };
    const Rect tree = w().catTreeRect();
    w().touchFamily().handleMouseMoved({tree.midX(), tree.maxY() - 5});
    EXPECT_EQ(w().touchFamily().hoveredCursor, PlaygroundHoverCursor::openHand);
    w().touchFamily().resetHoverDetectors();
    EXPECT_EQ(w().touchFamily().hoveredCursor, PlaygroundHoverCursor::arrow);
    // A tree drag under way: nothing is hovered and the hand is closed.
    w().propsFamily().setFurnitureDragStart(0.5);
    w().touchFamily().handleMouseMoved({tree.midX(), tree.maxY() - 5});
    EXPECT_EQ(w().touchFamily().hoveredCursor, PlaygroundHoverCursor::closedHand);
}

TEST_F(Hover, WhileThePetIsAwayTheTopOfTheTreeOpensTheCard) {
    w().touchFamily().catTreeHitMask = [] { return PlaygroundTreeHitMask{1, 1, {1}}; };
    presence.setLocation(MacPetLocation::iphone);
    const Rect tree = w().catTreeRect();
    w().touchFamily().handleMouseMoved({tree.midX(), tree.minY() + 0.2 * tree.height()});
    EXPECT_EQ(w().touchFamily().hoveredCursor, PlaygroundHoverCursor::pointingHand);
    w().touchFamily().handleMouseMoved({tree.midX(), tree.minY() + 0.5 * tree.height()});
    EXPECT_EQ(w().touchFamily().hoveredCursor, PlaygroundHoverCursor::openHand);
}

}  // namespace
}  // namespace nappaw::test
