/*
 * Checks the paper kit's buttons, switch, row and divider by building real widgets, sending them
 * presses and reading back their geometry, state and rendered pixels. The shared fixture supplies
 * the environment the interactive controls are built with, along with a virtual-time loop, a
 * reduced-motion setting and a recorder that counts feedback. Animations move only when a test
 * advances the loop, so a value read without advancing shows what happened at once. Settings are
 * therefore changed before the press they should affect, and pixel checks allow a colour distance
 * where edges are smoothed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include <QLabel>

#include "PaperViewFixture.hpp"
#include "base/Published.hpp"
#include "paper/MacType.hpp"
#include "paper/view/MacCalmRow.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "paper/view/MacSquishPress.hpp"
#include "paper/view/MacSquishSwitch.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {
namespace {

using testing::PaperViewTest;
using testing::paperClick;
using testing::paperCountPixels;
using testing::paperPress;
using testing::paperRelease;
using testing::renderPaperWidget;

using PaperPressTest = PaperViewTest;

// Press and release in virtual time: the squash, its spring back and the feedback.
struct PressCase {
    bool reduceMotion;
    bool feedbackEnabled;
    // Expected result, not an input: in the table it is true exactly when reduceMotion is false.
    bool squashes;
    // Expected number of alignment cues after one press. It follows feedbackEnabled alone, so
    // reduced motion still gives the cue although nothing squashes.
    int alignments;
};

class PaperPressCases : public PaperViewTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(PaperPressCases, SquashAndFeedbackFollowMotionAndFeedbackSettings) {
    const PressCase c = GetParam();
    reduceMotion.set(c.reduceMotion);
    int clicks = 0;
    MacInkButton button("好的", std::nullopt, [&] { ++clicks; }, environment());
    button.press().setSensoryFeedbackEnabled(c.feedbackEnabled);
    button.resize(200, 48);

    paperPress(button, {100, 24});
    EXPECT_EQ(feedback.alignments, c.alignments);
    // Both extremes start at the resting scale of 1, so in the cases without a squash an exact 1
    // afterwards proves that no sampled step moved at all.
    double maxX = 1;
    double minY = 1;
    // Samples 0.6 s in 10 ms steps. A single long advance would show only the settled scale and
    // miss the overshoot.
    for (int i = 0; i < 60; ++i) {
        loop.advance(0.01);
        maxX = std::max(maxX, button.press().scale().x);
        minY = std::min(minY, button.press().scale().y);
    }
    if (c.squashes) {
        EXPECT_NEAR(button.press().scale().x, 1.06, 0.002);
        EXPECT_NEAR(button.press().scale().y, 0.9, 0.002);
        EXPECT_GT(maxX, 1.06);  // the spring swings past before it settles
        // Anchored at the bottom centre: the bottom edge stays, the top comes down.
        const QTransform t = button.press().transform(QRectF(0, 0, 200, 48));
        EXPECT_NEAR(t.map(QPointF(100, 48)).y(), 48, 1e-9);
        // The top edge comes down by the height lost: 48 x (1 - 0.9) = 4.8.
        EXPECT_NEAR(t.map(QPointF(100, 0)).y(), 4.8, 0.1);
    } else {
        EXPECT_EQ(maxX, 1);
        EXPECT_EQ(minY, 1);
    }
    paperRelease(button, {100, 24});
    EXPECT_EQ(feedback.alignments, c.alignments);  // releasing never gives feedback
    EXPECT_EQ(clicks, 1);
    // Two seconds let the release spring settle to exactly 1, not merely near it; only then may
    // the animation stop its timer.
    loop.advance(2);
    EXPECT_EQ(button.press().scale(), (PaperScale{1, 1}));
    EXPECT_FALSE(button.press().isMoving());
    EXPECT_EQ(loop.pendingTimers(), 0u);  // nothing ticks once at rest
}

// Covers both settings in all four combinations, showing that motion and feedback are switched
// independently.
INSTANTIATE_TEST_SUITE_P(Table, PaperPressCases,
                         ::testing::Values(PressCase{false, true, true, 1}, PressCase{true, true, false, 1},
                                           PressCase{false, false, true, 0}, PressCase{true, false, false, 0}));

TEST_F(PaperPressTest, ClickCountsOnlyWhenReleasedInside) {
    int clicks = 0;
    MacTextButton button("换一只", false, [&] { ++clicks; }, environment());
    button.resize(button.sizeHint());
    paperPress(button, {5, 10});
    paperRelease(button, {500, 500});
    EXPECT_EQ(clicks, 0);
    paperClick(button, {5, 10});
    EXPECT_EQ(clicks, 1);
    // Feedback belongs to the press, not the click: both presses gave a cue, although the first
    // was released outside and never clicked.
    EXPECT_EQ(feedback.alignments, 2);
}

using PaperSwitchTest = PaperViewTest;

TEST_F(PaperSwitchTest, ClickSlidesTheKnobOnTheSpringAndTaps) {
    MacSquishSwitch toggle(environment());
    toggle.resize(toggle.sizeHint());
    EXPECT_EQ(toggle.size(), QSize(44, 34));
    // The 42 x 24 track is centred in the 44 x 34 widget, and the 18-point knob sits 3 inside it:
    // 1 + 3 = 4 across and 5 + 3 = 8 down.
    EXPECT_EQ(toggle.trackRect(), QRectF(1, 5, 42, 24));
    EXPECT_EQ(toggle.knobRect(), QRectF(4, 8, 18, 18));

    paperClick(toggle, {22, 17});
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_EQ(feedback.switchTaps, 1);
    EXPECT_EQ(feedback.alignments, 0);  // no squash style on the switch
    // The checked state changes with the click while the knob is still on its way; 40 ms catches
    // it between the two ends.
    loop.advance(0.04);
    EXPECT_GT(toggle.knobShare(), 0.05);
    EXPECT_LT(toggle.knobShare(), 0.95);
    loop.advance(2);
    // An exact 1, so the spring must finish on its target. The knob's left edge is then 1 + 42 - 3
    // - 18 = 22.
    EXPECT_EQ(toggle.knobShare(), 1);
    EXPECT_EQ(toggle.knobRect(), QRectF(22, 8, 18, 18));  // inset 3 from the right end
    const QImage on = renderPaperWidget(toggle);
    // With the knob at the right, (8, 17) lies on the bare track and (31, 17) is the knob's
    // centre.
    EXPECT_LE(testing::paperColourDistance(on.pixelColor(8, 17), paperColor(PaperInk::brown)), 3);
    EXPECT_LE(testing::paperColourDistance(on.pixelColor(31, 17), paperColor(PaperInk::onBrown)), 3);
}

TEST_F(PaperSwitchTest, ReduceMotionFlipsAtOnceButStillTaps) {
    reduceMotion.set(true);
    MacSquishSwitch toggle(environment());
    toggle.resize(toggle.sizeHint());
    paperClick(toggle, {22, 17});
    EXPECT_EQ(toggle.knobShare(), 1);
    EXPECT_FALSE(toggle.isMoving());
    // Two quick clicks: two taps (the forced cue is never throttled here).
    paperClick(toggle, {22, 17});
    EXPECT_EQ(feedback.switchTaps, 2);
    // The second click brings the knob back to 0 with no time advanced, so reduced motion skips
    // the slide in both directions.
    EXPECT_EQ(toggle.knobShare(), 0);
}

TEST_F(PaperSwitchTest, BoundSwitchShowsTheOwnersValueAndHandsItFlips) {
    Published<bool> owner(true);
    std::vector<bool> sets;
    MacSquishSwitch toggle(environment());
    toggle.resize(toggle.sizeHint());
    // The setter is the only way a flip reaches the owner, and the owner's published value is what
    // the switch shows. Binding alone must not call the setter.
    toggle.bind(owner, [&](bool on) {
        sets.push_back(on);
        owner.set(on);
    });
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_EQ(toggle.knobShare(), 1);  // shown at once, not animated in
    EXPECT_TRUE(sets.empty());
    owner.set(false);
    EXPECT_FALSE(toggle.isChecked());
    // A change made by the owner also moves the knob without animation, as no time has passed
    // since set().
    EXPECT_EQ(toggle.knobShare(), 0);
    EXPECT_EQ(feedback.switchTaps, 0);  // only a user's flip taps
    paperClick(toggle, {22, 17});
    // A single entry shows the round trip ends: the click calls the setter, the setter publishes
    // true, and the switch takes that value without calling the setter again.
    EXPECT_EQ(sets, std::vector<bool>{true});
    EXPECT_TRUE(owner.value());
}

TEST_F(PaperSwitchTest, PuttingTheSwitchBackAfterARefusedFlipIsNoSecondFlip) {
    Published<bool> owner(false);
    std::vector<bool> sets;
    MacSquishSwitch toggle(environment());
    toggle.resize(toggle.sizeHint());
    // The owner keeps its value, and its row shows that value again at once.
    toggle.bind(owner, [&](bool on) {
        sets.push_back(on);
        // Runs inside the switch's own flip. Setting it back must not reach the setter, or sets
        // would gain a second entry and a refusal could go round in circles.
        toggle.setChecked(owner.value());
    });
    paperClick(toggle, {22, 17});
    EXPECT_EQ(sets, std::vector<bool>{true});
    EXPECT_FALSE(toggle.isChecked());
}

using PaperButtonsTest = PaperViewTest;

TEST_F(PaperButtonsTest, InkButtonFillsItsWidthAndCentresItsTitle) {
    MacInkButton plain("站起来了，别吵", std::nullopt, {}, environment());
    plain.resize(300, plain.heightForWidth(300));
    EXPECT_EQ(plain.height(), 48);
    EXPECT_EQ(plain.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    // No symbol: the text alone, centred, no gap before it.
    EXPECT_TRUE(plain.symbolRect().isEmpty());
    EXPECT_NEAR(plain.titleRect().center().x(), 150, 0.5);
    const QImage image = renderPaperWidget(plain);
    // This point is inside the capsule but well left of the centred title, so it shows the plain
    // fill.
    EXPECT_LE(testing::paperColourDistance(image.pixelColor(30, 24), paperColor(PaperInk::brown)), 3);
    EXPECT_GT(paperCountPixels(image, paperColor(PaperInk::onBrown), 40), 10);
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);  // the capsule's rounded corner

    MacInkButton withSymbol("加一杯", std::string("plus"), {}, environment());
    withSymbol.resize(300, 48);
    EXPECT_NEAR(withSymbol.titleRect().left() - withSymbol.symbolRect().right(), 8, 1e-9);
    // Symbol, gap and title are centred as one block, so the title alone sits right of the middle.
    const double contentCentre = (withSymbol.symbolRect().left() + withSymbol.titleRect().right()) / 2;
    EXPECT_NEAR(contentCentre, 150, 0.5);
}

TEST_F(PaperButtonsTest, LongTitlesShrinkThenTruncateInTwoLines) {
    // Far too wide for two lines even at the smallest scale, which forces every stage of the
    // fitting: wrap, shrink, then cut.
    const std::string longTitle(300, 'w');
    MacInkButton ink(longTitle, std::nullopt, {}, environment());
    MacTextButton text(longTitle, false, {}, environment());
    ink.resize(220, ink.heightForWidth(220));
    text.resize(180, text.heightForWidth(180));
    // The two buttons have different smallest scales, 0.8 for the ink button and 0.85 for the text
    // button; a title is cut only once that limit is reached.
    for (const auto& [fitted, minScale] : {std::pair{ink.fittedTitle(), 0.8}, std::pair{text.fittedTitle(), 0.85}}) {
        EXPECT_EQ(fitted.lines.size(), 2);
        EXPECT_TRUE(fitted.truncated);
        EXPECT_NEAR(fitted.scale, minScale, 1e-9);
        EXPECT_TRUE(fitted.lines.back().endsWith(QChar(0x2026)));
    }
    EXPECT_GE(ink.height(), 48);
    // A title that fits stays whole; one a little too long wraps to a second line before
    // anything shrinks.
    MacTextButton shortish("暂停 1 小时", false, {}, environment());
    // Measures the title unwrapped in the button's label font, so the widths below follow from the
    // font actually in use rather than from fixed numbers.
    const PaperFittedText oneLine = paperFitText(paperText("暂停 1 小时"), paperQFont(MacType::label), 1000);
    shortish.resize(static_cast<int>(std::ceil(oneLine.width)) + 1, 44);
    EXPECT_EQ(shortish.fittedTitle().lines.size(), 1);
    EXPECT_EQ(shortish.fittedTitle().scale, 1);
    // At 70 % of the measured width one line is too narrow but two are ample, so the scale must
    // still be exactly 1.
    shortish.resize(static_cast<int>(oneLine.width * 0.7), 44);
    EXPECT_EQ(shortish.fittedTitle().lines.size(), 2);
    EXPECT_EQ(shortish.fittedTitle().scale, 1);
    EXPECT_FALSE(shortish.fittedTitle().truncated);
}

TEST_F(PaperButtonsTest, TextButtonColoursAndMinimumHeight) {
    MacTextButton normal("恢复提醒", false, {}, environment());
    MacTextButton destructive("删除账号", true, {}, environment());
    EXPECT_EQ(normal.textColour(), paperColor(PaperInk::ink));
    EXPECT_EQ(destructive.textColour(), QColor(198, 40, 40));
    destructive.resize(destructive.sizeHint());
    EXPECT_GE(destructive.height(), 44);
    const QImage image = renderPaperWidget(destructive);
    EXPECT_GT(paperCountPixels(image, QColor(198, 40, 40), 30), 5);
    // No pixel near the normal ink colour: the destructive colour replaces it for the whole title.
    EXPECT_EQ(paperCountPixels(image, paperColor(PaperInk::ink), 30), 0);
}

TEST_F(PaperButtonsTest, RoundButtonIsABrownDiscSpokenByItsLabel) {
    int clicks = 0;
    MacRoundButton button("plus", "多喝一点", [&] { ++clicks; }, environment());
    button.resize(button.sizeHint());
    EXPECT_EQ(button.size(), QSize(44, 44));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("多喝一点"));
    const QImage image = renderPaperWidget(button);
    EXPECT_LE(testing::paperColourDistance(image.pixelColor(8, 22), paperColor(PaperInk::brown)), 3);
    // The centre falls on the plus sign, whose thin strokes may blend with the disc, hence the
    // wider tolerance than for the fill.
    EXPECT_LE(testing::paperColourDistance(image.pixelColor(22, 22), paperColor(PaperInk::onBrown)), 40);
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
    paperClick(button, {22, 22});
    EXPECT_EQ(clicks, 1);
}

// A disabled kit control reads as one: drawn faded on the paper, no press, no feedback, no
// pointing hand; enabled again it looks and works as before.
struct DisabledCase {
    const char* name;
    // A factory rather than a finished widget, because widgets cannot be copied and the
    // environment exists only once the fixture does.
    std::function<std::unique_ptr<QAbstractButton>(PaperEnvironment)> make;
    QSize size;
    PaperColor colour;  // the colour of the control's fill or ink when enabled
};

// The most opaque pixel of the image near `colour`.
QPoint paperOpaquestPixel(const QImage& image, QColor colour) {
    // Stays at (-1, -1) when no pixel matches; callers must check for this before using the point.
    QPoint best(-1, -1);
    int bestAlpha = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            // Drops the alpha so that only the hue is compared; opacity is ranked separately.
            const QColor opaque(p.red(), p.green(), p.blue());
            // The strict comparison keeps the first of equally opaque pixels, scanning row by row,
            // so the result is stable.
            if (p.alpha() > bestAlpha && testing::paperColourDistance(opaque, colour) <= 30) {
                best = {x, y};
                bestAlpha = p.alpha();
            }
        }
    }
    return best;
}

class PaperDisabledCases : public PaperViewTest, public ::testing::WithParamInterface<DisabledCase> {};

TEST_P(PaperDisabledCases, DisabledControlIsFadedAndInert) {
    const DisabledCase& c = GetParam();
    std::unique_ptr<QAbstractButton> control = c.make(environment());
    control->resize(c.size);
    const QPointF centre(c.size.width() / 2.0, c.size.height() / 2.0);
    int clicks = 0;
    // Counts the signal itself, since the controls in the table are built with empty callbacks or
    // none.
    QObject::connect(control.get(), &QAbstractButton::clicked, [&] { ++clicks; });
    const QImage liveImage = renderPaperWidget(*control);
    // Chosen once on the enabled image and reused, so all three renderings are compared at the
    // same spot.
    const QPoint probe = paperOpaquestPixel(liveImage, paperColor(c.colour));
    ASSERT_GE(probe.x(), 0) << c.name;
    const QColor live = liveImage.pixelColor(probe);
    EXPECT_GT(live.alpha(), 240) << c.name;
    EXPECT_EQ(control->cursor().shape(), Qt::PointingHandCursor);

    control->setEnabled(false);
    const QColor faded = renderPaperWidget(*control).pixelColor(probe);
    // The same colour at the kit's disabled opacity.
    EXPECT_NEAR(faded.alphaF(), live.alphaF() * PaperDisabled::kOpacity, 0.03) << c.name;
    EXPECT_LE(std::abs(faded.red() - live.red()) + std::abs(faded.green() - live.green()), 12) << c.name;
    EXPECT_NE(control->cursor().shape(), Qt::PointingHandCursor) << c.name;
    // Matters for the switch, which starts checked: an ignored click must leave it so.
    const bool wasChecked = control->isChecked();
    paperClick(*control, centre);
    // Gives any delayed click or feedback time to show up before the counts are read.
    loop.advance(1);
    EXPECT_EQ(clicks, 0) << c.name;
    EXPECT_EQ(control->isChecked(), wasChecked) << c.name;
    EXPECT_EQ(feedback.alignments + feedback.switchTaps, 0) << c.name;

    control->setEnabled(true);
    // Exact equality: enabling again must leave no trace of the fade.
    EXPECT_EQ(renderPaperWidget(*control).pixelColor(probe), live) << c.name;
    EXPECT_EQ(control->cursor().shape(), Qt::PointingHandCursor) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PaperDisabledCases,
    ::testing::Values(
        DisabledCase{"ink",
                     [](PaperEnvironment e) {
                         return std::make_unique<MacInkButton>("还没摸呢", std::nullopt, [] {}, e);
                     },
                     {200, 48}, PaperInk::brown},
        DisabledCase{"text",
                     [](PaperEnvironment e) { return std::make_unique<MacTextButton>("复制链接", false, [] {}, e); },
                     {120, 44}, PaperInk::ink},
        DisabledCase{"round",
                     [](PaperEnvironment e) { return std::make_unique<MacRoundButton>("plus", "多喝一点", [] {}, e); },
                     {44, 44}, PaperInk::brown},
        DisabledCase{"switch",
                     [](PaperEnvironment e) {
                         auto s = std::make_unique<MacSquishSwitch>(e);
                         // A checked switch has the brown track the probe looks for.
                         s->setChecked(true);
                         return s;
                     },
                     {44, 34}, PaperInk::brown}),
    [](const ::testing::TestParamInfo<DisabledCase>& info) { return std::string(info.param.name); });

using PaperCalmRowTest = PaperViewTest;

TEST_F(PaperCalmRowTest, DestructiveRowColoursIconAndTitleButNotSubtitle) {
    MacCalmRow row("xmark", "删除账号", std::string("所有记录都会清空"), true, nullptr, environment());
    row.resize(360, row.sizeHint().height());
    EXPECT_EQ(row.titleLabel()->palette().color(QPalette::WindowText), QColor(198, 40, 40));
    // The subtitle keeps its soft ink, so the warning colour marks the action and not its
    // explanation.
    EXPECT_EQ(row.subtitleLabel()->palette().color(QPalette::WindowText), paperColor(PaperInk::inkSoft));
    EXPECT_EQ(row.titleLabel()->font().pixelSize(), 13);
    EXPECT_EQ(row.subtitleLabel()->font().pixelSize(), 10);
    const QImage icon = renderPaperWidget(*row.iconView());
    EXPECT_GT(paperCountPixels(icon, QColor(198, 40, 40), 40), 3);
    EXPECT_EQ(row.iconView()->width(), 28);
}

TEST_F(PaperCalmRowTest, LongSubtitleWrapsAndGrowsTheRow) {
    const std::string longSubtitle = "久坐提醒会在你连续坐满设定的分钟数后出现，站起来走一走，喝口水，再回来继续。"
                                     "如果你正在开会或者全屏演示，提醒会等你结束以后再来。";
    auto* trailing = new MacSquishSwitch(environment());
    MacCalmRow row("checkmark", "久坐提醒", longSubtitle, false, trailing, environment());
    row.resize(320, 10);
    // The height depends on the width, so the width is set first and then the matching height
    // requested. If heightForWidth gives no positive answer, the size hint is used.
    row.resize(320, row.heightForWidth(320) > 0 ? row.heightForWidth(320) : row.sizeHint().height());
    row.show();
    // The labels get their final geometry only when the layout runs, so the pending events are
    // handled before measuring.
    QApplication::processEvents();
    EXPECT_GT(row.height(), 48);
    EXPECT_GT(row.subtitleLabel()->height(), 2 * row.subtitleLabel()->fontMetrics().height());
    // The row becomes the switch's parent and so deletes it; the test must not.
    EXPECT_EQ(trailing->parentWidget(), &row);
    // The row names its trailing control after the title, as the switch has no text of its own for
    // a screen reader.
    EXPECT_EQ(trailing->accessibleName(), QStringLiteral("久坐提醒"));
    // The trailing control sits at the trailing edge.
    EXPECT_EQ(trailing->geometry().right(), row.width() - 1);
}

TEST_F(PaperCalmRowTest, EmptyTrailingLeavesTheTitleColumnFullWidth) {
    MacCalmRow row("chevron.right", "关于 Lumaro", std::nullopt, false, nullptr, environment());
    row.resize(300, 48);
    row.show();
    QApplication::processEvents();
    // The label exists even without a subtitle and is only hidden, so it must take no room in the
    // row.
    EXPECT_FALSE(row.subtitleLabel()->isVisible());
    // Only the 28-point icon and the 14-point gap are taken off, leaving 258; no space is kept for
    // an absent trailing control.
    EXPECT_EQ(row.titleLabel()->width(), 300 - 28 - 14);
    EXPECT_GE(row.height(), 48);
}

TEST_F(PaperCalmRowTest, DividerIsAHairline) {
    MacCalmDivider divider;
    divider.resize(100, 2);
    const QImage image = renderPaperWidget(divider);
    const QColor mid = image.pixelColor(50, 0);
    // Full coverage at 16 % gives an alpha of about 0.16 x 255 = 41. The range leaves room for a
    // pixel row the line covers only partly.
    EXPECT_GT(mid.alpha(), 20);
    EXPECT_LT(mid.alpha(), 60);  // ink at 16 %, across a 1.5-point line
    EXPECT_EQ(divider.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

}  // namespace
}  // namespace nappaw
