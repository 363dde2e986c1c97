// The today page's widgets offscreen: the cards' places by focus, the morph in virtual time,
// the controls by their accessible names, and the colours a person sees.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QStringList>

#include "DenTodayFixture.hpp"
#include "den/today/view/MacDenTodayView.hpp"
#include "paper/view/PaperStyle.hpp"
#include "support/QtWidgetTesting.hpp"

namespace nappaw::test {
namespace {

// Holds the page widget on top of the shared fixture's loop, state and recording actions. A test
// sets its starting conditions first (sitting time, reduced motion, tallies) and then calls
// makeView(), because the page picks its opening card when it is shown.
class DenTodayViewTest : public DenTodayTest {
protected:
    // awaitingArrival goes in by address, so a later set() reaches the page already built. The 720
    // width matters: tests expect a focused card to be exactly that wide.
    void makeView() {
        view = std::make_unique<MacDenTodayView>(
            DenTodayPage::Services{loop, *state, suites, *idle, fish, actions, &awaitingArrival, &reduceMotion,
                                   &presenceWillChange},
            PaperEnvironment{&loop, &reduceMotion, nullptr, nullptr});
        view->resize(720, 420);
        view->show();
        settle();
    }
    // Lets every spring come to rest.
    void settle() {
        // Two virtual seconds also outlast the mint flash, which is gone after 0.61, so a test
        // must not settle before checking a flash.
        loop.advance(2);
        QApplication::processEvents();
    }
    // The visible button with this accessible name (null when none or more than one).
    QAbstractButton* button(const QString& name) const {
        QAbstractButton* found = nullptr;
        for (QAbstractButton* b : view->findChildren<QAbstractButton*>()) {
            // Visibility is judged relative to the view, so the answer does not depend on the view
            // itself being shown. The name must match in full: 水 does not find 喝水.
            if (b->accessibleName() != name || !b->isVisibleTo(view.get())) continue;
            // A duplicate name gives null, so click() fails instead of pressing whichever child
            // comes first.
            if (found) return nullptr;
            found = b;
        }
        return found;
    }
    void click(const QString& name) {
        QAbstractButton* b = button(name);
        // A fatal assertion leaves this helper but not the test that called it, so the test goes
        // on with the button unpressed and later checks may fail too.
        ASSERT_NE(b, nullptr) << name.toStdString();
        b->click();
    }
    // Renders the widget and samples one pixel, 5 in from the card's right edge at half its
    // height. The card's rectangle is in widget coordinates and is used as image pixels, which
    // agree at a device pixel ratio of 1.
    QColor pixelInside(TodayFocus kind) {
        const QImage image = view->grab().toImage();
        const QRectF r = view->cardRect(kind);
        return image.pixelColor(QPoint(static_cast<int>(r.right()) - 5, static_cast<int>(r.center().y())));
    }

    // Destroyed before the base fixture's members, so the loop and state the page works with
    // outlive it.
    std::unique_ptr<MacDenTodayView> view;
};

TEST_F(DenTodayViewTest, ThreeEqualSummaryCardsInPageOrder) {
    makeView();
    const QRectF stretch = view->cardRect(TodayFocus::stretch);
    const QRectF water = view->cardRect(TodayFocus::water);
    const QRectF stand = view->cardRect(TodayFocus::stand);
    EXPECT_LT(stretch.left(), water.left());
    EXPECT_LT(water.left(), stand.left());
    EXPECT_NEAR(stretch.width(), water.width(), 1);
    EXPECT_NEAR(water.width(), stand.width(), 1);
    EXPECT_GE(water.height(), 96);
    EXPECT_NEAR(water.left() - stretch.right(), 12, 2);
    EXPECT_EQ(view->cardMode(TodayFocus::water), MacDenTodayView::CardMode::summary);
    EXPECT_EQ(pixelInside(TodayFocus::water), paperColor(PaperInk::sky));
    EXPECT_EQ(pixelInside(TodayFocus::stretch), paperColor(PaperInk::pink));
    EXPECT_EQ(pixelInside(TodayFocus::stand), paperColor(PaperInk::honey));
    EXPECT_TRUE(view->bottomLineText().startsWith(QStringLiteral("下次提醒：")));
    // The bottom line needs room as well, so the page asks for more height than one card.
    EXPECT_GT(view->heightForWidth(720), static_cast<int>(water.height()));
}

TEST_F(DenTodayViewTest, FocusingMorphsTheCardIntoPlaceUnderTheStrip) {
    makeView();
    const QRectF before = view->cardRect(TodayFocus::water);
    // The click sets the focus and starts the morph in the same call; the cards then move with the
    // loop's virtual time.
    click(QStringLiteral("喝水"));
    EXPECT_EQ(state->todayFocus.value(), TodayFocus::water);
    EXPECT_TRUE(view->isMorphing());
    // Early enough to catch the card on its way: it has left its summary place, and its width is
    // compared with the final one further down.
    loop.advance(0.05);
    const QRectF between = view->cardRect(TodayFocus::water);
    EXPECT_NE(between, before);
    settle();
    EXPECT_FALSE(view->isMorphing());
    const QRectF focus = view->cardRect(TodayFocus::water);
    const QRectF stretchChip = view->cardRect(TodayFocus::stretch);
    const QRectF standChip = view->cardRect(TodayFocus::stand);
    EXPECT_EQ(view->cardMode(TodayFocus::water), MacDenTodayView::CardMode::focus);
    EXPECT_EQ(view->cardMode(TodayFocus::stand), MacDenTodayView::CardMode::chip);
    EXPECT_EQ(focus.width(), 720);
    EXPECT_LT(stretchChip.left(), standChip.left());
    // The unfocused cards become chips in a strip above, still in page order, with the focused
    // card 12 below them.
    EXPECT_NEAR(focus.top() - stretchChip.bottom(), 12, 2);
    EXPECT_NE(between.width(), focus.width());
    EXPECT_EQ(pixelInside(TodayFocus::water), paperColor(PaperInk::sky));

    click(QStringLiteral("收起"));
    settle();
    EXPECT_EQ(view->cardMode(TodayFocus::water), MacDenTodayView::CardMode::summary);
}

TEST_F(DenTodayViewTest, ReduceMotionPlacesCardsAtOnce) {
    reduceMotion.set(true);
    makeView();
    // No settle() follows this click: the full width must be there without any virtual time
    // passing.
    click(QStringLiteral("站立"));
    EXPECT_FALSE(view->isMorphing());
    EXPECT_EQ(view->cardRect(TodayFocus::stand).width(), 720);
}

TEST_F(DenTodayViewTest, CoffeeConfirmLogsTheDrinkAndFlashesMint) {
    makeView();
    click(QStringLiteral("喝水"));
    settle();
    click(QStringLiteral("咖啡"));
    // The label shows the converted figure, 300 x 0.8 = 240, while the action receives the
    // unconverted 300.
    click(QStringLiteral("记入 · 折合 240 ml"));
    ASSERT_EQ(actions.drinks.size(), 1u);
    EXPECT_EQ(actions.drinks[0], (RecordingTodayActions::Drink{DrinkSource::coffee, 300}));
    EXPECT_EQ(state->previewLine.value(), drinkPetLine(DrinkSource::coffee));
    // Checked before the loop moves, because the flash ends with virtual time.
    EXPECT_EQ(pixelInside(TodayFocus::water), paperColor(PaperInk::mint));
    loop.advance(0.61);
    EXPECT_EQ(pixelInside(TodayFocus::water), paperColor(PaperInk::sky));
    // The stepper moves the amount the confirm button names.
    click(QStringLiteral("增加"));
    // One step adds 50: 350 x 0.8 = 280.
    EXPECT_NE(button(QStringLiteral("记入 · 折合 280 ml")), nullptr);
}

TEST_F(DenTodayViewTest, LongSittingOpensTheLavenderSittingCard) {
    actions.tally.stand = 3;
    // The 62 minutes pass before the page exists, so it opens the stand card by itself, with no
    // click.
    sitFor(62);
    makeView();
    EXPECT_EQ(view->cardMode(TodayFocus::stand), MacDenTodayView::CardMode::focus);
    EXPECT_EQ(pixelInside(TodayFocus::stand), paperColor(PaperInk::lavender));
    EXPECT_NE(button(QStringLiteral("暂停 1 小时")), nullptr);
    // Confirming sets the pet's line, rewrites the widget record once and flashes mint. The face
    // changes across the flash: lavender before it, honey after it.
    click(QStringLiteral("站起来了，别吵"));
    EXPECT_EQ(state->previewLine.value(), "行，算你动了。");
    EXPECT_EQ(actions.widgetRewrites.size(), 1u);
    EXPECT_EQ(pixelInside(TodayFocus::stand), paperColor(PaperInk::mint));
    loop.advance(0.61);
    // Still focused, now the stand face.
    EXPECT_EQ(view->cardMode(TodayFocus::stand), MacDenTodayView::CardMode::focus);
    EXPECT_EQ(pixelInside(TodayFocus::stand), paperColor(PaperInk::honey));
    EXPECT_NE(button(QStringLiteral("暂停到明天")), nullptr);
}

TEST_F(DenTodayViewTest, PauseForAnHourOffersResume) {
    makeView();
    click(QStringLiteral("站立"));
    settle();
    click(QStringLiteral("暂停提醒 1 小时"));
    // The pause lives in the idle monitor and is also stored in the standard suite, so both are
    // checked. The card swaps its buttons in the same call, which is why no settle() is needed
    // here.
    EXPECT_TRUE(idle->pausedUntil().value().has_value());
    EXPECT_TRUE(standard.contains("mac.reminder.pausedUntil.v1"));
    EXPECT_EQ(button(QStringLiteral("暂停到明天")), nullptr);
    click(QStringLiteral("恢复提醒"));
    EXPECT_FALSE(idle->pausedUntil().value().has_value());
    EXPECT_NE(button(QStringLiteral("暂停提醒 1 小时")), nullptr);
}

TEST_F(DenTodayViewTest, StretchButtonIgnoresTapsWhileThePetIsOnItsWay) {
    makeView();
    click(QStringLiteral("拉伸"));
    settle();
    awaitingArrival.set(true);
    // Setting the flag renames and disables the button at once. QAbstractButton::click() does
    // nothing on a disabled button, so the count below stays 0.
    QAbstractButton* waiting = button(QStringLiteral("正在赶过来…"));
    ASSERT_NE(waiting, nullptr);
    EXPECT_FALSE(waiting->isEnabled());
    waiting->click();
    EXPECT_EQ(actions.stretchOpens, 0);
    awaitingArrival.set(false);
    click(QStringLiteral("开始一起拉伸"));
    EXPECT_EQ(actions.stretchOpens, 1);
}

TEST_F(DenTodayViewTest, HidingClearsTheFocusAndShowingAppliesTheRuleAgain) {
    makeView();
    click(QStringLiteral("喝水"));
    view->hide();
    EXPECT_EQ(state->todayFocus.value(), std::nullopt);
    // The 55 minutes pass while the page is hidden, after the water focus was dropped, so the
    // stand focus below does not come from a click.
    sitFor(55);
    view->show();
    EXPECT_EQ(state->todayFocus.value(), TodayFocus::stand);
}

TEST_F(DenTodayViewTest, TakingThePageDownClearsTheFocus) {
    makeView();
    click(QStringLiteral("喝水"));
    // Destroys the view without calling hide() first, so teardown has to clear the focus too. The
    // state outlives the page and can still be read.
    view.reset();
    EXPECT_EQ(state->todayFocus.value(), std::nullopt);
}

TEST_F(DenTodayViewTest, EveryControlShownIsNamedByItsText) {
    makeView();
    for (const char* kind : {"拉伸", "喝水", "站立"}) {
        // From the second round on, the card clicked is a chip. Chips keep the card's name, so the
        // focus can move from card to card without folding.
        click(QString::fromUtf8(kind));
        settle();
        for (QAbstractButton* b : view->findChildren<QAbstractButton*>()) {
            if (!b->isVisibleTo(view.get())) continue;
            EXPECT_FALSE(b->accessibleName().isEmpty()) << kind;
            // A button without text just needs some name; one with text must be announced by the
            // same words.
            if (!b->text().isEmpty()) {
                EXPECT_EQ(b->accessibleName(), b->text()) << kind;
            }
        }
    }
    // The loop above ends on 站立, so the water card is a chip here and its drinks must not be
    // found.
    for (const char* drink : {"水", "咖啡", "蛋白粉", "茶", "电解质"}) {
        EXPECT_EQ(button(QString::fromUtf8(drink)), nullptr) << "the water card is folded";
    }
    click(QStringLiteral("喝水"));
    settle();
    for (const char* drink : {"水", "咖啡", "蛋白粉", "茶", "电解质"}) {
        EXPECT_NE(button(QString::fromUtf8(drink)), nullptr) << drink;
    }
}

TEST_F(DenTodayViewTest, AnIdleTickThatChangesNoFigureRepaintsNothing) {
    sitFor(10);
    makeView();
    // Collects the figures a person can read: the three cards' descriptions and the bottom line. A
    // missing button adds an empty string, so the list keeps four entries.
    const auto shown = [&] {
        QStringList texts;
        for (const char* kind : {"拉伸", "喝水", "站立"}) {
            QAbstractButton* face = button(QString::fromUtf8(kind));
            texts << (face ? face->accessibleDescription() : QString());
        }
        return texts << view->bottomLineText();
    };
    const QStringList before = shown();
    // The paints of the first show (the focus frame among them) are done.
    QApplication::processEvents();
    PaintCounter counter(*view);
    // Two ticks of the idle monitor, still sitting: the sitting time moved on by seconds.
    loop.advance(4);
    QApplication::processEvents();
    // Zero paints means something only while the figures are unchanged, so this check is fatal.
    ASSERT_EQ(shown(), before) << "the ticks changed a figure";
    EXPECT_EQ(counter.paints, 0);

    // A minute more changes a figure (the next reminder's): what shows it is drawn again.
    sitFor(1);
    QApplication::processEvents();
    ASSERT_NE(shown(), before);
    EXPECT_GT(counter.paints, 0);
}

TEST_F(DenTodayViewTest, TheWalletsEarnHintShowsUnderTheBottomLineForFiveSeconds) {
    makeView();
    EXPECT_TRUE(view->earnHintText().isEmpty());
    fish.showEarnedHint(2);
    // Runs queued work first, so the check does not depend on whether the hint arrives at once or
    // is posted.
    loop.runPending();
    EXPECT_EQ(view->earnHintText(), QStringLiteral("+2 颗"));
    // Just past the five seconds the hint stays up.
    loop.advance(5.1);
    loop.runPending();
    EXPECT_TRUE(view->earnHintText().isEmpty());
}

}  // namespace
}  // namespace nappaw::test
