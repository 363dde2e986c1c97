// What the lily tile and panel show: texts by stage, the Zodu swap, the petals' fall and
// the petal outline.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "festivals/lily/LilyFigures.hpp"

namespace nappaw::test {
namespace {

using Stage = LilyEasterEggStage;

// One row of the tile table. The badge text has no column, because the test derives it from the
// corner, and neither has the price, which is the same in the five rows.
struct TileCase {
    Stage stage;
    const char* subtitle;
    LilyTileCorner corner;
    double vaseOpacity;
};

class LilyTile : public ::testing::TestWithParam<TileCase> {};

// The pet name passed in is fixed to "Zodu", so the table also shows that the tile does not swap
// that name for another, as one panel line does.
TEST_P(LilyTile, SubtitleCornerAndVase) {
    const auto& c = GetParam();
    const LilyTileFigures figures = lilyTileFigures(c.stage, "Zodu");
    EXPECT_EQ(figures.name, "白百合");
    EXPECT_EQ(figures.subtitle, c.subtitle);
    EXPECT_EQ(figures.corner, c.corner);
    EXPECT_EQ(figures.badge, c.corner == LilyTileCorner::price ? "" : "没收了");
    // An exact comparison of doubles: it holds only while the figure is the same literal as in the
    // table, with no arithmetic on the way.
    EXPECT_EQ(figures.vaseOpacity, c.vaseOpacity);
    // The price stays 1 even in the stages where the badge takes its corner, so a caller has to
    // look at the corner before drawing it.
    EXPECT_EQ(figures.priceFish, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LilyTile,
    ::testing::Values(TileCase{Stage::initial, "1 颗小鱼干", LilyTileCorner::price, 1.0},
                      // The tile keeps the pet's own name, Zodu included.
                      TileCase{Stage::confiscatedFirst, "被 Zodu 没收了", LilyTileCorner::confiscatedBadge, 0.78},
                      TileCase{Stage::confiscatedSecond, "被 Zodu 没收了", LilyTileCorner::confiscatedBadge, 0.78},
                      TileCase{Stage::offerCatGrass, "换一盆猫草吧", LilyTileCorner::confiscatedBadge, 0.78},
                      TileCase{Stage::claimed, "已换成猫草", LilyTileCorner::confiscatedBadge, 0.78}));

// The name has to be inserted as plain text. Used as part of a format string, "%@%lld" would ask
// for arguments that nobody passes.
TEST(LilyTile, NameWithFormatCharactersIsCopiedAsItIs) {
    EXPECT_EQ(lilyTileFigures(Stage::confiscatedFirst, "%@%lld").subtitle, "被 %@%lld 没收了");
}

// An empty button means that the stage has no main button at all, which differs from a button with
// an empty title.
struct LineCase {
    Stage stage;
    const char* pet;
    const char* line;
    std::optional<std::string> button;
};

class LilyPanelLines : public ::testing::TestWithParam<LineCase> {};

// The offer line names a visiting cat, and a pet called Zodu cannot visit itself, so 77 takes its
// place. "zODu" shows that the match ignores case, "Zodus" that it needs the whole name. The
// confiscated line keeps Zodu as it is.
TEST_P(LilyPanelLines, LineAndMainButtonByStage) {
    const auto& c = GetParam();
    EXPECT_EQ(lilyPanelLine(c.stage, c.pet), c.line);
    EXPECT_EQ(lilyPanelMainButtonTitle(c.stage), c.button);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LilyPanelLines,
    ::testing::Values(
        LineCase{Stage::initial, "Mimi", "插在粗陶瓶里的白百合，标价 1 颗小鱼干。", "用 1 颗换"},
        LineCase{Stage::confiscatedFirst, "Zodu", "百合对猫有毒，花瓣花粉都不行。Zodu 刚才把花瓶拨到桌下了。", "不卖"},
        LineCase{Stage::confiscatedSecond, "Mimi", "百合对猫有毒，花瓣花粉都不行。Mimi 刚才把花瓶拨到桌下了。", "不卖"},
        LineCase{Stage::offerCatGrass, "zODu", "真不卖。就算你养的是 Zodu，77 来串门也会闻到。", "那换一盆猫草吧（免费）"},
        LineCase{Stage::offerCatGrass, "Mimi", "真不卖。就算你养的是 Zodu，Mimi 来串门也会闻到。", "那换一盆猫草吧（免费）"},
        LineCase{Stage::offerCatGrass, "Zodus", "真不卖。就算你养的是 Zodu，Zodus 来串门也会闻到。", "那换一盆猫草吧（免费）"},
        LineCase{Stage::claimed, "Mimi", "百合对猫有毒，花瓣花粉都不行。给你换成安全的猫草了。", std::nullopt}));

TEST(LilyPanelTexts, FixedTexts) {
    const LilyPanelTexts texts = lilyPanelTexts();
    EXPECT_EQ(texts.title, "白百合");
    EXPECT_EQ(texts.tag, "没收了");
    EXPECT_EQ(texts.refundCaption, "退给你了");
    EXPECT_EQ(texts.grabHint, "试试去拿花瓶");
    EXPECT_EQ(texts.reminder, "现实里家里有猫，也要离百合远一点。");
    EXPECT_EQ(texts.swappedStatus, "已换猫草");
    EXPECT_EQ(texts.placeButton, "摆到桌边");
}

// The sway is 6 * sin(petal index + 2π * progress), so petals with different indexes swing out of
// step. Petal 0 starts at sin 0, hence exactly at x = 72.
TEST(LilyPetals, StartAndEndOfTheFall) {
    const LilyPetalPlacement start = lilyPetalPlacement(0, 0);
    EXPECT_NEAR(start.center.x, 72 + 6 * std::sin(0.0), 1e-9);
    EXPECT_NEAR(start.center.y, 46, 1e-9);
    EXPECT_EQ(start.rotationDegrees, 0);
    EXPECT_EQ(start.opacity, 1);
    EXPECT_EQ(start.size, (Size{9, 13}));

    // A full turn brings the sway back to its first phase: petal 3 ends at 134 + 6 * sin 3, about
    // 134.85. It is still faintly visible at 0.15, so it is not the fade that removes it.
    const LilyPetalPlacement end = lilyPetalPlacement(3, 1);
    EXPECT_NEAR(end.center.x, 104 + 30 + 6 * std::sin(3 + 2 * std::numbers::pi), 1e-9);
    EXPECT_NEAR(end.center.y, 50 + 54, 1e-9);
    EXPECT_NEAR(end.rotationDegrees, 96, 1e-9);
    EXPECT_NEAR(end.opacity, 0.15, 1e-9);

    // Halfway, the sway has changed sign: 105 + 6 * sin(1 + π) is about 99.95.
    const LilyPetalPlacement half = lilyPetalPlacement(1, 0.5);
    EXPECT_NEAR(half.center.x, 94 + 11 + 6 * std::sin(1 + std::numbers::pi), 1e-9);
    EXPECT_NEAR(half.rotationDegrees, 37.5, 1e-9);
}

// The rectangle covers x 10 to 110 and y 20 to 70. An origin off zero and unequal sides reveal a
// forgotten offset or a swapped axis.
TEST(LilyPetals, OutlineInTheRectangle) {
    const LilyPetalOutline outline = lilyPetalOutline(Rect(10, 20, 100, 50));
    EXPECT_EQ(outline.start, (Point{60, 20}));
    // The side control points lie 2 outside the rectangle, at 112 here and at 8 on the left, which
    // is 2% of the width of 100.
    EXPECT_NEAR(outline.curves[0].control.x, 112, 1e-9);
    EXPECT_NEAR(outline.curves[0].to.y, 51, 1e-9);
    EXPECT_EQ(outline.curves[1].to, (Point{60, 70}));
    EXPECT_NEAR(outline.curves[3].control.x, 8, 1e-9);
    // The last curve has to end exactly on the start point, or the filled petal would not be
    // closed by its own curves.
    EXPECT_EQ(outline.curves[3].to, outline.start);
}

}  // namespace
}  // namespace nappaw::test
