// The popover drawn offscreen: section order and sizes, tile colours, a card with the other
// tiles as pills, the peek-in, blink and drink flash in virtual time, reduce motion, and the
// controls found by their accessible names.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>

#include "FakeTrayPopoverActions.hpp"
#include "base/Defaults.hpp"
#include "menubar/popover/TrayFishTip.hpp"
#include "menubar/view/MacTrayPopoverView.hpp"
#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw {
namespace {

// Widgets need a QApplication. As a global environment it is set up before the first test and torn
// down after the last, so it outlives the fixtures' views.
class TrayViewQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Static because QApplication keeps references to argc and argv, which must stay valid as
        // long as the application lives.
        static int argc = 1;
        static char name[] = "traypopover_view_tests";
        static char* argv[] = {name, nullptr};
        // An application that already exists is used and not owned, so TearDown leaves it alone.
        if (QApplication::instance() == nullptr) app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};
// The variable exists so that registration runs during static initialization, before the tests
// start. Googletest takes ownership of the environment, so it must not be deleted here.
const auto* const kTrayViewQtEnvironment = ::testing::AddGlobalTestEnvironment(new TrayViewQtEnvironment);

// Pixels are compared for exact equality, so the points probed below must lie on flat colour, away
// from smoothed edges and text.
QColor rgbOf(TrayColor c) {
    const TrayRgb rgb = trayRgb(c);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// The fakes are declared before the popover that is built on them, so they are still there when it
// is destroyed. Time moves only when a test advances the loop.
struct ViewFixture : ::testing::Test {
    ManualRunLoop loop;
    FakeTrayPopoverActions actions;
    FakeReduceMotionSetting reduce;
    MemoryDefaults standard;
    std::unique_ptr<MacTrayPopover> popover;
    std::unique_ptr<MacTrayPopoverView> view;

    void SetUp() override {
        // A dismissal is recorded in the same list as the actions. Tests that compare the whole
        // list therefore also prove that the popover was not dismissed.
        popover = std::make_unique<MacTrayPopover>(
            MacTrayPopoverServices{loop, actions, reduce, standard, [] { return std::string("builtin.77art"); },
                                   std::string("zh_CN")},
            nullptr, [this] { actions.calls.push_back("dismiss"); });
        TrayPopoverSnapshot s;
        s.petName = "咪咪";
        s.todayTally.waterML = 500;
        // 10 minutes is well under the threshold of 45, which keeps the third tile on standing and
        // amber. Past the threshold it would be lavender.
        s.sedentaryMinutes = 10;
        s.sedentaryThresholdMinutes = 45;
        s.nextReminderText = "35 分钟后";
        popover->setSnapshot(s);
        view = std::make_unique<MacTrayPopoverView>(*popover, nullptr);
    }
    void TearDown() override {
        // The view was built on the popover, so it goes first.
        view.reset();
        popover.reset();
    }
    // Paints the widget at the moment of the call, so a picture shows the state at the loop's
    // current time. Take a new one after advancing.
    QImage shot() const { return view->grab().toImage(); }
    // Rounds layout coordinates to whole pixels and uses them directly, which holds at a device
    // pixel ratio of 1.
    static QColor at(const QImage& image, QPointF p) { return image.pixelColor(p.toPoint()); }
    // Runs what is already due without advancing the clock, so animations are still at their start
    // when this returns.
    void open() {
        view->show();
        loop.runPending();
    }
    // A point on the pet's body once it is up. With the peek at (16, 16) and 296 by 132 in size,
    // right is 312 and bottom 148, which gives (252, 131). Before the pet rises the peek's own
    // shade is there.
    QPointF petBody() const {
        const QRectF peek = view->currentLayout().peek;
        return {peek.right() - 56 - 4, peek.bottom() - 17};
    }
    // The lower rim of an eye, at (242, 81) for the same peek: cream while the eye is open, ink
    // when it is closed. The 14 is the raised pet's offset from trayPetPose.
    QPointF petEyeLowerEdge() const {
        const QRectF peek = view->currentLayout().peek;
        return {peek.right() - 56 - 4 - 10, peek.bottom() + 14 - 82 + 1};
    }
};

TEST_F(ViewFixture, SectionsStackInOrderAtTheirSizes) {
    open();
    const auto layout = view->currentLayout();
    // 296 for the sections plus a margin of 16 on either side.
    EXPECT_EQ(view->width(), 328);
    EXPECT_EQ(layout.peek, QRectF(16, 16, 296, 132));
    std::vector<TraySection> order;
    double lastBottom = 0;
    for (const auto& [section, frame] : layout.sections) {
        order.push_back(section);
        // Sections are at least 14 apart. The tiny allowance absorbs rounding in the summed
        // floating-point positions.
        EXPECT_GE(frame.top(), lastBottom + 14 - 1e-9);
        EXPECT_EQ(frame.width(), 296);
        lastBottom = frame.bottom();
    }
    EXPECT_EQ(order, popover->sections());
    // Widget heights are whole pixels. Rounding up keeps the full 16 pixels below the last
    // section.
    EXPECT_EQ(view->height(), static_cast<int>(std::ceil(lastBottom + 16)));
    // The paper fills the panel.
    const QImage image = shot();
    EXPECT_EQ(at(image, {2, 2}), rgbOf(TrayColor::cream));
    EXPECT_EQ(at(image, {325, double(view->height() - 3)}), rgbOf(TrayColor::cream));
}

TEST_F(ViewFixture, ThePaperPictureIsStretchedOverThePeek) {
    // A large picture in four colours, one per quarter: each quarter lands on its quarter of
    // the peek, whatever size the view keeps the picture at.
    QImage paper(1024, 1024, QImage::Format_ARGB32);
    const QColor quarters[2][2] = {{QColor(200, 40, 40), QColor(40, 160, 60)},
                                   {QColor(40, 60, 200), QColor(220, 200, 40)}};
    // Dividing by 512 gives 0 or 1, so the pixel at (600, 100) takes quarters[0][1], the upper
    // right colour.
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x) paper.setPixelColor(x, y, quarters[y / 512][x / 512]);
    view->setPaperBackground(paper);
    open();
    const QImage image = shot();
    const QRectF peek = view->currentLayout().peek;
    // The peek's middle is at (164, 82), and the three points probed lie clearly inside their
    // quarters. The lower right one, where the pet comes up, is not probed.
    EXPECT_EQ(at(image, {peek.left() + 6, peek.top() + 40}), quarters[0][0]);
    EXPECT_EQ(at(image, {peek.right() - 20, peek.top() + 6}), quarters[0][1]);
    EXPECT_EQ(at(image, {peek.left() + 6, peek.bottom() - 30}), quarters[1][0]);
    // Without a picture the peek keeps its plain shade.
    view->setPaperBackground(QImage());
    EXPECT_EQ(at(shot(), {peek.left() + 6, peek.top() + 40}), rgbOf(TrayColor::paperShade));
}

TEST_F(ViewFixture, TilesShowTheirColours) {
    open();
    // Lets the opening animations finish, so the tiles rest at their frames.
    loop.advance(2);
    const QImage image = shot();
    const auto layout = view->currentLayout();
    const TrayColor expected[] = {TrayColor::pink, TrayColor::skyBlue, TrayColor::amber};
    for (std::size_t i = 0; i < 3; ++i) {
        const QRectF r = layout.tileFrames[i];
        // Just inside the right edge and above the rounded corner, clear of the tile's texts.
        EXPECT_EQ(at(image, {r.right() - 6, r.bottom() - 20}), rgbOf(expected[i])) << i;
        // Outside the rounded corner: the cream paper.
        EXPECT_EQ(at(image, {r.left() + 1, r.top() + 1}), rgbOf(TrayColor::cream)) << i;
    }
}

TEST_F(ViewFixture, AnOpenCardShowsTheOtherTilesAsPills) {
    open();
    popover->toggleTile(TrayTile::water);
    loop.advance(2);
    const auto layout = view->currentLayout();
    const QImage image = shot();
    // The frames keep their indices when a tile opens: 1 is still water, now the size of a card,
    // and 0 and 2 are the pills.
    const QRectF stretchPill = layout.tileFrames[0];
    const QRectF card = layout.tileFrames[1];
    const QRectF standPill = layout.tileFrames[2];
    EXPECT_EQ(stretchPill.height(), 32);
    EXPECT_LT(stretchPill.left(), standPill.left());
    EXPECT_EQ(stretchPill.top(), standPill.top());
    EXPECT_GT(card.top(), stretchPill.bottom());
    EXPECT_EQ(card.width(), 296);
    EXPECT_EQ(at(image, {stretchPill.center().x(), stretchPill.top() + 3}), rgbOf(TrayColor::pink));
    EXPECT_EQ(at(image, {standPill.center().x(), standPill.top() + 3}), rgbOf(TrayColor::amber));
    EXPECT_EQ(at(image, {card.left() + 5, card.bottom() - 30}), rgbOf(TrayColor::skyBlue));
    // The open card is no button; the pills, the collapse link and the den link are.
    EXPECT_NE(view->buttonNamed(QStringLiteral("拉伸")), nullptr);
    EXPECT_EQ(view->buttonNamed(QStringLiteral("喝水")), nullptr);
    EXPECT_NE(view->buttonNamed(QStringLiteral("收起")), nullptr);
    EXPECT_NE(view->buttonNamed(QStringLiteral("打开桌面小窝 ›")), nullptr);
    // The same name without its arrow finds nothing, so names are matched whole and not by their
    // beginning.
    EXPECT_EQ(view->buttonNamed(QStringLiteral("打开桌面小窝")), nullptr);
    // Midway through the morph the card's colour is between the tile's and the card's frames.
    popover->collapseOpenTile();
    // Asks for the morph 0.08 s ahead without moving the loop, and must find it strictly between
    // its two ends.
    const double mid = popover->tileMorphAt(loop.uptimeSeconds() + 0.08).progress;
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 1);
}

TEST_F(ViewFixture, PeekInBlinkAndDrinkFlashInVirtualTime) {
    open();
    EXPECT_EQ(at(shot(), petBody()), rgbOf(TrayColor::paperShade));  // below the paper
    loop.advance(1);  // popped up; the blink is under way at 0.415 s
    EXPECT_EQ(at(shot(), petBody()), rgbOf(TrayColor::ink));
    EXPECT_EQ(at(shot(), petEyeLowerEdge()), rgbOf(TrayColor::cream));  // eyes open after the blink
    // Started by hand, so the closed moment falls at a known time and not at that of the blink
    // after opening.
    popover->startBlink();
    loop.advance(0.1);  // closed
    EXPECT_EQ(at(shot(), petEyeLowerEdge()), rgbOf(TrayColor::ink));
    // Lets the blink end before the drink button is tried.
    loop.advance(1);

    auto* drink = view->buttonNamed(QStringLiteral("喝了 250 ml"));
    ASSERT_NE(drink, nullptr);
    drink->click();
    // The quick button logs plain water with the default amount.
    EXPECT_EQ(actions.calls.front(), "drinkLogged water default");
    const QRectF water = view->currentLayout().tileFrames[1];
    // Green without any time passing: the flash starts with the click itself. 0.7 s later it must
    // be over.
    EXPECT_EQ(at(shot(), {water.right() - 6, water.bottom() - 20}), rgbOf(TrayColor::green));
    loop.advance(0.7);
    EXPECT_EQ(at(shot(), {water.right() - 6, water.bottom() - 20}), rgbOf(TrayColor::skyBlue));
}

TEST_F(ViewFixture, APressedTileSquashesAndSpringsBack) {
    open();
    loop.advance(2);
    const QRectF water = view->currentLayout().tileFrames[1];
    // 3 pixels below the tile's top edge: covered at rest, but bare paper as soon as the tile
    // shrinks towards its bottom.
    const QPointF nearTop(water.center().x(), water.top() + 3);
    EXPECT_EQ(at(shot(), nearTop), rgbOf(TrayColor::skyBlue));
    auto* tile = view->buttonNamed(QStringLiteral("喝水"));
    ASSERT_NE(tile, nullptr);
    const QPointF inside(tile->width() / 2.0, tile->height() / 2.0);
    // A press without a release, since click() would do both at once and never leave the tile held
    // down.
    QMouseEvent press(QEvent::MouseButtonPress, inside, tile->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(tile, &press);
    loop.advance(0.5);
    EXPECT_EQ(at(shot(), nearTop), rgbOf(TrayColor::cream));  // squashed about its bottom
    // Dragged off the tile and released: no click, the tile springs back.
    const QPointF outside(-50, -50);
    // While dragging, no button changes state but the left one is still held, hence NoButton
    // followed by LeftButton. The release below has them the other way round.
    QMouseEvent move(QEvent::MouseMove, outside, tile->mapToGlobal(outside), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(tile, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, outside, tile->mapToGlobal(outside), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tile, &release);
    loop.advance(2);
    // A click would have opened the water card, so no open tile proves that none was sent.
    EXPECT_FALSE(popover->expandedTile());
    EXPECT_EQ(at(shot(), nearTop), rgbOf(TrayColor::skyBlue));
}

TEST_F(ViewFixture, ReduceMotionShowsThePetAtOnce) {
    // Set before opening, so the pet's first appearance already follows it. No time is advanced,
    // and yet the body is there, where the animated case still shows paper shade.
    reduce.set(true);
    open();
    EXPECT_EQ(at(shot(), petBody()), rgbOf(TrayColor::ink));
}

TEST_F(ViewFixture, HidingThePopoverResetsIt) {
    open();
    loop.advance(1);
    popover->toggleTile(TrayTile::stand);
    view->hide();
    // Gives anything queued by hiding a chance to run. No time passes, so the reset must not wait
    // for an animation.
    loop.runPending();
    EXPECT_FALSE(popover->expandedTile());
    EXPECT_FALSE(popover->peekedIn());
}

TEST_F(ViewFixture, PauseButtonPausesAndBecomesResume) {
    open();
    auto* pause = view->buttonNamed(QStringLiteral("暂停 1 小时"));
    ASSERT_NE(pause, nullptr);
    pause->click();
    // Exactly one entry: pausing neither dismisses the popover nor triggers another action.
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"pauseHour"}));
    // The click only reports the action. The button's name follows the snapshot, so the test
    // supplies the paused one itself.
    auto s = popover->snapshot();
    s.isReminderPaused = true;
    popover->setSnapshot(s);
    EXPECT_NE(view->buttonNamed(QStringLiteral("恢复提醒")), nullptr);
    EXPECT_EQ(view->buttonNamed(QStringLiteral("暂停 1 小时")), nullptr);
}

TEST_F(ViewFixture, UpdateStripTakesItsPlaceAndColour) {
    TrayUpdateState update;
    update.phase = TrayUpdateState::Phase::available;
    update.latestVersion = "2.0";
    update.hasUpdateBadge = true;
    popover->setUpdate(update);
    open();
    const auto layout = view->currentLayout();
    // A null frame stands for no strip, and comparing positions with it would mean nothing.
    ASSERT_FALSE(layout.strip.isNull());
    EXPECT_GT(layout.strip.top(), layout.quickGrid.bottom());
    EXPECT_LT(layout.strip.bottom(), layout.denButton.top());
    EXPECT_EQ(at(shot(), {layout.strip.left() + 4, layout.strip.bottom() - 16}), rgbOf(TrayColor::amber));
    auto* download = view->buttonNamed(QStringLiteral("下载更新"));
    ASSERT_NE(download, nullptr);
    download->click();
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"updatePrimary"}));
}

// --- the fish pill's tip ---

void pointerEnters(QWidget* widget) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(widget, &enter);
}

void pointerLeaves(QWidget* widget) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

TEST_F(ViewFixture, RestingOnTheFishPillOpensTheCardUnderIt) {
    open();
    // The name is the pill's current text, so it has to be looked up with what the popover shows
    // now.
    QAbstractButton* pill = view->buttonNamed(QString::fromStdString(popover->fishPillText()));
    ASSERT_NE(pill, nullptr) << "the pill is a control named by its text";
    const auto layout = view->currentLayout();
    const QPointF quick = layout.quickGrid.topLeft() + QPointF(20, 19);
    const QColor quickBefore = at(shot(), quick);
    // Makes sure the point lies on a quick action and not on the paper between them, or the later
    // comparison could prove little.
    ASSERT_NE(quickBefore, rgbOf(TrayColor::cream));
    pointerEnters(pill);
    loop.advance(0.1);
    EXPECT_EQ(view->fishTipCard(), nullptr) << "not while the pointer passes over";
    // 0.15 s of rest in all, so the card opens somewhere between 0.1 and 0.15 s.
    loop.advance(0.05);
    QWidget* card = view->fishTipCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->width(), 292);
    // For a QRect, bottom() is the last row inside it, so the card may start right at the pill's
    // lower edge but no higher.
    EXPECT_GE(card->y(), pill->geometry().bottom());
    EXPECT_LE(card->geometry().bottom(), view->height());
    EXPECT_EQ(card->accessibleName(), QStringLiteral("怎么攒小鱼干"));
    EXPECT_NE(at(shot(), quick), quickBefore) << "the card lies over the quick actions";
    // Over to the card and away from it.
    pointerLeaves(pill);
    // Shorter than the delay before closing, which leaves time to cross over. Entering the card
    // then keeps it open for as long as the pointer stays.
    loop.advance(0.1);
    pointerEnters(card);
    loop.advance(1);
    EXPECT_NE(view->fishTipCard(), nullptr);
    pointerLeaves(card);
    // After the pointer leaves the card, it must be gone within 0.19 s, and the quick action shows
    // again.
    loop.advance(0.19);
    EXPECT_EQ(view->fishTipCard(), nullptr);
    EXPECT_EQ(at(shot(), quick), quickBefore);
}

TEST_F(ViewFixture, ClickingTheFishPillTogglesTheCardAndATileClosesIt) {
    open();
    QAbstractButton* pill = view->buttonNamed(QString::fromStdString(popover->fishPillText()));
    ASSERT_NE(pill, nullptr);
    // A click opens the card at once, without the resting time.
    pill->click();
    EXPECT_NE(view->fishTipCard(), nullptr);
    pill->click();
    EXPECT_EQ(view->fishTipCard(), nullptr);
    // Opened once more, so that the tile has a card to close.
    pill->click();
    popover->toggleTile(TrayTile::water);
    EXPECT_EQ(view->fishTipCard(), nullptr);
    // The tip's own state must be closed too, and not just its widget removed, or the card could
    // come back with the tile shut again.
    EXPECT_FALSE(view->fishTip().shown().value());
    popover->toggleTile(TrayTile::water);
    loop.advance(2);
    EXPECT_EQ(view->fishTipCard(), nullptr) << "closed, not hidden for a while";
}

// ViewFixture is already a test class, so the parameter comes in through the interface. TEST_P
// needs both.
class FishPillGrowth : public ViewFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(FishPillGrowth, TheHoveredPillGrowsUnlessMotionIsReduced) {
    const bool reduceMotion = GetParam();
    reduce.set(reduceMotion);
    open();
    // Waits out the opening animations, so that a difference between the pictures can come only
    // from hovering.
    loop.advance(2);
    QAbstractButton* pill = view->buttonNamed(QString::fromStdString(popover->fishPillText()));
    ASSERT_NE(pill, nullptr);
    // Widened to whole pixels, so that no partly covered edge of the row is cut off.
    const QRect row = view->currentLayout().statusLine.toAlignedRect();
    const QImage before = shot().copy(row);
    pointerEnters(pill);
    // Long enough for the tip card to open as well. With reduced motion the row must still match,
    // so the card may not reach into it.
    loop.advance(1);
    const QImage hovered = shot().copy(row);
    // Checks both directions: with reduced motion the pictures must be identical, without it they
    // must differ.
    EXPECT_EQ(hovered == before, reduceMotion);
    pointerLeaves(pill);
    loop.advance(2);
    // Back to the same pixels, so the growth leaves nothing behind.
    EXPECT_EQ(shot().copy(row), before);
}

INSTANTIATE_TEST_SUITE_P(ReduceMotion, FishPillGrowth, ::testing::Bool());

}  // namespace
}  // namespace nappaw
