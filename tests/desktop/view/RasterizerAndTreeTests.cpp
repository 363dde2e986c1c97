/*
 * Checks that pictures and drawn shapes turn into the right hit cells, and that furniture
 * placeholders describe and paint themselves correctly. The picture test goes from a named image
 * through the rasterizer's alpha to cells, while the drawn shapes are read through the cache. The
 * placeholder tests build views directly and need no fixture.
 */
#include <QPainter>

#include "support/rootview/RootViewFixture.hpp"
#include "desktop/view/CatTreePlaceholderView.hpp"

namespace nappaw::test {
namespace {

// Declaration order matters: each member is constructed from the one above it, so reordering them
// would pass on an object not yet built.
struct QtRasterizerTest : ::testing::Test {
    PictureFolder art;
    DirectoryResourceFolder folder{art.dir()};
    QtSilhouetteRasterizer rasterizer{folder};
    PlaygroundSilhouetteCache cache{rasterizer};
};

TEST_F(QtRasterizerTest, AlphaThresholdOnARealPicture) {
    // Left half alpha 17, right half alpha 18: only the right half counts.
    QImage image(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) image.setPixelColor(x, y, QColor(0, 0, 0, x < 32 ? 17 : 18));
    art.add("Half", image);
    const auto alpha = rasterizer.rasterizeImage("Half", 64, 64);
    ASSERT_TRUE(alpha);
    const auto cells = BinaryHitSilhouette::cellsFromAlpha(*alpha);
    // Both indices fall in the first row of 64 cells: column 10 has alpha 17 and column 50 has
    // alpha 18, either side of the threshold.
    EXPECT_EQ(cells[10], 0);
    EXPECT_EQ(cells[50], 1);
    // An unknown name yields an empty result, not a blank bitmap.
    EXPECT_FALSE(rasterizer.rasterizeImage("Missing", 8, 8));
    EXPECT_EQ(rasterizer.imageSize("Half"), (Size{64, 64}));
}

TEST_F(QtRasterizerTest, DrawnFurnitureAndBody) {
    const BinaryHitSilhouette tree = cache.furnitureSilhouette(MacFurnitureKind::catTree);
    EXPECT_TRUE(tree.cell(33, 100)) << "left post";
    EXPECT_TRUE(tree.cell(67, 120)) << "right post";
    EXPECT_FALSE(tree.cell(85, 60)) << "beside the top shelf";
    EXPECT_TRUE(tree.cell(46, 165)) << "foot";
    const BinaryHitSilhouette body = cache.bodySilhouette();
    EXPECT_EQ(body.gridWidth, 60);
    // Column 30 is the middle of the 60-wide grid; the corner below must stay empty.
    EXPECT_TRUE(body.cell(30, 25));
    EXPECT_FALSE(body.cell(0, 0));
}

TEST(CatTreePlaceholder, LabelsByKindAndPresence) {
    const CatTreePlaceholderView tree{MacFurnitureKind::catTree, false, 0};
    const CatTreePlaceholderView awayCushion{MacFurnitureKind::cushion, true, 0};
    const CatTreePlaceholderView bed{MacFurnitureKind::dogBed, false, 0};
    EXPECT_EQ(tree.accessibilityLabel(), QStringLiteral("猫爬架"));
    EXPECT_EQ(awayCushion.accessibilityLabel(), QStringLiteral("软垫（空着，垫子上有压痕，点一下查看位置或叫 ta 过来）"));
    EXPECT_EQ(bed.frameSize(), (Size{188, 116}));
}

TEST(CatTreePlaceholder, AwayTreeShowsThePressedSpotOnItsTopCushion) {
    // The two pictures differ only in the away flag. The fill is needed because a new QImage
    // starts with undefined pixels.
    auto draw = [](bool away) {
        QImage image(184, 340, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        const CatTreePlaceholderView tree{MacFurnitureKind::catTree, away, 0};
        tree.paint(p, QRectF(0, 0, 184, 340), nullptr);
        p.end();
        return image.convertToFormat(QImage::Format_ARGB32);
    };
    // The top cushion's centre: x 92 − 14, y 340 − 286 − 14 − 11.
    const QPoint spot(78 - 2, 29 + 2);
    const QColor here = draw(false).pixelColor(spot);
    const QColor away = draw(true).pixelColor(spot);
    EXPECT_EQ(here, QColor(244, 236, 223)) << "paper cushion";
    EXPECT_NE(away, here);
}

}  // namespace
}  // namespace nappaw::test
