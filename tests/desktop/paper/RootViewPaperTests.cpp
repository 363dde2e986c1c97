// The paper layer, the paw prints, the props, the menus and the presses inside the real root
// view over a headless world, rendered offscreen and clicked with synthetic mouse events.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "desktop/shell/PlaygroundWorldShellBridge.hpp"
#include "desktop/view/PlaygroundPointerGestures.hpp"
#include "support/rootview/RootViewFixture.hpp"
#include "platform/fake/FakePointerState.hpp"
#include "platform/fake/FakeTrackpadHaptics.hpp"
#include "desktop/paper/RecordingNeighbours.hpp"
#include "world/MacHapticPlayer.hpp"
#include "world/touch/Touch.hpp"
#include "world/PlaygroundAwaySummary.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/commands/Commands.hpp"
#include "world/hit/HitTesting.hpp"
#include "world/hit/PaperRects.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

class RootPaperTest : public RootViewTest {
protected:
    // The view goes first: it was given pointers to neighbours and buttons, which belong to this
    // class and are destroyed before the base fixture's own members, the view among them.
    ~RootPaperTest() override {
        view.reset();
        if (world) world->attachHaptics(*silentPlayer);
    }

    // The fixture's view again, with the recording neighbours and the fake buttons.
    void buildPaper(QSize canvas = QSize(1200, 800)) {
        // build() is run for the world and services it sets up. The view it leaves is destroyed
        // before the new one is constructed; assigning straight over it would have two views alive
        // on one world for a moment.
        build(canvas);
        view.reset();
        view = std::make_unique<PlaygroundRootView>(PlaygroundRootViewServices{.world = world,
                                                                               .runLoop = loop,
                                                                               .skins = *skins,
                                                                               .params = params,
                                                                               .reduceMotion = reduceMotion,
                                                                               .silhouettes = silhouettes,
                                                                               .images = images,
                                                                               .notifications = &notifications,
                                                                               .neighbours = &neighbours,
                                                                               .pointer = &buttons});
        view->resize(canvas);
        view->show();
        // From here the world's haptic feedback goes through player into haptics, whose taps let a
        // test see that a click was acted on. The short advance then runs the work due on the loop
        // before the test begins.
        world->attachHaptics(player);
        loop.advance(0.1);
    }

    // Delivers the event synchronously, so its effects on the view can be checked on the next line
    // and the event may live on the stack. Following Qt's convention, button is the one that
    // changed and buttonsDown is the state after the change: a release therefore names the left
    // button but passes no buttons held, and a move does the reverse.
    void send(QEvent::Type type, Point at, Qt::MouseButton button, Qt::MouseButtons buttonsDown,
              Qt::KeyboardModifiers modifiers = {}) {
        const QPointF local(at.x, at.y);
        QMouseEvent event(type, local, view->mapToGlobal(local), button, buttonsDown, modifiers);
        QCoreApplication::sendEvent(view.get(), &event);
    }
    void press(Point at) { send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    void moveTo(Point at) { send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    void release(Point at) { send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
    // Both events share one point, so a click cannot count as a drag. The 0.05 s afterwards lets
    // the loop run what the click scheduled.
    void click(Point at) {
        press(at);
        release(at);
        loop.advance(0.05);
    }
    // Sends the press alone, since the menus are expected to open on the press without waiting for
    // a release.
    void rightClick(Point at) { send(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton); }

    // A point of the tree's drawn pixels, off the pet and clear of where its card hangs.
    Point onTree() const {
        // Scans the tree's rectangle row by row from the top in steps of 3, starting 4 points
        // inside, and returns the first point that passes all three tests. The view's hit test
        // rejects transparent pixels.
        const Rect tree = world->catTreeRect();
        // A negative inset grows the rectangle, here by 30 on each side. The margin keeps the
        // point usable after the card has opened, when a second click there must still reach the
        // tree and not the card.
        const Rect card = world->paperRectsFamily().hangTagRect().insetBy(-30, -30);
        for (double y = tree.minY() + 4; y < tree.maxY(); y += 3)
            for (double x = tree.minX() + 4; x < tree.maxX(); x += 3)
                if (view->hitTest({x, y}) && !world->hitTestingFamily().petHitRect().contains({x, y}) &&
                    !card.contains({x, y}))
                    return {x, y};
        // Records the failure and still returns a point, because the fatal ASSERT macros cannot be
        // used in a function that returns a value.
        ADD_FAILURE() << "no opaque point on the tree";
        return tree.center();
    }

    static QPointF centre(const Rect& r) { return {r.midX(), r.midY()}; }
    static bool isPaper(QColor c) { return near(c, QColor(244, 236, 223), 8); }
    static bool isCream(QColor c) { return near(c, QColor(255, 244, 224), 8); }

    // Separators become "|", so one comparison covers the entries, their order and their grouping.
    // With no menu open the result is empty.
    std::vector<std::string> menuTexts() const {
        std::vector<std::string> out;
        if (!view->openMenu()) return out;
        for (QAction* a : view->openMenu()->actions()) out.push_back(a->isSeparator() ? "|" : a->text().toStdString());
        return out;
    }
    // Needs an open menu, which callers assert first. It returns right after the trigger, so the
    // action list is not touched again once the entry has done its work.
    void choose(const char* text) {
        for (QAction* a : view->openMenu()->actions())
            if (a->text() == QString::fromUtf8(text)) {
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no menu entry " << text;
    }

    RecordingNeighbours neighbours;
    FakePointerState buttons;
    FakeTrackpadHaptics haptics{&loop};
    // Declared after haptics because members are initialised in declaration order and the player
    // is handed a reference to it.
    MacHapticPlayer player{loop, nullptr, reduceMotion, haptics};
    FakeTrackpadHaptics quiet;
    std::unique_ptr<MacHapticPlayer> silentPlayer = std::make_unique<MacHapticPlayer>(loop, nullptr, reduceMotion, quiet);
};

TEST_F(RootPaperTest, ASpeechLineShowsOnPaperAboveThePetAndTakesNoClicks) {
    buildPaper();
    // Forgets the painting done while building, so that the area checked below can only come from
    // the speech line.
    view->clearRepaintedArea();
    world->presenceFamily().showPetSpeech("摸到了。");
    const auto& paper = view->paperOverlay();
    ASSERT_EQ(paper.slip, PlaygroundPaperOverlay::Slip::speech);
    EXPECT_EQ(paper.slipView->text, "摸到了。");
    EXPECT_EQ(paper.slipView->speaker, "77");
    const Rect anchor = world->paperRectsFamily().tutorialSlipRect();
    EXPECT_NEAR(paper.slipFrame.center().x(), anchor.midX(), 0.5);
    EXPECT_NEAR(paper.slipFrame.center().y(), anchor.midY(), 0.5);
    // y grows downwards, so a bottom edge with a smaller y than the pet lies above it.
    EXPECT_LT(paper.slipFrame.bottom(), world->petPos().value().y);
    EXPECT_TRUE(view->repaintedArea().contains(paper.slipFrame.toAlignedRect()));
    // The sampled pixel is 6 points in from the left edge at mid height, where bare paper is
    // expected. The same spot is sampled again once the line has gone.
    const QImage image = render();
    EXPECT_TRUE(isPaper(image.pixelColor(static_cast<int>(paper.slipFrame.left() + 6),
                                         static_cast<int>(paper.slipFrame.center().y()))));
    // The rendered rectangle is reported for the tutorial alone; a speech line uses the same slip
    // but must leave it unset and offer no control under the pointer.
    EXPECT_EQ(world->tutorialFamily().tutorialSlipRenderedRect().value(), std::nullopt);
    EXPECT_EQ(paper.controlAt(paper.slipFrame.center()), PlaygroundPaperOverlay::Control::none);
    // Gone with the line: its area repainted.
    loop.advance(4.2);
    EXPECT_EQ(view->paperOverlay().slip, PlaygroundPaperOverlay::Slip::none);
    EXPECT_FALSE(isPaper(render().pixelColor(static_cast<int>(paper.slipFrame.left() + 6),
                                             static_cast<int>(paper.slipFrame.center().y()))));
}

TEST_F(RootPaperTest, TheTutorialSlipReportsWhereItIsAndItsCloseHidesIt) {
    buildPaper();
    world->tutorialFamily().showWandTutorial();
    const auto& paper = view->paperOverlay();
    ASSERT_EQ(paper.slip, PlaygroundPaperOverlay::Slip::tutorial);
    EXPECT_EQ(paper.slipView->text, "按住 Alt 动鼠标，陪我玩。");
    // A copy, so the reported rectangle and the close button are both worked out from the frame as
    // first drawn, whatever the overlay does later.
    const QRectF frame = paper.slipFrame;
    const auto reported = world->tutorialFamily().tutorialSlipRenderedRect().value();
    ASSERT_TRUE(reported);
    EXPECT_NEAR(reported->minX(), frame.left(), 1e-9);
    EXPECT_NEAR(reported->width(), frame.width(), 1e-9);
    // A speech line waits behind the tutorial.
    world->setSpokenLine(std::string("我也想说话。"));
    EXPECT_EQ(view->paperOverlay().slip, PlaygroundPaperOverlay::Slip::tutorial);
    // Taken back before the tutorial is closed. Left in place, the waiting line could move into
    // the freed slip, and the check for no slip at the end would fail.
    world->setSpokenLine(std::nullopt);
    // The hit rectangle is optional; the tutorial slip is a kind that has one, so it is
    // dereferenced directly.
    const QPointF close = paperSlipCloseHitRect(*paper.slipView, frame)->center();
    click({close.x(), close.y()});
    EXPECT_FALSE(world->tutorialFamily().isShowingWandTutorial().value());
    EXPECT_EQ(view->paperOverlay().slip, PlaygroundPaperOverlay::Slip::none);
    EXPECT_EQ(world->tutorialFamily().tutorialSlipRenderedRect().value(), std::nullopt);
}

TEST_F(RootPaperTest, AwayThePetLeavesANoteThatCallsItBack) {
    buildPaper();
    presence.setLocation(MacPetLocation::iphone);
    loop.advance(0.1);
    const auto& paper = view->paperOverlay();
    ASSERT_EQ(paper.slip, PlaygroundPaperOverlay::Slip::awayNote);
    ASSERT_TRUE(paper.note);
    EXPECT_EQ(paper.note->actionText, std::optional<std::string>("叫 ta 过来"));
    // The underline marks the action as clickable; it is off while the pet is already on its way.
    EXPECT_TRUE(paper.note->actionUnderlined);
    EXPECT_EQ(paper.note->text, world->paperRectsFamily().awaySummary().paperNoteText);
    EXPECT_NEAR(paper.noteFrame.center().x(), world->paperRectsFamily().awayNoteRect().midX(), 0.5);
    const auto reported = world->paperRectsFamily().awayNoteRenderedRect().value();
    ASSERT_TRUE(reported);
    EXPECT_NEAR(reported->midX(), paper.noteFrame.center().x(), 1e-9);
    EXPECT_TRUE(isPaper(render().pixelColor(static_cast<int>(paper.noteFrame.right() - 5),
                                            static_cast<int>(paper.noteFrame.center().y()))));
    // A click calls the pet over.
    const auto tapsBefore = haptics.taps.size();
    click({paper.noteFrame.center().x(), paper.noteFrame.center().y()});
    loop.advance(0.2);
    EXPECT_GT(haptics.taps.size(), tapsBefore);
    // No note while a line is said, nor while the card is open.
    world->presenceFamily().showPetSpeech("先叫我过来，再给我吃。");
    EXPECT_FALSE(view->paperOverlay().note);
    EXPECT_EQ(world->paperRectsFamily().awayNoteRenderedRect().value(), std::nullopt);
}

TEST_F(RootPaperTest, WhileThePetRunsBackTheNoteOnlySaysSo) {
    buildPaper();
    presence.setLocation(MacPetLocation::iphone);
    // Set before the loop advances, so the note is first read with the pet already on its way.
    world->setWaitingIncomingBeat(true);
    loop.advance(0.1);
    const auto& paper = view->paperOverlay();
    ASSERT_TRUE(paper.note);
    EXPECT_EQ(paper.note->actionText, std::optional<std::string>("正往这儿跑…"));
    EXPECT_FALSE(paper.note->actionUnderlined);
    EXPECT_FALSE(paper.note->hasTap);
    // The same click as on a note that can be pressed, yet no tap may be added: with hasTap false
    // the note is plain text.
    const auto tapsBefore = haptics.taps.size();
    click({paper.noteFrame.center().x(), paper.noteFrame.center().y()});
    loop.advance(0.2);
    EXPECT_EQ(haptics.taps.size(), tapsBefore);
}

TEST_F(RootPaperTest, ATapOnTheTreeOpensItsCardAndASecondClosesIt) {
    buildPaper();
    // Found once and used for both clicks. It lies clear of the card, so the second click lands on
    // the tree again and closes what the first one opened.
    const Point tree = onTree();
    click(tree);
    ASSERT_TRUE(world->isShowingTreeCard().value());
    const auto& paper = view->paperOverlay();
    ASSERT_TRUE(paper.card);
    EXPECT_EQ(paper.card->petName, "77");
    EXPECT_EQ(paper.card->furnitureTitle, "猫爬架");
    EXPECT_TRUE(paper.card->isPetOnTree);
    EXPECT_EQ(paper.card->petSpotLabel, "在顶盘");
    EXPECT_NEAR(paper.cardFrame.center().x(), world->paperRectsFamily().hangTagRect().midX(), 0.5);
    const auto reported = world->paperRectsFamily().treeCardRenderedRect().value();
    ASSERT_TRUE(reported);
    // The world is told the height actually drawn, so its own hit testing can match the card on
    // screen.
    EXPECT_NEAR(reported->height(), paper.cardFrame.height(), 1e-9);
    // Only the den row on a card whose pet sits on the tree.
    ASSERT_EQ(world->paperRectsFamily().treeCardControlRects().size(), 1u);
    EXPECT_TRUE(world->paperRectsFamily().treeCardControlRects().contains("swap"));
    EXPECT_TRUE(isCream(render().pixelColor(paper.cardFrame.topLeft().toPoint() + QPoint(30, 6))));
    click(tree);
    EXPECT_FALSE(world->isShowingTreeCard().value());
    EXPECT_FALSE(view->paperOverlay().card);
    // Closing must also withdraw the reported card and control rectangles; if they stayed, the
    // world would go on knowing a card that is no longer drawn.
    EXPECT_EQ(world->paperRectsFamily().treeCardRenderedRect().value(), std::nullopt);
    EXPECT_TRUE(world->paperRectsFamily().treeCardControlRects().empty());
}

TEST_F(RootPaperTest, TheCardsDenRowClosesItAndOpensTheDenAtToday) {
    buildPaper();
    world->commandsFamily().openTreeCard();
    loop.advance(0.05);
    // Copied out of the map, so the point remains usable while the click closes the card it came
    // from.
    const QRectF swap = view->paperOverlay().cardControlRects().at("swap");
    click({swap.center().x(), swap.center().y()});
    EXPECT_FALSE(world->isShowingTreeCard().value());
    // Comparing the whole list also shows that the den was asked for exactly once.
    EXPECT_EQ(neighbours.dens, (std::vector<MacDenCategory>{MacDenCategory::today}));
}

TEST_F(RootPaperTest, APetOffItsTreeIsSentBackByTheCardsMainButton) {
    buildPaper();
    // Puts the pet at rest on the floor before the card opens, so the card is made with the summon
    // button that a pet on its tree does not get.
    world->setActivity(K::groundPaused);
    world->setPetPos({300, world->floorY()});
    world->commandsFamily().openTreeCard();
    loop.advance(0.05);
    const auto controls = view->paperOverlay().cardControlRects();
    ASSERT_TRUE(controls.contains("summon"));
    EXPECT_EQ(view->paperOverlay().card->petSpotLabel, "在地上");
    const QPointF summon = controls.at("summon").center();
    // A press that leaves the button before its release does nothing.
    press({summon.x(), summon.y()});
    // The release is 200 points below the button's centre, outside the button. The card staying
    // open shows that press and release must both fall on the control.
    release({summon.x(), summon.y() + 200});
    EXPECT_TRUE(world->isShowingTreeCard().value());
    click({summon.x(), summon.y()});
    EXPECT_FALSE(world->isShowingTreeCard().value());
    EXPECT_EQ(world->activity().value().kind, K::returningToTree);
}

TEST_F(RootPaperTest, PawPrintsShowAtTheLandingAndGoWithTheirArea) {
    buildPaper();
    view->clearRepaintedArea();
    world->setShowPawLandingMarks(true);
    ASSERT_TRUE(view->pawMarks());
    const Point at = world->pawLandingPoint().value();
    // The bounds are rounded outwards to whole pixels. They may reach past the edge of the view,
    // where nothing is repainted, so the check is limited to the part inside it.
    const QRect area = view->pawMarks()->bounds(QPointF(at.x, at.y)).toAlignedRect();
    EXPECT_TRUE(view->repaintedArea().contains(area.intersected(view->rect())));
    world->setShowPawLandingMarks(false);
    EXPECT_FALSE(view->pawMarks());
}

TEST_F(RootPaperTest, ARightClickOnThePetOpensItsMenuAndHidingHidesIt) {
    buildPaper();
    const Point pet = world->petPos().value();
    // Makes sure the pet's position really counts as the pet; otherwise a missing menu could be
    // blamed on the click handling.
    ASSERT_TRUE(world->touchFamily().petHitTest(pet));
    rightClick(pet);
    ASSERT_NE(view->openMenu(), nullptr);
    EXPECT_EQ(menuTexts(),
              (std::vector<std::string>{"逗 ta 10 秒", "喂点零食", "一起拉伸", "|", "打扮和家具…", "|", "在桌面隐藏"}));
    choose("在桌面隐藏");
    EXPECT_TRUE(world->isPlaygroundHidden());
    loop.advance(0.05);
    const QImage image = render();
    // A result of -1 means no row of that column shows the cat, so it is gone from the picture and
    // not merely from the world's state.
    EXPECT_EQ(catTopRow(image, static_cast<int>(pet.x)), -1);
}

TEST_F(RootPaperTest, AControlClickOnThePetOpensTheMenuToo) {
    buildPaper();
    const Point pet = world->petPos().value();
    // A left press with Control held stands for a secondary click. No release follows, which makes
    // the check on the grab below meaningful: a grab would still be in force.
    send(QEvent::MouseButtonPress, pet, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    ASSERT_NE(view->openMenu(), nullptr);
    choose("逗 ta 10 秒");
    EXPECT_TRUE(world->commandsFamily().isManualWandActive());
    // The press was no grab of the pet.
    EXPECT_FALSE(world->isPetPointerDown());
    // Nothing near the corner has a menu, so the call reports false.
    EXPECT_FALSE(view->openContextMenu({5, 5}, QPoint(5, 5)));
}

TEST_F(RootPaperTest, TheShellHandsASecondaryClickToTheWorldOverTheDrawnPictures) {
    buildPaper();
    PlaygroundWorldShellBridge bridge(world);
    // On the tree the world takes it and opens the card; on the pet it lets it through to the
    // pet's menu and closes the card.
    EXPECT_TRUE(bridge.isInteractiveHit(onTree()));
    EXPECT_TRUE(world->isShowingTreeCard().value());
    // Gives the view time to lay the card out; its frame is read on the next line.
    loop.advance(0.05);
    const QPointF card = view->paperOverlay().cardFrame.center();
    EXPECT_TRUE(bridge.hangTagHitTest({card.x(), card.y()}));
    EXPECT_TRUE(bridge.isInteractiveHit({card.x(), card.y()}));
    EXPECT_FALSE(bridge.isInteractiveHit(world->petPos().value()));
    EXPECT_FALSE(world->isShowingTreeCard().value());
}

// ---- props ----

QImage matPicture() {
    // An opaque green oval: its corners are transparent.
    QImage image(100, 40, QImage::Format_ARGB32);
    // A QImage created from a size and format starts with undefined pixels, so it must be cleared
    // before painting or the corners could hold anything.
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Without an outline the oval is green right up to its edge.
    p.setPen(Qt::NoPen);
    p.setBrush(kCutoutGreen);
    p.drawEllipse(QRect(0, 0, 100, 40));
    return image;
}

class RootPropTest : public RootPaperTest {
protected:
    // The picture and the placement are in place before the view is built, so its first set of
    // rows already has the mat. Later changes to the neighbours need refreshProps.
    void SetUp() override {
        art.add("MacPropTestMat", matPicture());
        // The 100 by 40 picture is shown at 200 by 80, twice its size. The view point (300, 740)
        // is thus picture point (50, 20), the oval's centre, while (203, 703) is (1.5, 1.5), out
        // in the transparent corner.
        neighbours.placements = {MacPropPlacement{.id = "mat2", .assetName = "MacPropTestMat",
                                                  .rect = Rect{200, 700, 200, 80}, .isMat = true}};
        buildPaper();
    }
};

TEST_F(RootPropTest, APlacedPropIsDrawnAndTakesClicksOnlyOnItsPixels) {
    ASSERT_EQ(view->propRows().size(), 1u);
    const QImage image = render();
    EXPECT_TRUE(near(image.pixelColor(300, 740), kCutoutGreen, 10));
    EXPECT_TRUE(view->hitTest({300, 740}));
    // The transparent corner lets the click through.
    EXPECT_FALSE(view->hitTest({203, 703}));
    const auto rects = view->interactiveRects();
    // The interactive rectangle is the prop's whole frame, transparent corners included; the finer
    // decision per pixel is left to hitTest.
    EXPECT_NE(std::find(rects.begin(), rects.end(), Rect(200, 700, 200, 80)), rects.end());
}

TEST_F(RootPropTest, ARockingPropTurnsAboutItsPivotAndRestsUnderReduceMotion) {
    OccupiedPropWiggleTransform rocking = OccupiedPropWiggleTransform::identity;  // pivot at the bottom centre
    rocking.tiltDegrees = 10;
    neighbours.wiggles["mat2"] = rocking;
    // The row keeps the wiggle it was last given, so a change in the neighbours shows up only
    // after a refresh.
    view->refreshProps();
    EXPECT_NEAR(view->propRows()[0].tiltRadians(), 0.17453292519943295, 1e-12);
    // A 200 by 80 box turned by 10 degrees is about 200·sin 10° + 80·cos 10° ≈ 113.5 high, so
    // bounds that ignored the tilt would stay at 80 and fail.
    EXPECT_GT(view->propRows()[0].bounds().height(), 80);
    reduceMotion.set(true);
    view->refreshProps();
    // The neighbours still supply the 10 degree tilt; the view itself replaces it with the resting
    // pose.
    EXPECT_EQ(view->propRows()[0].wiggle, OccupiedPropWiggleTransform::identity);
}

TEST_F(RootPropTest, OnlyADragOfFourPointsMovesAProp) {
    press({300, 740});
    // Three points fall short of the threshold, so neither a change nor an end is reported. The
    // second gesture moves exactly four, which already counts.
    moveTo({303, 740});
    release({303, 740});
    EXPECT_TRUE(neighbours.propDrags.empty());
    EXPECT_TRUE(neighbours.propDragEnds.empty());
    EXPECT_FALSE(view->gestures().didDragProp());
    press({300, 740});
    moveTo({304, 740});
    EXPECT_TRUE(view->gestures().didDragProp());
    moveTo({320, 735});
    release({320, 735});
    ASSERT_EQ(neighbours.propDrags.size(), 2u);
    // Translations are measured from the press, not from the previous move: (320, 735) less (300,
    // 740) gives (20, -5), where a step from (304, 740) would have been (16, -5).
    EXPECT_EQ(neighbours.propDrags.back().second, (Size{20, -5}));
    EXPECT_EQ(neighbours.propDragEnds, (std::vector<bool>{true}));
}

TEST_F(RootPropTest, ARightClickOnAPropOffersItsTwoEntries) {
    rightClick({300, 740});
    ASSERT_NE(view->openMenu(), nullptr);
    EXPECT_EQ(menuTexts(), (std::vector<std::string>{"换一个款式…", "收起来"}));
    choose("收起来");
    // Equipping no item is how a prop is put away.
    EXPECT_EQ(neighbours.equipped, (std::vector<std::optional<std::string>>{std::nullopt}));
}

TEST_F(RootPropTest, HidingThePlaygroundEndsAPropDrag) {
    press({300, 740});
    // Ten points is past the threshold, so a drag is running. No release is sent, which leaves
    // hiding as the one thing that can end it.
    moveTo({310, 740});
    ASSERT_TRUE(view->gestures().didDragProp());
    world->setManuallyHidden(true);
    EXPECT_FALSE(view->gestures().didDragProp());
}

}  // namespace
}  // namespace nappaw::test
