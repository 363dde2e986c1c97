// Where the root view puts the wand toy and the snack: a table of the placement rules, and
// the real root view over a headless world drawing them (offscreen).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <optional>
#include <set>
#include <vector>

#include "desktop/SquishPalette.hpp"
#include "desktop/view/PlaygroundWandToy.hpp"
#include "support/rootview/RootViewFixture.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/wand/WandChase.hpp"
#include "world/gaze/Gaze.hpp"

namespace nappaw::test {
namespace {

// Checks where the wand toy and the snack land, first through PlaygroundWandToy::place alone, then
// through the root view driven by the world. The table builds its inputs with atWand, tutorial and
// withStyle, and compares the returned centre, sway and hint flag. The RootWandTest cases change
// the world, then read the view's toy or snack, its repainted area and its rendered pixels. In
// those cases the view is built first, and the pointer is set before the wand is activated.
MacWandStyle tallWand(double width = 40, double height = 80) {
    return MacWandStyle{.style = MacPropStyle{.id = "wand2", .assetName = "MacPropWand2", .displayName = "毛毡小鱼", .size = {width, height}, .customImagePath = std::nullopt},
                        .pivot = {0.5, 0.1},
                        .pendant = {0.25, 0.8}};
}

// One row of the table: the inputs and the toy they must give. The name becomes part of the test's
// name, so it must be unique and hold only letters, digits or underscores.
struct PlacementCase {
    const char* name;
    PlaygroundWandToy::Inputs inputs;
    std::optional<QPointF> expectedCentre;  // none: no wand drawn
    // Compared only when a centre is expected, so rows for the drawn wand can leave it out.
    bool expectedHint = false;
};

// The sway of 6 is not zero on purpose: a placement that dropped it, or that ignored reduced
// motion, would show.
PlaygroundWandToy::Inputs atWand(Point p, double canvasHeight = 600) {
    return {.isWandActive = true, .wandPoint = p, .swayAngle = 6, .canvasHeight = canvasHeight};
}

// The home spot lies on the middle of the 160 wide tree, so treeMinX alone moves both sideways. No
// wand is active here, which leaves the hint as the only thing to place.
PlaygroundWandToy::Inputs tutorial(double treeMinX, double homeY) {
    return {.isShowingTutorial = true, .swayAngle = 6, .catTreeRect = Rect(treeMinX, 200, 160, 300),
            .homeSpot = Point(treeMinX + 80, homeY)};
}

// Takes the inputs by value, so the caller's stay without a style. The style's pendant then sets
// the offset: for tallWand at (300, 400), x is 300 + (0.5 - 0.25) * 40 = 310 and y is 400 + (0.5 -
// 0.8) * 80 = 376.
PlaygroundWandToy::Inputs withStyle(PlaygroundWandToy::Inputs in, MacWandStyle style) {
    in.style = style;
    return in;
}

class WandToyPlacement : public ::testing::TestWithParam<PlacementCase> {};

// Presence is compared first, so a toy that is missing or unwanted fails before anything is
// dereferenced. A row expecting none ends there.
TEST_P(WandToyPlacement, FollowsTheWandOrStandsBesideTheTree) {
    const PlacementCase& c = GetParam();
    const auto toy = PlaygroundWandToy::place(c.inputs);
    ASSERT_EQ(toy.has_value(), c.expectedCentre.has_value());
    if (!toy) return;
    EXPECT_NEAR(toy->center.x(), c.expectedCentre->x(), 1e-9);
    EXPECT_NEAR(toy->center.y(), c.expectedCentre->y(), 1e-9);
    EXPECT_EQ(toy->sprite.isDashedHint, c.expectedHint);
    EXPECT_EQ(toy->sprite.swayAngle, 6);
    EXPECT_EQ(toy->sprite.style, c.inputs.style);
}

// Where limits collide the top one wins: on the 80 high canvas the pointer at 75 gives 53, the
// bottom limit is 80 - 48 = 32, yet the centre stays at 48. The 200 wide hint centred on 108 has
// its left edge at 8.
INSTANTIATE_TEST_SUITE_P(
    Table, WandToyPlacement,
    ::testing::Values(
        PlacementCase{"NoWandNoTutorial", {}, std::nullopt},
        // The drawn wand hangs 22 pt above the pointer, 48 pt clear of the canvas's edges.
        PlacementCase{"DrawnAtThePointer", atWand({300, 400}), QPointF(300, 378)},
        PlacementCase{"DrawnNearTheTop", atWand({300, 30}), QPointF(300, 48)},
        PlacementCase{"DrawnNearTheBottom", atWand({300, 590}), QPointF(300, 552)},
        PlacementCase{"DrawnOnALowCanvas", atWand({300, 75}, 80), QPointF(300, 48)},
        // A picture's pendant point lies on the pointer.
        PlacementCase{"StyleHangsFromItsPendant", withStyle(atWand({300, 400}), tallWand()), QPointF(310, 376)},
        PlacementCase{"StyleIgnoresTheEdges", withStyle(atWand({300, 10}), tallWand()), QPointF(310, -14)},
        // The hint: 46 pt left of the tree and 16 above the home spot, never left of 80 or
        // above 90.
        PlacementCase{"HintBesideTheTree", tutorial(500, 300), QPointF(454, 284), true},
        PlacementCase{"HintKeptOffTheCorner", tutorial(100, 50), QPointF(80, 90), true},
        PlacementCase{"HintStyleShiftedRight", withStyle(tutorial(500, 300), tallWand()), QPointF(474, 260), true},
        PlacementCase{"HintWideStyleKeptInside", withStyle(tutorial(10, 300), tallWand(200, 80)), QPointF(108, 260),
                      true},
        // The wand at work wins over the tutorial's hint.
        PlacementCase{"WandOverHint", [] {
                          // The pointer's place must come back unchanged from the
                          // DrawnAtThePointer row, and with the hint flag off, although the
                          // tutorial is showing.
                          auto in = atWand({300, 400});
                          in.isShowingTutorial = true;
                          return in;
                      }(),
                      QPointF(300, 378)}),
    [](const auto& info) { return std::string(info.param.name); });

// Both inputs carry a sway of 6, so the zero can only come from reduceMotion.
TEST(WandToyPlacementMotion, ReduceMotionHangsTheWandStraightInBothForms) {
    for (auto in : {atWand({300, 400}), tutorial(500, 300)}) {
        in.reduceMotion = true;
        const auto toy = PlaygroundWandToy::place(in);
        ASSERT_TRUE(toy);
        EXPECT_EQ(toy->sprite.swayAngle, 0);
    }
}

// Placement depends on the style and not on its picture: the centre equals that of the
// StyleHangsFromItsPendant row.
TEST(WandToyPlacementMotion, AStyleWhosePictureIsMissingIsPlacedAsAStyleButDrawn) {
    auto in = withStyle(atWand({300, 400}), tallWand());
    in.styleImage = nullptr;
    const auto toy = PlaygroundWandToy::place(in);
    ASSERT_TRUE(toy);
    EXPECT_FALSE(toy->sprite.drawsImage());
    EXPECT_EQ(toy->center, QPointF(310, 376));
}

// ---- the root view ----

bool isPalette(QRgb pixel, PaletteColor c, int tolerance = 14) {
    // The tolerance holds for each channel by itself, so a difference of 14 passes and 15 fails.
    // The alpha test keeps a clear pixel from matching a dark colour.
    return std::abs(qRed(pixel) - c.red) <= tolerance && std::abs(qGreen(pixel) - c.green) <= tolerance &&
           std::abs(qBlue(pixel) - c.blue) <= tolerance && qAlpha(pixel) > 200;
}

class RootWandTest : public RootViewTest {
protected:
    // Needs a snack in the view, since it is dereferenced unchecked. The result is converted to
    // straight alpha, so the colours read from it are not darkened at translucent edges.
    QImage snackAlone() {
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        view->snack()->paint(painter);
        painter.end();
        return image.convertToFormat(QImage::Format_ARGB32);
    }

    void startManualWand(Point screen) {
        world->wandInput().mouseScreenLocation = screen;
        // The end is counted on the test loop's clock, so the wand lasts until a test has advanced
        // that loop by 10 seconds.
        world->setManualWandUntil(loop.uptimeSeconds() + 10);
        world->gazeFamily().wandDidActivate();
    }
};

TEST_F(RootWandTest, TheManualWandIsDrawnAtThePointerAndGoesWithIt) {
    build(QSize(900, 600));
    ASSERT_FALSE(view->wandToy());
    const QImage before = render();
    const Rect visible = world->screenVisibleFrame();
    startManualWand({visible.minX() + 200, visible.minY() + 300});
    ASSERT_TRUE(world->isWandActive());
    const Point wand = world->wandWindowPoint().value();
    ASSERT_TRUE(view->wandToy());
    // A copy, because the old bounds are needed after the view's own toy has moved on.
    const PlaygroundWandToy toy = *view->wandToy();
    EXPECT_FALSE(toy.sprite.isDashedHint);
    // Compared in window coordinates, not the screen ones set above. The plain offset of 22 holds
    // while the wand is between 70 and 574 down the 600 high canvas; beyond that the edge limits
    // would move the centre.
    EXPECT_EQ(toy.center, QPointF(wand.x, wand.y - 22));
    // The repaint covers the wand.
    EXPECT_TRUE(view->repaintedArea().contains(toy.bounds().toAlignedRect()));
    const QImage shown = render();
    // Its stick below the centre, its bead above.
    EXPECT_TRUE(isPalette(shown.pixel(int(toy.center.x()), int(toy.center.y() + 20)), SquishPalette::walnut));
    EXPECT_TRUE(isPalette(shown.pixel(int(toy.center.x()), int(toy.center.y() - 24)), SquishPalette::walnut));

    // The pointer moves: the wand follows, its old and new places repainted.
    view->clearRepaintedArea();
    world->wandInput().mouseScreenLocation = {visible.minX() + 400, visible.minY() + 250};
    world->gazeFamily().wandDidActivate();
    ASSERT_TRUE(view->wandToy());
    // Kept by value, as the view has no toy left to ask once the wand ends.
    const QRectF moved = view->wandToy()->bounds();
    EXPECT_NE(view->wandToy()->center, toy.center);
    EXPECT_TRUE(view->repaintedArea().contains(moved.toAlignedRect()));
    // Without the old place in the repainted area, a ghost of the wand would stay behind.
    EXPECT_TRUE(view->repaintedArea().contains(toy.bounds().toAlignedRect()));

    // The wand ends: gone from the picture.
    view->clearRepaintedArea();
    world->setManualWandUntil(std::nullopt);
    EXPECT_FALSE(view->wandToy());
    EXPECT_TRUE(view->repaintedArea().contains(moved.toAlignedRect()));
    // What was there before the wand shows again.
    const QImage after = render();
    const QPoint stick(int(moved.center().x()), int(moved.center().y() + 20));
    EXPECT_EQ(after.pixel(stick), before.pixel(stick));
}

TEST_F(RootWandTest, TheTutorialShowsTheDashedHintBesideTheTree) {
    build(QSize(900, 600));
    world->tutorialFamily().setShowingWandTutorial(true);
    ASSERT_TRUE(view->wandToy());
    const PlaygroundWandToy& toy = *view->wandToy();
    EXPECT_TRUE(toy.sprite.isDashedHint);
    const Rect tree = world->catTreeRect();
    // The same rule as in the table, worked out from the tree and home spot the world itself laid
    // out.
    EXPECT_EQ(toy.center, QPointF(std::max(tree.minX() - 46, 80.0), std::max(world->homeSpotPoint().y - 16, 90.0)));
    world->tutorialFamily().setShowingWandTutorial(false);
    EXPECT_FALSE(view->wandToy());
}

TEST_F(RootWandTest, WithoutTheTreatPictureTheSnackIsAButterCapsuleBelowTheHomeSpot) {
    build(QSize(900, 600));
    EXPECT_FALSE(view->snack());
    world->setFeedingSnack(true);
    ASSERT_TRUE(view->snack());
    const Point home = world->homeSpotPoint();
    const QPointF centre(home.x - 28, home.y + 0.34 * world->petSize());
    EXPECT_EQ(view->snack()->center, centre);
    EXPECT_EQ(view->snack()->image, nullptr);
    EXPECT_TRUE(view->repaintedArea().contains(view->snack()->bounds().toAlignedRect()));
    // The pet sits over it (it lies under the pet): drawn on its own.
    const QImage shown = snackAlone();
    // 20 × 9: butter inside, nothing of it beyond.
    EXPECT_TRUE(isPalette(shown.pixel(int(centre.x() + 8), int(centre.y())), SquishPalette::butter));
    // Half the width is 10, so 8 to the right is still inside the capsule and 14 is 4 past its
    // end.
    EXPECT_FALSE(isPalette(shown.pixel(int(centre.x() + 14), int(centre.y())), SquishPalette::butter));
    world->setFeedingSnack(false);
    EXPECT_FALSE(view->snack());
}

TEST_F(RootWandTest, TheTreatPictureIsDrawnTiltedWhenTheBundleHasIt) {
    QImage treat(72, 28, QImage::Format_ARGB32);
    treat.fill(QColor(200, 30, 160));
    art.add("MacPropSnackTreat", treat);
    build(QSize(900, 600));
    world->setFeedingSnack(true);
    ASSERT_TRUE(view->snack());
    ASSERT_NE(view->snack()->image, nullptr);
    const QPointF c = view->snack()->center;
    const QImage shown = snackAlone();
    EXPECT_TRUE(RootViewTest::near(shown.pixel(int(c.x()), int(c.y())), QColor(200, 30, 160)));
    // 36 wide, turned 8° up at its right end: its right tip sits above the centre line.
    const QRectF b = view->snack()->bounds();
    // A flat picture would be exactly 14 + 4 = 18 high. Tilted, it is about 5 + 13.9 + 4 = 22.9.
    EXPECT_GT(b.height(), 14 + 4);
    EXPECT_NEAR(b.width(), 36 * std::cos(8 * 3.14159265358979 / 180) + 14 * std::sin(8 * 3.14159265358979 / 180) + 4,
                0.01);
}

// The chosen style's picture, twice the size it is drawn at, is scaled to its drawn pixels
// once: the wand swaying and following the pointer draws that copy.
TEST_F(RootWandTest, AStylesPictureIsScaledOnceHoweverTheWandSways) {
    QImage picture(80, 160, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        // The clear border of 8 pixels shrinks to 4 when drawn at half size, so the centre tested
        // below lies well inside the colour.
        p.fillRect(QRect(8, 8, 64, 144), QColor(30, 160, 200));
    }
    art.add("MacPropWand2", picture);
    build(QSize(900, 600));
    world->wandChaseFamily().wandStyleCatalog = [] { return std::vector<MacWandStyle>{tallWand()}; };
    world->wandChaseFamily().wandStyleImageLoads = [](std::string_view) { return true; };
    const Rect visible = world->screenVisibleFrame();
    startManualWand({visible.minX() + 200, visible.minY() + 300});
    ASSERT_TRUE(view->wandToy());
    ASSERT_TRUE(view->wandToy()->sprite.drawsImage());
    std::set<double> angles;
    for (int step = 0; step < 30; ++step) {
        // Thirty steps of 1/60 second take half a second, well within the wand's 10. Each one
        // moves the pointer and renders, so the picture is really drawn at every place.
        world->wandInput().mouseScreenLocation = {visible.minX() + 200 + step * 9, visible.minY() + 300 - step * 2};
        world->gazeFamily().wandDidActivate();
        loop.advance(1.0 / 60);
        ASSERT_TRUE(view->wandToy());
        angles.insert(view->wandToy()->sprite.swayAngle);
        const QImage shown = render();
        const QPointF c = view->wandToy()->center;
        EXPECT_TRUE(RootViewTest::near(shown.pixel(int(c.x()), int(c.y())), QColor(30, 160, 200))) << step;
    }
    // Guards the count below: had the angle never changed, a single scaling would prove nothing
    // about swaying.
    EXPECT_GE(angles.size(), 2u) << "the wand swayed";
    EXPECT_EQ(view->wandArt().scalings(), 1);
}

TEST_F(RootWandTest, TheSameCanvasSizeTwiceIsNotReportedAgain) {
    build(QSize(900, 600));
    int reports = 0;
    // Declared after the counter it captures by reference, so it is destroyed first. Subscribing
    // must not itself report the current size, or the zero below would fail.
    auto watch = world->canvasSize().subscribe([&](const auto&) { ++reports; });
    view->resize(QSize(900, 600));
    view->hide();
    view->show();
    EXPECT_EQ(reports, 0);
    // One point of width is enough to count as a new size, and it must be reported exactly once.
    view->resize(QSize(901, 600));
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(world->canvasSize().value(), Size(901, 600));
}

}  // namespace
}  // namespace nappaw::test
