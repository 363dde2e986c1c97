// The fish views offscreen: the glyph's outline and its see-through eye, the pill's sizes,
// hover growth and tip, the how-to-earn card's rows, and the profile page's arrangement,
// states, redeem feedback and plain-text names.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <memory>
#include <set>

#include "base/Text.hpp"
#include "fish/view/FishGlyph.hpp"
#include "fish/view/FishHowToEarnCard.hpp"
#include "fish/view/FishPriceView.hpp"
#include "fish/view/MacFishProfileView.hpp"
#include "fish/view/FishProfileDoubles.hpp"
#include "paper/view/MacHeroNumber.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "support/QtWidgetTesting.hpp"

namespace nappaw::test {
namespace {

// The event goes straight to the widget and is handled before this returns, so hover tests need
// neither a real pointer nor a shown widget.
void enter(QWidget& widget) {
    const QPointF at(2, 2);
    QEnterEvent event(at, widget.mapToGlobal(at), widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &event);
}

// A leave carries no position, so a plain QEvent of that type is enough.
void leave(QWidget& widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

// MARK: glyph

TEST(FishGlyphView, OutlinePassesThroughItsGridPoints) {
    // At 20 × 14 one grid unit is one path unit, so the expected points below are written directly
    // in grid coordinates.
    const QPainterPath path = fishGlyphShape(QRectF(0, 0, 20, 14));
    // With odd-even filling, a figure inside another is a hole whichever way round it is drawn.
    // The eye depends on this rule.
    EXPECT_EQ(path.fillRule(), Qt::OddEvenFill);
    std::vector<QPointF> corners;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        // QPainterPath stores a curve as one curve-to element followed by two data elements, so
        // control points and curve ends are left out here and corners holds move-to and line-to
        // points alone.
        if (e.isMoveTo() || e.isLineTo()) corners.emplace_back(e.x, e.y);
    }
    for (const QPointF expected : {QPointF(19, 7), QPointF(1.4, 2.2), QPointF(3.1, 7), QPointF(1.4, 11.8),
                                   QPointF(6.5, 8.8)}) {
        // Grid points are scaled in floating point, so they are matched within a tiny distance and
        // not for equality.
        EXPECT_TRUE(std::ranges::any_of(corners, [&](QPointF p) { return (p - expected).manhattanLength() < 1e-9; }))
            << expected.x() << "," << expected.y();
    }
    // The back's curve ends where the tail starts.
    bool backEnds = false;
    // The end of a curve is a data element, not a line-to, so it would be absent from corners.
    // This loop therefore looks at all elements of the path.
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        if (std::abs(e.x - 6.5) < 1e-9 && std::abs(e.y - 5.2) < 1e-9) backEnds = true;
    }
    EXPECT_TRUE(backEnds);
    // The eye is the second figure: its own subpath, 2.1 × 2.1 units from (13.75, 5.15).
    const QList<QPolygonF> figures = path.toSubpathPolygons();
    // An assertion and not an expectation, because the next line indexes the second figure.
    ASSERT_EQ(figures.size(), 2);
    const QRectF eye = figures[1].boundingRect();
    // A centre of 14.8 less a radius of 1.05 gives 13.75; vertically, 6.2 less 1.05 gives 5.15.
    EXPECT_NEAR(eye.x(), 13.75, 1e-6);
    EXPECT_NEAR(eye.y(), 5.15, 1e-6);
    EXPECT_NEAR(eye.width(), 2.1, 1e-6);
    EXPECT_NEAR(eye.height(), 2.1, 1e-6);

    // Doubling the width alone shows that the axes scale separately. The eye's x goes from 13.75
    // to 27.5 and its width from 2.1 to 4.2, while its height stays 2.1. The path starts at the
    // nose, so its first x goes from 19 to 38.
    const QRectF wideEye = fishGlyphShape(QRectF(0, 0, 40, 14)).toSubpathPolygons()[1].boundingRect();
    EXPECT_NEAR(wideEye.x(), 27.5, 1e-6);
    EXPECT_NEAR(wideEye.width(), 4.2, 1e-6);
    EXPECT_NEAR(wideEye.height(), 2.1, 1e-6);
    EXPECT_NEAR(fishGlyphShape(QRectF(0, 0, 40, 14)).elementAt(0).x, 38, 1e-9);
}

TEST(FishGlyphView, TheEyeIsAHoleThroughWhichTheBackgroundShows) {
    QImage image(200, 140, QImage::Format_ARGB32);
    image.fill(Qt::red);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter p(&image);
        FishGlyph{200, 140, QColor(28, 23, 20)}.paint(p, QRectF(0, 0, 200, 140));
    }
    // Eye centre (14.8, 6.2) on the 20 × 14 grid, ten times larger here.
    EXPECT_EQ(image.pixelColor(148, 62), QColor(Qt::red));
    // The body just behind the eye is ink.
    EXPECT_EQ(image.pixelColor(110, 70), QColor(28, 23, 20));
    // Outside the fish (above the back near the nose) stays red.
    EXPECT_EQ(image.pixelColor(190, 10), QColor(Qt::red));
}

// MARK: pill

struct PillRig {
    ManualRunLoop loop;
    FakeReduceMotionSetting reduceMotion;
    // Holds pointers to the two fakes above, so they are declared first, and a copied rig would
    // still point at the original's. Each test makes its rig before its pills, so that the pills
    // are destroyed first.
    PaperEnvironment environment{&loop, &reduceMotion, nullptr, nullptr};
};

TEST(FishPriceViewTest, SizesSetTheGlyphAndTheTextFont) {
    PillRig rig;
    struct Case {
        FishPrice::Size size;
        QSizeF glyph;
        double textPx;
    };
    for (const Case& c : {Case{FishPrice::Size::compact, {12, 8.5}, paperTextPixelSize(PaperTextStyle::caption2)},
                          Case{FishPrice::Size::regular, {14, 10}, paperTextPixelSize(PaperTextStyle::footnote)},
                          Case{FishPrice::Size::prominent, {16, 11.5}, paperTextPixelSize(PaperTextStyle::subheadline)}}) {
        FishPrice value;
        value.amount = 12;
        value.size = c.size;
        FishPriceView pill(value, rig.environment);
        // The pill is never shown and no layout sizes it, so the test gives it its preferred size
        // before reading any geometry.
        pill.resize(pill.sizeHint());
        EXPECT_EQ(pill.glyphRect().size(), c.glyph);
        EXPECT_DOUBLE_EQ(pill.textFont().pixelSize(), c.textPx);
        EXPECT_TRUE(pill.textFont().bold());
        EXPECT_EQ(pill.shownTexts(), QStringList{"12"});
        EXPECT_EQ(pill.accessibleName(), "12 颗小鱼干");
        const auto m = FishPriceMetrics::of(c.size);
        // The taller of glyph and text decides the height, with the padding counted above and
        // below. Reading the font's real height keeps the check valid whichever font the machine
        // supplies.
        EXPECT_NEAR(pill.capsuleRect().height(),
                    std::max(c.glyph.height(), QFontMetricsF(pill.textFont()).height()) + 2 * m.verticalPadding, 1e-6);
    }
}

TEST(FishPriceViewTest, EmptyPartsLeaveNoGapAndTheBadgeFollowsTheSuffix) {
    PillRig rig;
    FishPrice bare;
    bare.amount = 5;
    // Same amount as the bare pill, but with the optional parts set to empty strings instead of
    // left unset. Equal size hints then prove that an empty part adds neither width nor spacing.
    FishPrice empties = bare;
    empties.prefix = "";
    empties.suffix = "";
    empties.trailingBadge = "";
    FishPriceView a(bare, rig.environment);
    FishPriceView b(empties, rig.environment);
    EXPECT_EQ(a.sizeHint(), b.sizeHint());
    FishPrice full = bare;
    full.prefix = "现有";
    full.suffix = "起";
    full.trailingBadge = "x2";
    FishPriceView c(full, rig.environment);
    EXPECT_EQ(c.shownTexts(), (QStringList{"现有", "5", "起", "x2"}));
    // The spoken name keeps the suffix but leaves out the prefix and the badge, although all of
    // them are drawn.
    EXPECT_EQ(c.accessibleName(), "5 颗小鱼干 起");
}

TEST(FishPriceViewTest, OnlyAButtonGrowsOnHoverAndNotUnderReduceMotion) {
    struct Case {
        bool interactive;
        bool reduce;
        bool hoverTip;
        double scale;
    };
    // Growth needs three things together: an interactive pill, motion allowed and the hover tip
    // enabled. The first case has them all; each of the others drops one and must stay at 1.0.
    for (const Case& c : {Case{true, false, true, kFishPriceHoverScale}, Case{false, false, true, 1.0},
                          Case{true, true, true, 1.0}, Case{true, false, false, 1.0}}) {
        PillRig rig;
        rig.reduceMotion.set(c.reduce);
        FishPrice value;
        value.amount = 12;
        value.interactiveTip = c.interactive;
        value.hoverTipEnabled = c.hoverTip;
        FishPriceView pill(value, rig.environment);
        pill.resize(pill.sizeHint());
        enter(pill);
        // Time moves only when the test advances the loop, so a small step catches the spring
        // under way and the longer one below lets it settle.
        rig.loop.advance(0.05);
        if (c.scale > 1) {
            EXPECT_GT(pill.hoverScale(), 1.0) << "springs towards the growth";
        }
        rig.loop.advance(2);
        EXPECT_NEAR(pill.hoverScale(), c.scale, 1e-3);
        // The tip opens by hover whatever the motion setting.
        EXPECT_EQ(pill.tip().showTip().value(), c.hoverTip);
        // Leaving undoes both effects of the hover: the scale returns to 1.0 and a tip that hover
        // opened closes again.
        leave(pill);
        rig.loop.advance(2);
        EXPECT_NEAR(pill.hoverScale(), 1.0, 1e-3);
        EXPECT_FALSE(pill.tip().showTip().value());
    }
}

TEST(FishPriceViewTest, PressSquashesOntoTheBaselineUnlessMotionIsReduced) {
    for (const bool reduce : {false, true}) {
        PillRig rig;
        rig.reduceMotion.set(reduce);
        FishPrice value;
        value.amount = 12;
        // An action that does nothing is enough to make the pill respond to a press; the
        // interactive tip is left unset here.
        value.onTap = [] {};
        FishPriceView pill(value, rig.environment);
        pill.resize(pill.sizeHint());
        const QPointF at(pill.width() / 2.0, pill.height() / 2.0);
        // The first button argument is the one that changed and the second is the set still held.
        // The press therefore passes left twice, and the release below passes left and then none.
        QMouseEvent press(QEvent::MouseButtonPress, at, pill.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&pill, &press);
        // No release has been sent yet, so the squash must hold at its full depth however long the
        // loop runs.
        rig.loop.advance(2);
        EXPECT_NEAR(pill.pressedScaleX(), reduce ? 1.0 : kFishPricePressedScaleX, 1e-3);
        EXPECT_NEAR(pill.pressedScaleY(), reduce ? 1.0 : kFishPricePressedScaleY, 1e-3);
        QMouseEvent release(QEvent::MouseButtonRelease, at, pill.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&pill, &release);
        rig.loop.advance(2);
        EXPECT_NEAR(pill.pressedScaleY(), 1.0, 1e-3);
    }
}

TEST(FishPriceViewTest, TapRunsTheActionThenTogglesTheTipAndThePlainPillIgnoresClicks) {
    PillRig rig;
    int taps = 0;
    FishPrice value;
    value.amount = 3;
    value.interactiveTip = true;
    // With hover turned off, any change in the tip below can come from the clicks alone.
    value.hoverTipEnabled = false;
    value.onTap = [&] { ++taps; };
    FishPriceView pill(value, rig.environment);
    pill.resize(pill.sizeHint());
    clickMiddle(pill);
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(pill.tip().showTip().value());
    ASSERT_NE(pill.tipWindow(), nullptr);
    EXPECT_EQ(pill.tipWindow()->card().device(), FishFactDevice::mac);
    // The second click closes the tip, and the pill then reports no tip window at all, so callers
    // must ask for the window again after each opening.
    clickMiddle(pill);
    EXPECT_FALSE(pill.tip().showTip().value());
    EXPECT_EQ(pill.tipWindow(), nullptr);
    // Closed by the window system (Escape, a click elsewhere): the tip is shut.
    clickMiddle(pill);
    ASSERT_NE(pill.tipWindow(), nullptr);
    // Hiding the window from outside takes the place of the system closing it. The pill has to
    // notice, or showTip would stay true and the next click would close a tip that is already
    // gone.
    pill.tipWindow()->hide();
    EXPECT_FALSE(pill.tip().showTip().value());
    EXPECT_EQ(pill.tipWindow(), nullptr);
    QApplication::processEvents();

    FishPrice plain;
    plain.amount = 3;
    // With neither an action nor an interactive tip, a click has nothing to do and must not open
    // the tip.
    FishPriceView still(plain, rig.environment);
    still.resize(still.sizeHint());
    clickMiddle(still);
    EXPECT_FALSE(still.tip().showTip().value());
}

TEST(FishPriceViewTest, TheTipHangsBelowThePillOnAnArrowAtItsBottomEdge) {
    PillRig rig;
    FishPrice value;
    value.amount = 3;
    value.interactiveTip = true;
    FishPriceView pill(value, rig.environment);
    pill.resize(pill.sizeHint());
    // Away from the origin, local and global coordinates differ, so a tip placed in the wrong ones
    // would miss the point checked below.
    pill.move(300, 200);
    pill.show();
    clickMiddle(pill);
    FishPriceTipWindow* tip = pill.tipWindow();
    ASSERT_NE(tip, nullptr);
    // The arrow's point touches the middle of the pill's bottom edge; the card hangs below it.
    const QPointF point = tip->arrowPoint();
    // The arrow's point is converted from the tip window's coordinates and the edge from the
    // pill's, so the two meet in screen coordinates.
    EXPECT_EQ(tip->mapToGlobal(point.toPoint()), pill.mapToGlobal(QPoint(pill.width() / 2, pill.height())));
    const QRect card = tip->card().geometry();
    EXPECT_GE(card.top(), point.y() + FishPriceTipWindow::kArrowHeightPt - 1);
    QImage image(tip->size(), QImage::Format_ARGB32_Premultiplied);
    // Starting from full transparency lets the alpha values below tell what the tip painted from
    // what it left alone.
    image.fill(Qt::transparent);
    tip->render(&image);
    // Drawn in the card's paper just above the card, and nothing beside it.
    const int y = static_cast<int>(card.top() - FishPriceTipWindow::kArrowHeightPt / 3);
    EXPECT_GT(image.pixelColor(static_cast<int>(point.x()), y).alpha(), 200);
    EXPECT_EQ(image.pixelColor(static_cast<int>(point.x()) + 20, y).alpha(), 0);
    EXPECT_EQ(image.pixelColor(static_cast<int>(point.x()) - 6, 0).alpha(), 0);  // a point, not a bar
}

TEST(FishPriceViewTest, ACustomTextShrinksToEightyFivePercentToFitButANumberDoesNot) {
    PillRig rig;
    FishPrice custom;
    custom.amount = 40;
    custom.customText = "还差 12 颗才够";
    FishPriceView pill(custom, rig.environment);
    const QSize natural = pill.sizeHint();
    pill.resize(natural);
    EXPECT_EQ(pill.numberTextScale(), 1.0);
    // Offered a little less, the custom text shrinks to fit, never below 85 %.
    EXPECT_LT(pill.minimumSizeHint().width(), natural.width());
    // Maximum makes the size hint an upper limit: a layout may squeeze the pill down to its
    // minimum hint but does not stretch it.
    EXPECT_EQ(pill.sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    // Six points short is within what shrinking can absorb, so the scale must land strictly
    // between 0.85 and 1.
    pill.resize(natural.width() - 6, natural.height());
    EXPECT_LT(pill.numberTextScale(), 1.0);
    EXPECT_GT(pill.numberTextScale(), 0.85);
    EXPECT_LE(pill.capsuleRect().width(), pill.width() + 1e-6);
    pill.resize(pill.minimumSizeHint());
    EXPECT_NEAR(pill.numberTextScale(), 0.85, 0.02);  // the hint is rounded up to whole points
    EXPECT_LE(pill.capsuleRect().width(), pill.width() + 1e-6);
    pill.resize(pill.minimumSizeHint().width() - 10, natural.height());
    EXPECT_NEAR(pill.numberTextScale(), 0.85, 1e-6);  // then it is cut, not shrunk further
    // Cutting affects the drawing only; the reported text stays whole.
    EXPECT_EQ(pill.shownTexts(), QStringList{"还差 12 颗才够"});

    FishPrice number;
    number.amount = 40;
    FishPriceView plain(number, rig.environment);
    // Equal hints tell a layout that a plain number has no width to give. Even when forced
    // narrower, as below, it keeps its full scale.
    EXPECT_EQ(plain.minimumSizeHint(), plain.sizeHint());
    plain.resize(plain.sizeHint().width() - 6, plain.sizeHint().height());
    EXPECT_EQ(plain.numberTextScale(), 1.0);
}

// MARK: how-to-earn card

TEST(FishHowToEarnCardTest, RowsPerDeviceInAFixedWidth) {
    struct Case {
        FishFactDevice device;
        int rows;
        QString firstTitle;
    };
    for (const Case& c : {Case{FishFactDevice::mac, 3, "久坐后起来走走"}, Case{FishFactDevice::windows, 1, "久坐后起来走走"},
                          Case{FishFactDevice::watch, 2, "每小时起身站立"}, Case{FishFactDevice::iphone, 4, "每小时起身站立"}}) {
        FishHowToEarnCard card(c.device);
        EXPECT_EQ(static_cast<int>(card.rows().size()), c.rows);
        EXPECT_EQ(card.width(), 292);
        EXPECT_TRUE(card.lines().value(1).startsWith(c.firstTitle));
        EXPECT_EQ(card.lines().first(), "怎么攒小鱼干");
        // Rows come after the title, then the rule, then the footer, all inside the card.
        EXPECT_LT(card.titleRect().bottom(), card.rowRect(0).top());
        EXPECT_LT(card.rowRect(c.rows - 1).bottom(), card.ruleRect().top());
        EXPECT_LT(card.ruleRect().bottom(), card.footerRect().top());
        EXPECT_LE(card.footerRect().bottom(), card.height());
    }
    FishHowToEarnCard iphone(FishFactDevice::iphone);
    // One title line followed by four rows puts the last iPhone row at index 4.
    EXPECT_EQ(iphone.lines().value(4), "好友串门碰鼻子 +1 · 每天 1 次");
}

TEST(FishHowToEarnCardTest, ALongFooterWrapsInsideTheCard) {
    FishHowToEarnCard shortCard(FishFactDevice::mac);
    // Measured before the replacement catalogue goes in, as the one-line height to compare with.
    const double oneLine = shortCard.footerRect().height();
    // Just the footer gets a long translation, matched by how its source text begins; other texts
    // get an empty answer.
    installLocalizationCatalog([](std::string_view text, std::string_view) -> std::string {
        if (text.starts_with("每天最多 %lld 颗")) {
            return "At most %lld fish a day. Welcome gifts, weekly paw prints and festival events give more too, "
                   "so keep an eye on the shelves.";
        }
        return {};
    });
    FishHowToEarnCard card(FishFactDevice::mac);
    // The card was built while the long footer was installed. Clearing the catalogue before the
    // checks keeps the translation from reaching later tests, even if a check fails.
    installLocalizationCatalog({});
    EXPECT_EQ(card.width(), 292);
    // Two lines are clearly taller than 1.4 times one line, and the margin leaves room for
    // differences in line spacing.
    EXPECT_GT(card.footerRect().height(), oneLine * 1.4);
    EXPECT_LE(card.footerRect().right(), 292 - FishHowToEarnCard::kPaddingPt + 1e-6);
    EXPECT_LE(card.footerRect().bottom(), card.height());
}

TEST(FishHowToEarnCardTest, DrawsDarkInkOnPaperCreamWhateverTheScheme) {
    FishHowToEarnCard card(FishFactDevice::mac);
    QPalette dark;
    // A black window with white text imitates a dark scheme, which the card must ignore.
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    card.setPalette(dark);
    QImage image(card.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    card.render(&image);
    // Sampled near the bottom edge and midway across, away from text and corners, where only the
    // card's paper shows.
    EXPECT_EQ(image.pixelColor(card.width() / 2, card.height() - 4), QColor(255, 244, 224));
}

// MARK: profile page

struct PageRig {
    // The page keeps using these fakes after it is built, and its callbacks capture the rig
    // itself. The rig must therefore outlive its pages and stay where it is.
    ManualRunLoop loop;
    FakeReduceMotionSetting reduceMotion;
    FakeProfileSource fish;
    Effects effects;
    int closes = 0;
    int backs = 0;

    PaperEnvironment environment() { return PaperEnvironment{&loop, &reduceMotion, nullptr, nullptr}; }

    std::unique_ptr<MacFishProfileView> page(const std::string& itemID) {
        MacFishProfileServices services{.fish = fish, .operations = effects.operations(), .skins = nullptr, .notifications = nullptr, .picture = {}};
        auto view = std::make_unique<MacFishProfileView>(
            itemID, [this] { ++backs; }, [this] { ++closes; }, std::move(services),
            PaperEnvironment{&loop, &reduceMotion, nullptr, nullptr});
        return view;
    }
};

// Showing the page and running the pending events makes the layout real before geometry is read.
// It may be called again on the same page to try another width.
void layOut(QWidget& page, int width) {
    page.resize(width, 900);
    page.show();
    QApplication::processEvents();
}

// A child's own geometry is relative to its direct parent. Mapping to the page lets widgets with
// different parents be compared.
QRect inPage(QWidget& page, QWidget& child) { return QRect(child.mapTo(&page, QPoint(0, 0)), child.size()); }

TEST(MacFishProfileViewTest, StageAboveBelowSixHundredSixtyAndBesideFromIt) {
    PageRig rig;
    auto page = rig.page("furn.mac.tree3");
    layOut(*page, 659);
    EXPECT_FALSE(page->isWide());
    QRect stage = inPage(*page, page->stage());
    QRect info = inPage(*page, page->infoColumn());
    EXPECT_EQ(stage.height(), 250);
    EXPECT_LE(stage.bottom(), info.top());
    // Opening the page settles once. The same count after the later calls to layOut shows that
    // resizing does not settle again.
    EXPECT_EQ(rig.fish.settles, 1);

    layOut(*page, 660);
    EXPECT_TRUE(page->isWide());
    // Read again because the wide arrangement moves both widgets.
    stage = inPage(*page, page->stage());
    info = inPage(*page, page->infoColumn());
    EXPECT_EQ(stage.height(), 390);
    // 270.6 is 0.41 of 660. The same share of 1000 would be 410, but the width checked there is
    // 350, so the stage stops growing before that.
    EXPECT_NEAR(stage.width(), 270.6, 1);
    EXPECT_LE(stage.right(), info.left());
    EXPECT_EQ(stage.top(), info.top());

    layOut(*page, 1000);
    EXPECT_EQ(page->stage().width(), 350);
    EXPECT_EQ(rig.fish.settles, 1);
}

TEST(MacFishProfileViewTest, ACatalogNameIsShownLiterally) {
    PageRig rig;
    // The name looks like markup on purpose. A QLabel left on its automatic format would treat it
    // as rich text and swallow the brackets.
    rig.fish.setItem({"furn.mac.box", "furniture", 30, true, "mac", "<b>x</b>"});
    rig.fish.owned.insert("furn.mac.box");
    auto page = rig.page("furn.mac.box");
    layOut(*page, 800);
    EXPECT_EQ(page->nameLabel().text(), "<b>x</b>");
    EXPECT_EQ(page->nameLabel().textFormat(), Qt::PlainText);

    rig.fish.setItem({"char.zodu", "character", 300, true, "all", "<b>x</b>"});
    auto companion = rig.page("char.zodu");
    layOut(*companion, 800);
    rig.fish.balance = 400;
    // The balance changes after the page is built, so it has to be announced before the page can
    // offer the button.
    rig.fish.announce();
    ASSERT_NE(companion->redeemButton(), nullptr);
    companion->redeemButton()->click();
    rig.fish.answer(FishSpendOutcome::succeeded({}));
    EXPECT_EQ(companion->feedbackLabel().text(), "换好了，<b>x</b> 已经永久归你了。");
    EXPECT_EQ(companion->feedbackLabel().textFormat(), Qt::PlainText);
    // Sweeps every label on the page, so one added later without the plain-text format fails here
    // too.
    for (QLabel* label : companion->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST(MacFishProfileViewTest, RedeemFeedbackPerOutcome) {
    struct Case {
        FishSpendOutcome outcome;
        QString feedback;
    };
    const std::vector<Case> cases = {
        {FishSpendOutcome::priceChanged(80), "价格刚更新为 80 颗，再点一次确认。"},
        {FishSpendOutcome::insufficient(), "小鱼干还不够，再攒一点吧。"},
        {FishSpendOutcome::offline(), "连上网再换。"},
        {FishSpendOutcome::succeeded({}), "换好了，现在就能摆在桌面上。"},
    };
    for (const auto& c : cases) {
        PageRig rig;
        // The balance equals the price exactly, which must already be enough for the button to
        // appear.
        rig.fish.balance = 60;
        rig.fish.setItem({"furn.mac.tree3", "furniture", 60, true, "mac", std::nullopt});
        auto page = rig.page("furn.mac.tree3");
        layOut(*page, 800);
        EXPECT_FALSE(page->feedbackLabel().isVisible());
        ASSERT_NE(page->redeemButton(), nullptr);
        EXPECT_EQ(page->redeemButton()->title(), "用 60 颗小鱼干换");
        page->redeemButton()->click();
        // The button is asked for again after each change and not kept, since the page may replace
        // it when its state changes.
        ASSERT_NE(page->redeemButton(), nullptr);
        EXPECT_EQ(page->redeemButton()->title(), "正在兑换");
        // While the spend is unanswered the button is disabled, so a second click cannot start
        // another one.
        EXPECT_FALSE(page->redeemButton()->isEnabled());
        rig.fish.answer(c.outcome);
        QApplication::processEvents();
        EXPECT_TRUE(page->feedbackLabel().isVisible());
        EXPECT_EQ(page->feedbackLabel().text(), c.feedback);
    }
}

// A press and its release as the window system gives them: to the page's window, which
// finds the widget under the pointer and keeps the release for the widget that took the press.
void pressInWindow(QWidget& page, QPoint at, QEvent::Type type) {
    // A widget has a window handle only once its native window exists, so the page must have been
    // through layOut first. The point is in page coordinates, which match the window's because the
    // page is top-level.
    QWindow* window = page.windowHandle();
    ASSERT_NE(window, nullptr);
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, QPointF(at), QPointF(at), QPointF(window->mapToGlobal(at)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

TEST(MacFishProfileViewTest, AClickOnRedeemCountsWhenTheWalletChangesBetweenPressAndRelease) {
    // The page settles with the server as it opens; its answer (here: offline) may come while
    // the button is held down.
    PageRig rig;
    rig.fish.balance = 60;
    rig.fish.setItem({"furn.mac.tree3", "furniture", 60, true, "mac", std::nullopt});
    auto page = rig.page("furn.mac.tree3");
    layOut(*page, 800);
    ASSERT_NE(page->redeemButton(), nullptr);
    // Worked out once, before the press, so that the release lands on the same spot even if the
    // page changes in between.
    const QPoint at = page->redeemButton()->mapTo(page.get(), page->redeemButton()->rect().center());

    pressInWindow(*page, at, QEvent::MouseButtonPress);
    // Announced with the button held down. Replacing the button at this moment would take away the
    // widget that is waiting for the release, and the click with it.
    rig.fish.offline = true;
    rig.fish.announce();
    QApplication::processEvents();
    pressInWindow(*page, at, QEvent::MouseButtonRelease);
    QApplication::processEvents();

    // Exactly one spend: the click is neither lost nor sent twice.
    ASSERT_EQ(rig.fish.spends.size(), 1u) << "the click was lost";
    rig.fish.answer(FishSpendOutcome::offline());
    QApplication::processEvents();
    EXPECT_EQ(page->feedbackLabel().text(), "连上网再换。");
    // Once let go, the page shows what changed meanwhile.
    EXPECT_TRUE(page->sectionTexts().contains("连上网再换")) << page->sectionTexts().join(" | ").toStdString();
}

TEST(MacFishProfileViewTest, PriceBlockShowsBalanceAgainstPriceAndTheFestivalSection) {
    PageRig rig;
    rig.fish.balance = 30;
    rig.fish.setItem({"furn.mac.tree3", "furniture", 60, true, "mac", std::nullopt});
    FishEventProgress event;
    event.id = "event.xmas2026";
    event.kind = "festival";
    event.rewardItem = "furn.mac.tree3";
    // The fish given instead of the item to someone who already owns it; the amount appears in the
    // section's last sentence.
    event.rewardFish = 10;
    rig.fish.rewards.push_back(event);
    auto page = rig.page("furn.mac.tree3");
    layOut(*page, 800);
    ASSERT_NE(page->heroNumber(), nullptr);
    EXPECT_EQ(page->heroNumber()->content().value, "30");
    EXPECT_EQ(page->heroNumber()->content().denominator, std::optional<std::string>("/ 60"));
    // 30 against a price of 60 is 30 short, so progress is shown and no button is offered.
    EXPECT_EQ(page->redeemButton(), nullptr);
    const QStringList texts = page->sectionTexts();
    EXPECT_TRUE(texts.contains("还差 30 颗 · 站立喝水约 4 天就能攒够"));
    EXPECT_TRUE(texts.contains("活动免费领"));
    EXPECT_TRUE(texts.contains("圣诞活动"));
    EXPECT_TRUE(texts.contains("已拥有这件摆件时，达成后只发 10 颗小鱼干。"));
    ASSERT_NE(page->sectionPill(), nullptr);
    EXPECT_EQ(page->sectionPill()->value().amount, std::optional<std::int64_t>(60));
    EXPECT_TRUE(page->sectionPill()->value().interactiveTip);
    EXPECT_EQ(page->whereItWorks().text(), "电脑猫爬架 · 在电脑上用");

    // Owned now: the owned card replaces the price block and its button places the tree.
    rig.fish.owned.insert("furn.mac.tree3");
    rig.fish.announce();
    // Lets the page finish its change before its parts are asked for again.
    QApplication::processEvents();
    EXPECT_EQ(page->heroNumber(), nullptr);
    ASSERT_NE(page->ownedButton(), nullptr);
    EXPECT_EQ(page->ownedButton()->title(), "现在摆上");
    page->ownedButton()->click();
    // Placing takes the short name, so furn.mac.tree3 arrives as tree3. The same click also closes
    // the page, once.
    EXPECT_EQ(rig.effects.placed, std::vector<std::string>{"tree3"});
    EXPECT_EQ(rig.closes, 1);
}

TEST(MacFishProfileViewTest, BalancePillBackAndCloseInTheTopBar) {
    PageRig rig;
    rig.fish.balance = 12;
    auto page = rig.page("furn.mac.blanket");
    layOut(*page, 800);
    EXPECT_EQ(page->balancePill().value().amount, std::optional<std::int64_t>(12));
    EXPECT_EQ(page->balancePill().value().prefix, std::optional<std::string>("现有"));
    EXPECT_EQ(page->balancePill().value().size, FishPrice::Size::prominent);
    rig.fish.balance = 20;
    rig.fish.announce();
    EXPECT_EQ(page->balancePill().value().amount, std::optional<std::int64_t>(20));
    ASSERT_NE(page->backButton(), nullptr);
    page->backButton()->click();
    EXPECT_EQ(rig.backs, 1);
    // The callback merely counts, so the page stays alive and the stage can still be tested after
    // closing.
    page->closeButton().click();
    EXPECT_EQ(rig.closes, 1);
    // The blanket's stage: the toggle flips between the cat on it and the blanket alone.
    EXPECT_EQ(page->stage().line().text(), "窝在里面正好。");
    EXPECT_TRUE(page->stage().toggle().isVisibleTo(&page->stage()));
    EXPECT_EQ(page->stage().toggle().text(), "单看道具");
    page->stage().toggle().click();
    EXPECT_EQ(page->stage().toggle().text(), "看 77 试玩");
    EXPECT_LT(page->stage().pictureOpacity(), 0.5) << "the new picture fades in";
    rig.loop.advance(2);
    EXPECT_DOUBLE_EQ(page->stage().pictureOpacity(), 1.0);
    // Changed while the page is open, the setting must govern the next switch: the picture is
    // fully opaque at once, without the loop advancing.
    rig.reduceMotion.set(true);
    page->stage().toggle().click();
    EXPECT_EQ(page->stage().toggle().text(), "单看道具");
    EXPECT_DOUBLE_EQ(page->stage().pictureOpacity(), 1.0);
}

TEST(MacFishProfileViewTest, ComingSoonCompanionHasNoRedeemAndNoOwnedCard) {
    PageRig rig;
    rig.effects.walks = false;
    // Owned and paused by a refund at the same time, yet the coming-soon state outranks both: no
    // owned card and no refund notice.
    rig.fish.owned.insert("char.11");
    rig.fish.paused = true;
    auto page = rig.page("char.11");
    layOut(*page, 500);
    EXPECT_EQ(page->redeemButton(), nullptr);
    EXPECT_EQ(page->ownedButton(), nullptr);
    const QStringList texts = page->sectionTexts();
    EXPECT_TRUE(texts.contains("即将到来"));
    EXPECT_TRUE(texts.contains("11还在准备动作，上线后就能领回家。"));
    EXPECT_FALSE(texts.contains("有一笔退款，暂时不能用小鱼干换东西。"));
    ASSERT_NE(page->sectionPill(), nullptr);
    EXPECT_EQ(page->sectionPill()->value().suffix, std::optional<std::string>("兑换"));
    // Asks whether the toggle would show if the stage did, so the answer does not depend on the
    // page's own visibility.
    EXPECT_FALSE(page->stage().toggle().isVisibleTo(&page->stage()));
}

TEST(MacFishProfileViewTest, StagePlacesTheCatBesideOrOnTheFurniture) {
    PageRig rig;
    std::set<std::string> missing;
    // Reads the set of missing names by reference, so a name added later affects the pages built
    // after it. A null pixmap means there is no such picture.
    const auto picture = [&missing](std::string_view name) {
        if (missing.contains(std::string(name))) return QPixmap();
        // The sitting cat is half as wide as it is tall and the other pictures are square, so the
        // expected sizes follow from known proportions.
        QPixmap pixmap(name == "Diz77V4ArtSit" ? QSize(100, 200) : QSize(200, 200));
        pixmap.fill(Qt::gray);
        return pixmap;
    };
    const auto makePage = [&](const std::string& id) {
        MacFishProfileServices services{.fish = rig.fish, .operations = rig.effects.operations(), .skins = nullptr,
                                        .notifications = nullptr, .picture = picture};
        services.operations.hasImage = nullptr;  // the page asks the pictures
        return std::make_unique<MacFishProfileView>(id, nullptr, [] {}, std::move(services), rig.environment());
    };
    auto tree = makePage("furn.mac.tree3");
    layOut(*tree, 1000);
    EXPECT_EQ(tree->backButton(), nullptr);
    const double h = 390;
    QRectF cat = tree->stage().catRect();
    QRectF prop = tree->stage().propRect();
    // The cat at most min(0.42 h, 144) high, the tree at most 196 wide, overlapping by 28, on the floor.
    EXPECT_NEAR(cat.height(), 144, 1e-6);
    EXPECT_NEAR(prop.width(), 196, 1e-6);
    EXPECT_NEAR(cat.right() - prop.left(), 28, 1e-6);
    // The floor is 28 above the stage's bottom edge, at 362. Shown alone, the tree stands at 360.
    EXPECT_NEAR(cat.bottom(), h - 28, 1e-6);
    EXPECT_NEAR(prop.bottom(), h - 28, 1e-6);
    tree->stage().toggle().click();
    EXPECT_TRUE(tree->stage().catRect().isEmpty());
    EXPECT_NEAR(tree->stage().propRect().bottom(), h - 30, 1e-6);

    missing.insert("Diz77V4ArtLoaf");
    auto blanket = makePage("furn.mac.blanket");
    layOut(*blanket, 1000);
    // Without the cat's picture the blanket is drawn alone instead of leaving a gap where the cat
    // would be.
    EXPECT_TRUE(blanket->stage().catRect().isEmpty());
    EXPECT_NEAR(blanket->stage().propRect().height(), 176, 1e-6);

    missing.insert("MacPropYarn");
    auto yarn = makePage("furn.mac.yarn");
    layOut(*yarn, 1000);
    EXPECT_FALSE(yarn->stage().toggle().isVisibleTo(&yarn->stage()));
    // With no picture of the item either, a symbol fills the stage, and there is nothing to toggle
    // between.
    EXPECT_FALSE(yarn->stage().symbolRect().isEmpty());
    EXPECT_TRUE(yarn->stage().propRect().isEmpty());
}

}  // namespace
}  // namespace nappaw::test
