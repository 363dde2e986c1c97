// The paper pieces drawn offscreen on their own: the slip, the away note, the paw prints and
// the tree card, checked for what a person would see (paper where it should be, texts, the
// controls' rectangles).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

#include "clips/view/ArtImageLibrary.hpp"
#include "desktop/SquishPalette.hpp"
#include "paper/PaperMetrics.hpp"
#include "paper/view/MacPaperSlip.hpp"
#include "desktop/view/PlaygroundPaperNote.hpp"
#include "desktop/view/PlaygroundPaperOverlay.hpp"
#include "desktop/view/PlaygroundPawLandingMarks.hpp"
#include "desktop/view/PlaygroundTreeCard.hpp"
#include "desktop/view/SquishAwayNote.hpp"
#include "support/rootview/RootViewFixture.hpp"
#include "platform/ResourceFolder.hpp"

namespace nappaw::test {
namespace {

// The canvas starts fully transparent, so a place that was never painted has alpha 0 and cannot
// pass for paper.
QImage paperCanvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// Each channel may differ by the tolerance on its own, which leaves room for blending and grain.
// Alpha must be above 240, so a faint wash of the right colour does not count.
bool isPaletteColour(QColor c, PaletteColor p, int tolerance = 6) {
    return c.alpha() > 240 && std::abs(c.red() - p.red) <= tolerance && std::abs(c.green() - p.green) <= tolerance &&
           std::abs(c.blue() - p.blue) <= tolerance;
}

// Pixels of ink (dark text) inside a rectangle of the picture.
int inkPixels(const QImage& image, const QRectF& area) {
    int n = 0;
    // The area is widened to whole pixels and then cut to the picture, so no pixel outside it is
    // read. An area entirely outside gives zero.
    const QRect r = area.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The alpha test matters because an unpainted pixel reads as black with alpha 0 and
            // would otherwise be counted as ink.
            if (c.alpha() > 200 && c.red() < 120 && c.green() < 120 && c.blue() < 120) ++n;
        }
    return n;
}

// A picture whose every pixel is one colour.
QImage flat(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// ---- the slip ----

TEST(PaperSlipView, TheCloseDiscAddsItsOwnWidthNotItsHitArea) {
    const MacPaperSlipContent plain{.text = "我在这儿。", .speaker = "77"};
    MacPaperSlipContent closable = plain;
    // The two slips differ only in this flag, so the difference in width below is due to the close
    // disc and its spacing alone.
    closable.dismissible = true;
    EXPECT_DOUBLE_EQ(paperSlipSize(closable).width(),
                     paperSlipSize(plain).width() + PaperSlipMetrics::kSpacing + PaperSlipMetrics::kCloseDisc);
    // A slip that cannot be closed has no hit area at all, not an empty rectangle; callers must
    // check before using it.
    EXPECT_FALSE(paperSlipCloseHitRect(plain, QRectF(QPointF(0, 0), paperSlipSize(plain))));
    const QRectF frame(QPointF(10, 10), paperSlipSize(closable));
    const auto hit = paperSlipCloseHitRect(closable, frame);
    ASSERT_TRUE(hit);
    EXPECT_DOUBLE_EQ(hit->width(), 44);
    // The centre lies 28 points in from the right edge. With a width of 44 the area reaches 22
    // points to either side and ends 6 points inside the slip.
    EXPECT_DOUBLE_EQ(hit->center().x(), frame.right() - 16 - 12);
    EXPECT_EQ(paperSlipAccessibleName(plain.speaker, plain.text), "77 说：我在这儿。");
}

TEST(PaperSlipView, ALongLineWrapsAndTheSlipGrowsDown) {
    const MacPaperSlipContent shortSlip{.text = "嗨。", .speaker = "77"};
    const MacPaperSlipContent longSlip{
        .text = "这是一句很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长的话。", .speaker = "77"};
    // The width is limited by the longest text line plus the padding on both sides, so further
    // text can only add height.
    EXPECT_LE(paperSlipSize(longSlip).width(), PaperSlipMetrics::kMaxTextWidth + 2 * PaperSlipMetrics::kPaddingH);
    EXPECT_GT(paperSlipSize(longSlip).height(), paperSlipSize(shortSlip).height() + 10);
}

TEST(PaperSlipView, IsDrawnOnPaperWithItsLineInInk) {
    const MacPaperSlipContent slip{.text = "摸摸头。", .speaker = "77", .dismissible = true};
    const QSizeF size = paperSlipSize(slip);
    // Four pixels more than the slip in each direction; painting at (2, 2) leaves a margin around
    // it.
    QImage image = paperCanvas(static_cast<int>(size.width()) + 4, static_cast<int>(size.height()) + 4);
    {
        // The painter lives in its own block so that it has finished with the image before any
        // pixel is read.
        QPainter p(&image);
        paintPaperSlip(p, QPointF(2, 2), slip, layoutPaperSlip(slip));
    }
    // Six points inside the slip's left edge at half height: on the paper, but left of the area
    // searched for ink below.
    EXPECT_TRUE(isPaletteColour(image.pixelColor(8, static_cast<int>(size.height() / 2)), SquishPalette::paper));
    // The searched area ends at width - 42, while the close disc's centre is at width - 26. The
    // disc's dark walnut is thus kept out of the count, and the ink found is the text's.
    EXPECT_GT(inkPixels(image, QRectF(18, 14, size.width() - 60, size.height() - 24)), 10);
    // The close disc in walnut at its centre's side.
    const QPointF disc = paperSlipCloseHitRect(slip, QRectF(QPointF(2, 2), size))->center();
    EXPECT_TRUE(isPaletteColour(image.pixelColor(static_cast<int>(disc.x()) - 8, static_cast<int>(disc.y())),
                                SquishPalette::walnut, 10));
}

TEST(PaperSlipView, ASleepyLineSinksAsItFadesUnlessReduceMotionIsOn) {
    // The second and third checks each change one argument of the first. A line that is not
    // sleepy, or reduced motion, is enough by itself to keep the slip in place.
    EXPECT_DOUBLE_EQ(PlaygroundPaperOverlay::sleepySinkPt(true, 0.25, false), 3);
    EXPECT_DOUBLE_EQ(PlaygroundPaperOverlay::sleepySinkPt(true, 0.25, true), 0);
    EXPECT_DOUBLE_EQ(PlaygroundPaperOverlay::sleepySinkPt(false, 0.25, false), 0);
}

struct KeyCase {
    WandModifierKey key;
    std::string text;
};

class PaperTutorialText : public ::testing::TestWithParam<KeyCase> {};

// The key names are those of this desktop's keyboard: option is shown as Alt and command as Super.
TEST_P(PaperTutorialText, NamesTheWandKeyAsThisDesktopDoes) {
    EXPECT_EQ(PlaygroundPaperOverlay::tutorialText(GetParam().key), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Keys, PaperTutorialText,
                         ::testing::Values(KeyCase{WandModifierKey::option, "按住 Alt 动鼠标，陪我玩。"},
                                           KeyCase{WandModifierKey::control, "按住 Ctrl 动鼠标，陪我玩。"},
                                           KeyCase{WandModifierKey::command, "按住 Super 动鼠标，陪我玩。"},
                                           KeyCase{WandModifierKey::shift, "按住 Shift 动鼠标，陪我玩。"}));

// ---- the away note ----

class PaperNoteView : public ::testing::Test {
protected:
    // Declared before `folder`, which is made from its directory. Tests add their pictures first
    // and build the image library afterwards.
    PictureFolder art;
    DirectoryResourceFolder folder{art.dir()};
};

TEST_F(PaperNoteView, WithoutTheHandwrittenPictureTheDrawnNoteTakesItsPlace) {
    const ArtImageLibrary images(folder);
    const PlaygroundPaperNote note{.text = "回小窝了。09:04 回去的。", .actionText = "叫 ta 过来",
                                   .actionUnderlined = true, .hasTap = true, .images = &images};
    EXPECT_FALSE(note.usesHandwrittenImage());
    // The same texts and pictures given straight to the drawn note. Equal sizes show that the
    // paper note hands its layout over and adds no border of its own.
    const SquishAwayNote drawn{.text = note.text, .actionText = note.actionText, .actionUnderlined = true,
                               .images = &images};
    EXPECT_EQ(note.size(), drawn.size());
    EXPECT_FALSE(drawn.hasBackgroundImage());
    const QSizeF size = note.size();
    QImage image = paperCanvas(static_cast<int>(size.width()) + 20, static_cast<int>(size.height()) + 20);
    {
        QPainter p(&image);
        note.paint(p, QRectF(QPointF(10, 10), size));
    }
    // The paper fills the middle; the head line is inked.
    EXPECT_TRUE(isPaletteColour(image.pixelColor(static_cast<int>(10 + size.width() - 14), static_cast<int>(10 + size.height() / 2)),
                                SquishPalette::paper));
    EXPECT_GT(inkPixels(image, QRectF(10, 10, size.width(), size.height())), 40);
    // The action is joined to the text with a Chinese comma, even after a full stop. A note
    // without an action ends with its text, as in the next test.
    EXPECT_EQ(note.accessibilityLabel(), QStringLiteral("纸条：回小窝了。09:04 回去的。，叫 ta 过来"));
}

TEST_F(PaperNoteView, TheHandwrittenPictureIsUsedAtMost140Wide) {
    // Twice the allowed width, so it is halved to 140 by 60 and keeps its proportions. A picture
    // of the note's own size would not show the limit at work.
    art.add("MacPaperNoteHandwritten", flat(280, 120, QColor(250, 240, 200)));
    const ArtImageLibrary images(folder);
    const PlaygroundPaperNote note{.text = "去 阿花 家了。", .images = &images};
    EXPECT_TRUE(note.usesHandwrittenImage());
    EXPECT_EQ(note.size(), QSizeF(140, 60));
    EXPECT_EQ(note.accessibilityLabel(), QStringLiteral("纸条：去 阿花 家了。"));
}

TEST_F(PaperNoteView, OnlyANoteThatDoesSomethingLiftsAndNotWithReduceMotion) {
    const ArtImageLibrary images(folder);
    // All conditions for lifting are met here. The test then takes away the tap, puts it back and
    // turns on reduced motion, so each condition is seen to stop the lift by itself.
    PlaygroundPaperNote note{.text = "在路上。", .isHovered = true, .hasTap = true, .images = &images};
    EXPECT_TRUE(note.lifted());
    const QRectF frame(100, 100, 150, 60);
    // The top left corner is the pivot of the turn, so it shows the lift alone: from y 100 to 98
    // with x unchanged. The small tolerance absorbs rounding in the transform.
    const QPointF corner = note.liftTransform(frame).map(frame.topLeft());
    EXPECT_NEAR(corner.x(), 100, 1e-9);
    EXPECT_NEAR(corner.y(), 98, 1e-9);
    // The far corner turns down clockwise about the near one.
    EXPECT_GT(note.liftTransform(frame).map(frame.topRight()).y(), 98);
    note.hasTap = false;
    EXPECT_FALSE(note.lifted());
    // The note is still hovered, but with nothing to tap it must be drawn exactly where it was
    // laid out.
    EXPECT_TRUE(note.liftTransform(frame).isIdentity());
    note.hasTap = true;
    note.reduceMotion = true;
    EXPECT_FALSE(note.lifted());
}

TEST_F(PaperNoteView, OnTheWatchTheNoteIsNarrowerAndTighter) {
    const ArtImageLibrary images(folder);
    SquishAwayNote mac{.text = "这是一句会在纸条上换行的比较长的话，还没完呢。", .images = &images};
    SquishAwayNote watch = mac;
    watch.scale = SquishAwayNote::Scale::watch;
    EXPECT_DOUBLE_EQ(watch.maxTextWidth(), 110);
    // The padding adds up to 16 points on the watch and 20 on the Mac, on top of text limits of
    // 110 and 150.
    EXPECT_LE(watch.size().width(), 110 + 16);
    EXPECT_LE(mac.size().width(), 150 + 20);
    // An empty call to action adds no line.
    SquishAwayNote empty = mac;
    // Present but empty. It has to measure like no action at all, otherwise the note would keep a
    // blank line.
    empty.actionText = "";
    EXPECT_EQ(empty.size(), mac.size());
    // With the scrap picture the paddings grow.
    art.add("AwayPaperNoteBG", flat(40, 20, QColor(240, 230, 210)));
    // A second library is built once the picture exists. `mac` goes on using the first one, so the
    // two sizes compare the scrap with the drawn paper for the same text.
    const ArtImageLibrary withScrap(folder);
    SquishAwayNote scrap = mac;
    scrap.images = &withScrap;
    EXPECT_DOUBLE_EQ(scrap.size().width(), mac.size().width() + 9);
    EXPECT_DOUBLE_EQ(scrap.size().height(), mac.size().height() + 8);
}

// ---- paw prints ----

struct PawCase {
    const char* name;
    bool fromBottom;
    bool facingLeft;
    // Angles of the first and second print. They always lie 16 apart: -8 and 8 when landing from
    // below. A landing from the side turns the same pair by 82 to the left, giving -90 and -74, or
    // to the right, giving 74 and 90.
    double first;
    double second;
};

class PawMarksView : public ::testing::TestWithParam<PawCase> {};

TEST_P(PawMarksView, ThePrintsTurnToTheLandingsSide) {
    const PawCase& c = GetParam();
    const PlaygroundPawLandingMarks marks{.fromBottom = c.fromBottom, .facingLeft = c.facingLeft};
    EXPECT_DOUBLE_EQ(marks.printAngles()[0], c.first);
    EXPECT_DOUBLE_EQ(marks.printAngles()[1], c.second);
    const auto centres = marks.printCenters(QPointF(100, 50));
    // The centres are 40 points apart, and the first print sits 4 below the landing point while
    // the second sits 4 above. The offsets are the same in each case, so only the angles depend on
    // the side.
    EXPECT_DOUBLE_EQ(centres[1].x() - centres[0].x(), 24 + 16);
    EXPECT_DOUBLE_EQ(centres[0].y(), 54);
    EXPECT_DOUBLE_EQ(centres[1].y(), 46);
}

INSTANTIATE_TEST_SUITE_P(Cases, PawMarksView,
                         ::testing::Values(PawCase{"fromBelow", true, false, -8, 8},
                                           PawCase{"sideFacingLeft", false, true, -90, -74},
                                           PawCase{"sideFacingRight", false, false, 74, 90}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PawMarksDrawing, DrawnPawsAreFaintWalnutAtBothPrints) {
    const PlaygroundPawLandingMarks marks{.fromBottom = true};
    QImage image = paperCanvas(120, 60);
    {
        QPainter p(&image);
        marks.paint(p, QPointF(60, 30));
    }
    for (const QPointF& c : marks.printCenters(QPointF(60, 30))) {
        // The pad sits a little below the print's centre.
        const QColor pad = image.pixelColor(static_cast<int>(c.x()), static_cast<int>(c.y()) + 5);
        // The print is painted on a transparent canvas, so the alpha read back is the paint's own.
        // The format does not premultiply, which is why red and green still read close to full
        // walnut although the print is faint.
        EXPECT_NEAR(pad.alphaF(), 0.42, 0.05);
        EXPECT_NEAR(pad.red(), 110, 8);
        EXPECT_NEAR(pad.green(), 79, 8);
    }
    // Each upright print fits inside the area the marks repaint.
    EXPECT_TRUE(marks.bounds(QPointF(60, 30)).contains(QRectF(28, 22, 64, 24)));
}

// ---- the tree card ----

PlaygroundTreeCard hereCard(bool onTree) {
    // `onTree` sets the flag and the spot text together, so a card never claims one place and
    // names another.
    return PlaygroundTreeCard{.petName = "团子",
                              .furnitureTitle = "猫爬架",
                              .isPetAway = false,
                              .isPetOnTree = onTree,
                              .petSpotLabel = onTree ? "在顶盘" : "在地上"};
}

PlaygroundTreeCard awayCard(bool incoming) {
    PlaygroundTreeCard card{.petName = "团子", .furnitureTitle = "猫爬架", .isPetAway = true};
    card.awaySummary.placeLabel = "在家";
    card.awaySummary.isIncoming = incoming;
    // Only a pet on its way back gets a badge. The other away card has none, which the tests use
    // to check a header without side text.
    card.awaySummary.compactStatusBadge = incoming ? std::optional<std::string>("正赶来") : std::nullopt;
    return card;
}

struct CardCase {
    const char* name;
    PlaygroundTreeCard card;
    // Control ids in the order in which controlRects yields them; the comparison is exact, so a
    // control too many fails as well as one too few.
    std::vector<std::string> controls;
    // No value means there is no main row. A text does not imply a control: a pet coming back
    // shows its line but only "swap" can be pressed.
    std::optional<QString> mainText;
};

class TreeCardState : public ::testing::TestWithParam<CardCase> {};

TEST_P(TreeCardState, ShowsAndReportsTheControlsOfItsState) {
    const CardCase& c = GetParam();
    const auto rects = c.card.controlRects(QPointF(40, 30));
    std::vector<std::string> ids;
    for (const auto& [id, r] : rects) {
        ids.push_back(id);
        EXPECT_GE(r.height(), PlaygroundTreeCard::kButtonMinHeight);
        // The card is 212 wide with 14 points of margin on each side. The origin (40, 30) is not
        // zero, so a rectangle left in the card's own coordinates would fail the next check.
        EXPECT_DOUBLE_EQ(r.width(), 212 - 28);
        EXPECT_DOUBLE_EQ(r.left(), 40 + 14);
    }
    EXPECT_EQ(ids, c.controls);
    EXPECT_EQ(c.card.mainRowText(), c.mainText);
    EXPECT_EQ(c.card.swapRowText(), QStringLiteral("打开桌面小窝"));
    EXPECT_DOUBLE_EQ(c.card.size().width(), 212);
    // The swap row is the last thing on the card, 14 pt above its bottom.
    EXPECT_DOUBLE_EQ(rects.at("swap").bottom(), 30 + c.card.size().height() - 14);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TreeCardState,
    ::testing::Values(CardCase{"onTree", hereCard(true), {"swap"}, std::nullopt},
                      CardCase{"onFloor", hereCard(false), {"summon", "swap"}, QStringLiteral("叫 ta 回爬架")},
                      CardCase{"awayComingBack", awayCard(true), {"swap"}, QStringLiteral("正往这儿跑…")},
                      CardCase{"away", awayCard(false), {"call", "swap"}, QStringLiteral("叫 ta 过来")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TreeCardView, TheHeaderNamesThePetByItsOwnName) {
    // The header of a pet here used to read "77" whatever the pet was called.
    EXPECT_EQ(hereCard(true).placeMark().petName, "团子");
    // For a pet that is here the label pairs its name with the furniture's title. For one away it
    // uses the summary's place label instead, and the furniture is not mentioned.
    EXPECT_EQ(hereCard(true).placeMark().accessibilityLabel(), QStringLiteral("团子 · 猫爬架"));
    EXPECT_EQ(hereCard(true).placeMark().presence, PlaceMark::Presence::here);
    EXPECT_EQ(awayCard(false).placeMark().accessibilityLabel(), QStringLiteral("团子 在家"));
    EXPECT_EQ(awayCard(false).placeMark().presence, PlaceMark::Presence::away);
}

TEST(TreeCardView, SideTextIsTheBadgeAwayOrTheSpotHere) {
    EXPECT_EQ(hereCard(true).headerSideText(), std::optional(QStringLiteral("在顶盘")));
    EXPECT_EQ(awayCard(true).headerSideText(), std::optional(QStringLiteral("正赶来")));
    // An empty spot and an absent badge leave the place mark alone.
    PlaygroundTreeCard bare = hereCard(true);
    // An empty spot is treated like a missing one: no text and no place in the layout. Code that
    // uses layout().headerSide has to check it first.
    bare.petSpotLabel.clear();
    EXPECT_EQ(bare.headerSideText(), std::nullopt);
    EXPECT_FALSE(bare.layout().headerSide);
    EXPECT_FALSE(awayCard(false).layout().headerSide);
}

QImage drawCard(const PlaygroundTreeCard& card) {
    // With the card painted at (10, 10) this leaves 10 pixels above and below it, and 18 to the
    // right of its 212.
    QImage image = paperCanvas(240, static_cast<int>(card.size().height()) + 20);
    QPainter p(&image);
    card.paint(p, QPointF(10, 10));
    return image;
}

TEST(TreeCardView, IsDrawnOnCreamWithItsTextsInked) {
    const PlaygroundTreeCard card = hereCard(false);
    const QImage image = drawCard(card);
    const auto layout = card.layout();
    // Six pixels inside the card's left edge and four above the divider. That is within the 14
    // point margin, so only the background is sampled and no text.
    EXPECT_TRUE(isPaletteColour(image.pixelColor(12 + 4, 10 + static_cast<int>(layout.divider.top()) - 4),
                                SquishPalette::cream));
    EXPECT_GT(inkPixels(image, layout.placeMark.translated(10, 10)), 15);
    EXPECT_GT(inkPixels(image, layout.swapRow.translated(10, 10)), 30);
    // The side text exists here because this card has a spot label, so the optional rectangle can
    // be used directly.
    EXPECT_GT(inkPixels(image, layout.headerSide->translated(10, 10)), 5);
    // The summon button is a walnut capsule.
    const QPointF button = layout.main->translated(10, 10).topLeft() + QPointF(20, 4);
    EXPECT_TRUE(isPaletteColour(image.pixelColor(button.toPoint()), SquishPalette::walnut, 10));
}

TEST(TreeCardView, HoveringTheCallButtonChangesOnlyItsFill) {
    PlaygroundTreeCard card = awayCard(false);
    const QImage plain = drawCard(card);
    // The id has to be one of those controlRects returns; the away card offers "call" and "swap".
    card.hoveredControlID = "call";
    const QImage hovered = drawCard(card);
    const auto layout = card.layout();
    const QPoint inButton = (layout.main->translated(10, 10).topLeft() + QPointF(20, 4)).toPoint();
    // Six points in from the row's corner, which is on its fill. The last check hovers the row
    // itself and sees this pixel change, so its staying the same under "call" means something.
    const QPoint inRow = (layout.swapRow.translated(10, 10).topLeft() + QPointF(6, 6)).toPoint();
    EXPECT_NE(plain.pixelColor(inButton), hovered.pixelColor(inButton));
    EXPECT_EQ(plain.pixelColor(inRow), hovered.pixelColor(inRow));
    card.hoveredControlID = "swap";
    EXPECT_NE(drawCard(card).pixelColor(inRow), plain.pixelColor(inRow));
}

TEST(TreeCardView, APetUrgingFromTheWatchTurnsTheCardLilac) {
    PlaygroundTreeCard card = awayCard(false);
    card.awaySummary.isX2SedentaryOnWatch = true;
    EXPECT_TRUE(card.usesWatchColour());
    const QImage image = drawCard(card);
    // The same background spot as in the cream test. The colour changes because of the summary's
    // flag, while the layout used to find the spot is the card's own.
    EXPECT_TRUE(isPaletteColour(image.pixelColor(12 + 4, 10 + static_cast<int>(card.layout().divider.top()) - 4),
                                SquishPalette::lilac));
    // Only while away.
    PlaygroundTreeCard here = hereCard(true);
    // The flag alone does not turn the card lilac; the pet must also be away. A summary kept from
    // an earlier trip therefore cannot colour the card of a pet that is here.
    here.awaySummary.isX2SedentaryOnWatch = true;
    EXPECT_FALSE(here.usesWatchColour());
}

}  // namespace
}  // namespace nappaw::test
