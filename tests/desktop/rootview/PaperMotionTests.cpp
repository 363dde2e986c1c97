// The paper layer's movements inside the real root view, in virtual time: the away note's
// lift springs, a sleepy line eases in and out and sinks as it fades, pressed buttons squish
// and spring back; each shown at its start, its middle and its end, and the layer's tick runs
// only while something moves.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

#include "paper/view/MacSquishPress.hpp"
#include "desktop/rootview/PaperRootFixture.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/commands/Commands.hpp"
#include "world/hit/PaperRects.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw::test {
namespace {

using Control = PlaygroundPaperOverlay::Control;

class PaperMotionTest : public PaperRootTest {
protected:
    const PlaygroundPaperOverlay& paper() const { return view->paperOverlay(); }
    double squishOf(Control c) const {
        const auto found = paper().squish.find(c);
        return found == paper().squish.end() ? 0 : found->second;
    }
    // A sleepy line as the world shows one: drowsy and clear first, then faded in.
    void showSleepyLine() {
        world->setSpokenLineIsSleepy(true);
        world->setSpokenLineOpacity(0);
        world->setSpokenLine(std::string("困了，我眯一会儿。"));
    }
    static QColor at(const QImage& image, QPointF p) {
        return image.pixelColor(static_cast<int>(p.x()), static_cast<int>(p.y()));
    }
    static int distance(QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) +
               std::abs(a.alpha() - b.alpha());
    }
    static bool isPaper(QColor c) { return c.alpha() > 200 && near(c, QColor(244, 236, 223), 12); }
};

TEST_F(PaperMotionTest, TheAwayNoteLiftSpringsUnderThePointerAndBack) {
    buildPaper();
    presence.setLocation(MacPetLocation::iphone);
    loop.advance(0.1);
    ASSERT_TRUE(paper().note);
    EXPECT_FALSE(view->isPaperTicking());
    const QRectF frame = paper().noteFrame;
    world->setHoveringAwayNote(true);
    // Start: still flat, ticking.
    EXPECT_DOUBLE_EQ(paper().note->liftProgress(), 0);
    EXPECT_TRUE(view->isPaperTicking());
    // Middle: part way up, its far corner on the way down as it tilts.
    loop.advance(0.05);
    const double middle = paper().note->liftProgress();
    EXPECT_GT(middle, 0.1);
    EXPECT_LT(middle, 0.9);
    const QPointF farCorner = paper().note->liftTransform(frame).map(frame.topRight());
    // End: fully lifted (raised 2 pt at its corner, tilted 1.7 degrees), and the tick stops.
    loop.advance(1.0);
    EXPECT_DOUBLE_EQ(paper().note->liftProgress(), 1);
    EXPECT_FALSE(view->isPaperTicking());
    const QTransform lifted = paper().note->liftTransform(frame);
    EXPECT_NEAR(lifted.map(frame.topLeft()).y(), frame.top() - 2, 1e-9);
    EXPECT_NEAR(lifted.map(frame.topRight()).y(),
                frame.top() - 2 + frame.width() * std::sin(1.7 * M_PI / 180), 1e-6);
    EXPECT_GT(farCorner.y(), frame.top() - 2);
    EXPECT_LT(farCorner.y(), lifted.map(frame.topRight()).y());
    // Drawn lifted: the paper at the far top corner now starts lower.
    const QImage image = render();
    const int x = static_cast<int>(frame.right() - 8);
    int top = -1;
    for (int y = static_cast<int>(frame.top()) - 10; y < frame.bottom() && top < 0; ++y)
        if (isPaper(image.pixelColor(x, y))) top = y;
    // And back down when the pointer leaves.
    world->setHoveringAwayNote(false);
    loop.advance(0.05);
    EXPECT_GT(paper().note->liftProgress(), 0.1);
    EXPECT_LT(paper().note->liftProgress(), 0.9);
    loop.advance(1.0);
    EXPECT_DOUBLE_EQ(paper().note->liftProgress(), 0);
    EXPECT_FALSE(view->isPaperTicking());
    const QImage flat = render();
    int flatTop = -1;
    for (int y = static_cast<int>(frame.top()) - 10; y < frame.bottom() && flatTop < 0; ++y)
        if (isPaper(flat.pixelColor(x, y))) flatTop = y;
    ASSERT_GE(top, 0);
    ASSERT_GE(flatTop, 0);
    EXPECT_GE(top - flatTop, 1);
}

TEST_F(PaperMotionTest, WithReduceMotionTheNoteNeitherLiftsNorTicks) {
    buildPaper();
    reduceMotion.set(true);
    presence.setLocation(MacPetLocation::iphone);
    loop.advance(0.1);
    world->setHoveringAwayNote(true);
    EXPECT_DOUBLE_EQ(paper().note->liftProgress(), 0);
    EXPECT_FALSE(view->isPaperTicking());
}

TEST_F(PaperMotionTest, ASleepyLineEasesInSinkingLessAsItShowsAndEasesOut) {
    buildPaper();
    const QImage before = render();
    showSleepyLine();
    ASSERT_EQ(paper().slip, PlaygroundPaperOverlay::Slip::speech);
    const Rect anchor = world->paperRectsFamily().tutorialSlipRect();
    // Start: clear, 4 pt below its place.
    EXPECT_DOUBLE_EQ(paper().slipOpacity, 0);
    EXPECT_NEAR(paper().slipFrame.center().y(), anchor.midY() + 4, 1e-6);
    world->setSpokenLineOpacity(1);
    EXPECT_TRUE(view->isPaperTicking());
    // Middle: eased (slow at first), half way at half its 0.48 s, half sunk.
    loop.advance(0.1);
    EXPECT_GT(paper().slipOpacity, 0.05);
    EXPECT_LT(paper().slipOpacity, 0.3);
    loop.advance(0.14);
    EXPECT_NEAR(paper().slipOpacity, 0.5, 0.06);
    EXPECT_NEAR(paper().slipFrame.center().y(), anchor.midY() + 4 * (1 - paper().slipOpacity), 1e-6);
    // Drawn half way between nothing and paper (a point of its padding, where it stands at the end).
    const QPointF inside(paper().slipFrame.left() + 8, anchor.midY());
    const QColor half = at(render(), inside);
    // End: opaque at its place, and the tick stops.
    loop.advance(0.3);
    EXPECT_DOUBLE_EQ(paper().slipOpacity, 1);
    EXPECT_NEAR(paper().slipFrame.center().y(), anchor.midY(), 1e-6);
    EXPECT_FALSE(view->isPaperTicking());
    const QColor full = at(render(), inside);
    EXPECT_TRUE(isPaper(full));
    EXPECT_GT(distance(half, full), 60);
    EXPECT_GT(distance(half, at(before, inside)), 60);
    // Fading out the same way.
    world->setSpokenLineOpacity(0);
    loop.advance(0.24);
    EXPECT_NEAR(paper().slipOpacity, 0.5, 0.06);
    loop.advance(0.3);
    EXPECT_DOUBLE_EQ(paper().slipOpacity, 0);
    EXPECT_FALSE(view->isPaperTicking());
}

TEST_F(PaperMotionTest, APlainLineAndReduceMotionShowTheOpacityAtOnce) {
    buildPaper();
    reduceMotion.set(true);
    showSleepyLine();
    world->setSpokenLineOpacity(1);
    EXPECT_DOUBLE_EQ(paper().slipOpacity, 1);
    world->setSpokenLineOpacity(0.25);
    // Faded but not sunk: Reduce Motion keeps it at its place.
    EXPECT_DOUBLE_EQ(paper().slipOpacity, 0.25);
    EXPECT_NEAR(paper().slipFrame.center().y(), world->paperRectsFamily().tutorialSlipRect().midY(), 1e-6);
    EXPECT_FALSE(view->isPaperTicking());
    reduceMotion.set(false);
    world->presenceFamily().showPetSpeech("醒了。");
    EXPECT_DOUBLE_EQ(paper().slipOpacity, 1);
    EXPECT_FALSE(view->isPaperTicking());
}

TEST_F(PaperMotionTest, APressedCardButtonSquishesWhileHeldAndSpringsBack) {
    buildPaper();
    openCardWithPetOnFloor();
    const QRectF summon = paper().cardControlRects().at("summon");
    // Just outside the capsule's end, half way up: card cream at rest, the button's walnut
    // when it is pressed wide.
    const QPoint beside(static_cast<int>(std::floor(summon.left())) - 2, static_cast<int>(summon.center().y()));
    const QColor walnut(110, 79, 56);
    EXPECT_FALSE(near(render().pixelColor(beside), walnut, 30));
    press(summon.center());
    EXPECT_TRUE(view->isPaperTicking());
    EXPECT_DOUBLE_EQ(squishOf(Control::cardSummon), 0);
    loop.advance(0.05);
    const double middle = squishOf(Control::cardSummon);
    EXPECT_GT(middle, 0.1);
    EXPECT_LT(middle, 0.9);
    loop.advance(1.0);
    EXPECT_DOUBLE_EQ(squishOf(Control::cardSummon), 1);
    EXPECT_FALSE(view->isPaperTicking());
    EXPECT_TRUE(near(render().pixelColor(beside), walnut, 30));
    // Its label scaled 1.06 wide and 0.9 high about its bottom centre.
    const QTransform t = MacSquishPress::transform(summon, 1);
    EXPECT_NEAR(t.map(QPointF(summon.center().x(), summon.bottom())).y(), summon.bottom(), 1e-9);
    EXPECT_NEAR(t.mapRect(summon).width(), summon.width() * 1.06, 1e-9);
    EXPECT_NEAR(t.mapRect(summon).height(), summon.height() * 0.9, 1e-9);
    // Off the button while held: it springs back; back on: squished again.
    moveTo(summon.center() + QPointF(0, 300));
    loop.advance(1.0);
    EXPECT_DOUBLE_EQ(squishOf(Control::cardSummon), 0);
    moveTo(summon.center());
    loop.advance(1.0);
    EXPECT_DOUBLE_EQ(squishOf(Control::cardSummon), 1);
    // Released: the action runs (the card closes, its button with it) and nothing ticks.
    release(summon.center());
    EXPECT_FALSE(world->isShowingTreeCard().value());
    loop.advance(0.05);
    EXPECT_TRUE(paper().squish.empty());
    EXPECT_FALSE(view->isPaperTicking());
}

struct SquishCase {
    const char* name;
    Control control;
};

class PaperSquishTable : public PaperMotionTest, public ::testing::WithParamInterface<SquishCase> {};

TEST_P(PaperSquishTable, ThePressedButtonSquishesAndSpringsBackUnlessReduceMotion) {
    buildPaper();
    const Control control = GetParam().control;
    QPointF at;
    switch (control) {
        case Control::cardSwap:
            world->commandsFamily().openTreeCard();
            loop.advance(0.05);
            at = paper().cardControlRects().at("swap").center();
            break;
        case Control::tutorialDismiss:
            world->tutorialFamily().showWandTutorial();
            at = paperSlipCloseHitRect(*paper().slipView, paper().slipFrame)->center();
            break;
        case Control::awayNote:
            presence.setLocation(MacPetLocation::iphone);
            loop.advance(0.1);
            at = paper().noteFrame.center();
            break;
        default: FAIL();
    }
    ASSERT_EQ(paper().controlAt(at), control);
    press(at);
    loop.advance(0.05);
    EXPECT_GT(squishOf(control), 0.1);
    loop.advance(1.0);
    EXPECT_DOUBLE_EQ(squishOf(control), 1);
    // Pointer off before the release: no action, and it springs back to rest.
    moveTo(at + QPointF(0, 400));
    release(at + QPointF(0, 400));
    loop.advance(0.05);
    EXPECT_GT(squishOf(control), 0);
    loop.advance(1.0);
    EXPECT_DOUBLE_EQ(squishOf(control), 0);
    EXPECT_FALSE(view->isPaperTicking());
    // With Reduce Motion a press shows no squish and starts no tick.
    reduceMotion.set(true);
    press(at);
    EXPECT_DOUBLE_EQ(squishOf(control), 0);
    EXPECT_FALSE(view->isPaperTicking());
    moveTo(at + QPointF(0, 400));
    release(at + QPointF(0, 400));
}

INSTANTIATE_TEST_SUITE_P(Buttons, PaperSquishTable,
                         ::testing::Values(SquishCase{"cardSwap", Control::cardSwap},
                                           SquishCase{"tutorialDismiss", Control::tutorialDismiss},
                                           SquishCase{"awayNote", Control::awayNote}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaperMotionTest, AnInertNoteShowsNoPress) {
    buildPaper();
    presence.setLocation(MacPetLocation::iphone);
    world->setWaitingIncomingBeat(true);
    loop.advance(0.1);
    ASSERT_TRUE(paper().note);
    press(paper().noteFrame.center());
    loop.advance(0.1);
    EXPECT_DOUBLE_EQ(squishOf(Control::awayNote), 0);
    EXPECT_FALSE(view->isPaperTicking());
    release(paper().noteFrame.center());
}

TEST_F(PaperMotionTest, ARestingCatWithItsCardOpenWakesNothingForThePaper) {
    buildPaper();
    world->commandsFamily().openTreeCard();
    loop.advance(0.05);
    ASSERT_TRUE(paper().card);
    EXPECT_FALSE(view->isPaperTicking());
    const PlaygroundPaperOverlay shown = paper();
    loop.advance(3.0);
    EXPECT_FALSE(view->isPaperTicking());
    EXPECT_TRUE(paper() == shown);
    // A hover change of the card is no movement: shown at once, nothing ticks.
    world->setHoveredTreeCardControlID(std::string("swap"));
    EXPECT_EQ(paper().card->hoveredControlID, std::optional<std::string>("swap"));
    EXPECT_FALSE(view->isPaperTicking());
}

}  // namespace
}  // namespace nappaw::test
