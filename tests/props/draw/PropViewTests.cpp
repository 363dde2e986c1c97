// The furniture's drawing pieces rendered offscreen: a placed prop's picture and label, the
// front cover over a resting pet, the enclosure mask, the hit shape (drawn from a prop's own
// picture file too), the pictures' loader over a fixture folder.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <filesystem>
#include <fstream>

#include "desktop/PlaygroundPropRow.hpp"
#include "desktop/PlaygroundSilhouetteCache.hpp"
#include "desktop/view/QtSilhouetteRasterizer.hpp"
#include "support/rootview/RootViewFixture.hpp"
#include "platform/ResourceFolder.hpp"
#include "props/view/MacPropEnclosureMaskShape.hpp"
#include "props/view/MacPropFrontCoverView.hpp"
#include "props/view/MacPropHitShape.hpp"
#include "props/view/MacPropImageView.hpp"
#include "props/view/MacPropPictures.hpp"
#include "props/view/MacTreeTopFrontRimView.hpp"

namespace nappaw::test {
namespace {

// The two colours lie far more than the tolerance of same() apart (red 200 against 40), so a pixel
// check can't take the front picture for the prop.
const QColor kPropRed(200, 40, 40);
const QColor kFrontBlue(40, 60, 200);

QImage solid(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// An opaque disc on a clear square: the corners are transparent.
QImage disc(int side, QColor colour) {
    QImage image(side, side, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so the corners are clear only because of this fill.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(0, 0, side, side));
    return image;
}

// Compares channel by channel, which leaves room for small shifts from scaling and blending. Alpha
// counts too: a clear pixel (alpha 0) doesn't match an opaque colour (alpha 255), whatever its
// other channels hold.
bool same(QColor a, QColor b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// Gives each test its own picture folder and the two readers over it: the picture library for
// drawing and the silhouettes for hit tests. The names added in the constructor are the ones the
// tests can expect to find; others, such as "Missing", stand for pictures that aren't there.
class PropViewTest : public ::testing::Test {
protected:
    PropViewTest() {
        art.add("TestBox", solid(120, 110, kPropRed));
        art.add("TestBoxFront", solid(120, 110, kFrontBlue));
        art.add("HitDisc", disc(100, kPropRed));
        art.add("TestRim", solid(50, 20, kFrontBlue));
    }

    // Starts fully clear, so alpha 0 in a test means that nothing was painted at that pixel.
    QImage canvas() const {
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }

    // The frame has the size of the TestBox picture, 120 by 110, so at this size a picture pixel
    // lands on the same canvas pixel. There is no front picture here; tests that need one set it
    // on their copy.
    MacPropPlacement box() const {
        return MacPropPlacement{.id = "box",
                                .assetName = "TestBox",
                                .rect = Rect{0, 0, 120, 110},
                                .rest = MacPropRest{.lift = 16,
                                                     .frontCoverFraction = 0.6,
                                                     .lies = false,
                                                     .frontMaskAssetName = std::nullopt,
                                                     .occluderRect = std::nullopt}};
    }

    // Members are built in the order they are declared, and each one below takes something from
    // those above: the folder needs the directory, the library and the rasterizer need the folder,
    // the silhouettes need the rasterizer. Keep this order when adding or moving one.
    PictureFolder art;
    DirectoryResourceFolder folder{art.dir()};
    std::shared_ptr<ArtImageLibrary> library = std::make_shared<ArtImageLibrary>(folder);
    MacPropPictures pictures{library};
    QtSilhouetteRasterizer rasterizer{folder};
    PlaygroundSilhouetteCache silhouettes{rasterizer};
};

TEST_F(PropViewTest, APropsPictureFillsItsFrameKeepingItsAspect) {
    QImage image = canvas();
    QPainter p(&image);
    // A frame twice as wide as the picture's aspect: the picture is centred, as tall as the frame.
    MacPropImageView{.placement = box()}.paint(p, QRectF(0, 0, 200, 110), pictures);
    // Painting is ended before the pixels are read, here and in the tests below.
    p.end();
    // The 120 wide picture keeps its scale at height 110 and leaves (200 - 120) / 2 = 40 on either
    // side. It spans x 40 to 160, so 20 is clear and 45 lies just inside the left edge.
    EXPECT_TRUE(same(image.pixelColor(100, 55), kPropRed));
    EXPECT_EQ(image.pixelColor(20, 55).alpha(), 0) << "left of the centred picture";
    EXPECT_TRUE(same(image.pixelColor(45, 55), kPropRed));
}

TEST_F(PropViewTest, AFrontCoverWithoutAFrontPictureShowsOnlyTheBottomShareOfTheProp) {
    // A prop 110 pt high at fraction 0.6: the bottom 66 pt show, the top 44 pt stay clear.
    MacPropPlacement placement = box();
    placement.rest->frontMaskAssetName.reset();
    QImage image = canvas();
    QPainter p(&image);
    MacPropFrontCoverView{.placement = placement, .fraction = 0.6}.paint(p, QRectF(0, 0, 120, 110), pictures, nullptr);
    p.end();
    // Rows 42 and 46 lie on either side of the cut at 110 - 0.6 * 110 = 44, so a shift of a few
    // points fails the test.
    EXPECT_EQ(image.pixelColor(60, 42).alpha(), 0);
    EXPECT_TRUE(same(image.pixelColor(60, 46), kPropRed));
    EXPECT_TRUE(same(image.pixelColor(60, 108), kPropRed));
    EXPECT_EQ((MacPropFrontCoverView{.placement = placement, .fraction = 0.6}.coverRect(QRectF(0, 0, 120, 110))),
              QRectF(0, 44, 120, 66));
}

TEST_F(PropViewTest, TheBoxsFrontPictureIsShownWholeWhenTheCheckPasses) {
    // Passes for the front's name without a custom path, so the cover must ask for exactly that.
    auto check = [](std::string_view name, const std::optional<std::string>& custom) {
        return name == "TestBoxFront" && !custom;
    };
    MacPropPlacement placement = box();
    placement.rest->frontMaskAssetName = "TestBoxFront";
    QImage image = canvas();
    QPainter p(&image);
    MacPropFrontCoverView{.placement = placement, .fraction = 0.6}.paint(p, QRectF(0, 0, 120, 110), pictures, check);
    p.end();
    // Row 5 lies above the cut at 44, where a cropped cover would be clear.
    EXPECT_TRUE(same(image.pixelColor(60, 5), kFrontBlue)) << "the whole front, fraction unused";
    EXPECT_TRUE(same(image.pixelColor(60, 100), kFrontBlue));
}

TEST_F(PropViewTest, AFrontPictureThatDoesNotLoadFallsBackToTheCroppedProp) {
    MacPropPlacement placement = box();
    // The check below says yes to any name, but the folder has no such picture. A passed check
    // alone must not leave the cover empty.
    placement.rest->frontMaskAssetName = "NoSuchFront";
    QImage image = canvas();
    QPainter p(&image);
    MacPropFrontCoverView{.placement = placement, .fraction = 0.6}.paint(
        p, QRectF(0, 0, 120, 110), pictures, [](std::string_view, const std::optional<std::string>&) { return true; });
    p.end();
    EXPECT_EQ(image.pixelColor(60, 20).alpha(), 0);
    EXPECT_TRUE(same(image.pixelColor(60, 100), kPropRed));
}

TEST_F(PropViewTest, TheTreeRimIsFittedIntoItsFrame) {
    QImage image = canvas();
    QPainter p(&image);
    // The 50 by 20 rim has the frame's 5:2 aspect, so it doubles in size and fills the frame; row
    // 45 is below it.
    MacTreeTopFrontRimView{.assetName = "TestRim", .size = Size{100, 40}}.paint(p, QRectF(0, 0, 100, 40), pictures);
    p.end();
    EXPECT_TRUE(same(image.pixelColor(50, 20), kFrontBlue));
    EXPECT_EQ(image.pixelColor(50, 45).alpha(), 0);
}

TEST(PropEnclosureMaskTest, TheMaskAsksForTheLongerSidePlus400AndFollowsThePolygon) {
    const QRectF area(0, 0, 300, 200);
    // The longer side is 300, and 300 + 400 = 700.
    EXPECT_EQ(MacPropEnclosureMaskShape::margin(area), 700);
    const MacPropEnclosureClip clip{.propID = "box",
                                    .propRect = Rect{100, 50, 120, 110},
                                    .normalizedOccluder = Rect{0, 0.4, 1, 0.6},
                                    .pivotAnchorX = 0.5,
                                    .pivotAnchorY = 1};
    const QPainterPath path = MacPropEnclosureMaskShape{.clip = clip}.path(area);
    const auto polygon = clip.maskPolygon(700);
    // Stops the test before the loop could index past the path's end. The path may hold more
    // elements than the polygon has points, so the sizes needn't be equal.
    ASSERT_GE(path.elementCount(), static_cast<int>(polygon.size()));
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        EXPECT_DOUBLE_EQ(path.elementAt(static_cast<int>(i)).x, polygon[i].x) << i;
        EXPECT_DOUBLE_EQ(path.elementAt(static_cast<int>(i)).y, polygon[i].y) << i;
    }
    // Below the box the pet is cut; above it the pet shows.
    EXPECT_FALSE(path.contains(QPointF(160, 300)));
    EXPECT_TRUE(path.contains(QPointF(160, 60)));
    // Without a clip nothing is cut.
    EXPECT_EQ(MacPropEnclosureMaskShape{}.path(area).boundingRect(), area);
}

TEST_F(PropViewTest, AHitShapeMissesTheTransparentCornerOfItsPicture) {
    const QRectF frame(0, 0, 100, 100);
    const QPainterPath path = MacPropHitShape{.placement = {.id = "yarn", .assetName = "HitDisc"}}.path(frame, silhouettes);
    EXPECT_TRUE(path.contains(QPointF(50, 50)));
    // (3, 3) is about 66 from the centre (50, 50), outside the disc's radius of 50 though inside
    // the frame.
    EXPECT_FALSE(path.contains(QPointF(3, 3)));
    // A picture without a silhouette is hit over its whole frame.
    const QPainterPath whole = MacPropHitShape{.placement = {.id = "x", .assetName = "Missing"}}.path(frame, silhouettes);
    EXPECT_TRUE(whole.contains(QPointF(3, 3)));
}

TEST_F(PropViewTest, APropDrawnFromItsOwnFileIsHitTestedAgainstThatPicture) {
    // Its asset name is not in the bundle; its own file is a disc with clear corners.
    const std::filesystem::path own = art.dir() / "elsewhere";
    std::filesystem::create_directories(own);
    const std::string file = (own / "custom.png").string();
    // Without the file the shape would fall back to the whole frame, and the corner check below
    // would fail for a misleading reason.
    ASSERT_TRUE(disc(100, kPropRed).save(QString::fromStdString(file)));
    const MacPropPlacement placement{
        .id = "custom", .assetName = "NotInBundle", .rect = Rect{0, 0, 100, 100}, .customImagePath = file};
    const QPainterPath path = MacPropHitShape{.placement = placement}.path(QRectF(0, 0, 100, 100), silhouettes);
    EXPECT_TRUE(path.contains(QPointF(50, 50)));
    EXPECT_FALSE(path.contains(QPointF(3, 3))) << "the clear corner of the drawn picture lets clicks through";
    // The drawn row agrees.
    const auto row = PlaygroundPropRow::make(placement, {}, {}, false);
    // The placement's rectangle starts at the origin, so these are the same points as in the
    // picture.
    EXPECT_TRUE(row.contains({50, 50}, silhouettes));
    EXPECT_FALSE(row.contains({3, 3}, silhouettes));
    // An unreadable own file: the asset name's silhouette, here none, so the whole frame.
    const MacPropPlacement broken{.id = "b", .assetName = "NotInBundle", .rect = Rect{0, 0, 100, 100},
                                  .customImagePath = (own / "missing.png").string()};
    EXPECT_TRUE(MacPropHitShape{.placement = broken}.path(QRectF(0, 0, 100, 100), silhouettes).contains(QPointF(3, 3)));
}

TEST_F(PropViewTest, AMatsLabelDiffersFromAnyOtherProps) {
    MacPropPlacement mat = box();
    // The flag is the one difference between the two placements, so the label can't depend on the
    // name or the picture.
    mat.isMat = true;
    const QString matLabel = MacPropImageView{.placement = mat}.accessibilityLabel();
    const QString propLabel = MacPropImageView{.placement = box()}.accessibilityLabel();
    EXPECT_NE(matLabel, propLabel);
    EXPECT_EQ(matLabel, QStringLiteral("猫窝（可以沿屏幕底边拖动换位置）"));
    EXPECT_EQ(propLabel, QStringLiteral("摆件（可以沿屏幕底边拖动换位置）"));
}

TEST_F(PropViewTest, TheLoaderFindsOnlyDecodablePicturesInsideTheFolderWithinTheSizeLimit) {
    // The bundle is a subfolder so that a real picture can lie next to it, outside the folder but
    // still on disk.
    const std::filesystem::path inner = art.dir() / "bundle";
    std::filesystem::create_directories(inner);
    DirectoryResourceFolder bundle(inner);
    ASSERT_TRUE(solid(10, 10, kPropRed).save(QString::fromStdString((inner / "Good.png").string())));
    // Outside the folder, reachable only by escaping it.
    ASSERT_TRUE(solid(10, 10, kPropRed).save(QString::fromStdString((art.dir() / "Outside.png").string())));
    ASSERT_TRUE(solid(4097, 1, kPropRed).save(QString::fromStdString((inner / "Huge.png").string())));
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // loader looks.
    std::ofstream(inner / "Broken.png") << "not a picture";
    const auto loader = macPropImageLoader(bundle);
    EXPECT_TRUE(loader("Good"));
    EXPECT_FALSE(loader("Missing"));
    // This file exists and decodes, so the refusal must come from its place outside the folder.
    EXPECT_FALSE(loader("../Outside"));
    EXPECT_FALSE(loader("Huge"));
    EXPECT_FALSE(loader("Broken"));
    EXPECT_FALSE(loader(""));
}

TEST_F(PropViewTest, AnOwnPictureThatDoesNotDecodeOrIsTooLargeDrawsTheAssetsPicture) {
    const std::filesystem::path bad = art.dir() / "bad.png";
    std::ofstream(bad) << "not a picture";
    MacPropPlacement placement = box();
    placement.customImagePath = bad.string();
    EXPECT_EQ(pictures.placementPicture(placement), pictures.asset("TestBox"));
    // If both lookups gave null, the comparison above would pass without proving anything.
    ASSERT_NE(pictures.asset("TestBox"), nullptr);
    // Nor is an own picture past the size limit decoded.
    const std::filesystem::path huge = art.dir() / "huge.png";
    // At 4097 by 1 it has fewer pixels than the 120 by 110 box (13200), which does load, so the
    // limit concerns the length of a side and not the area.
    ASSERT_TRUE(solid(4097, 1, kPropRed).save(QString::fromStdString(huge.string())));
    EXPECT_EQ(pictures.file(huge.string()), nullptr);
    placement.customImagePath = huge.string();
    // The refused file gives null by itself, and the placement then draws its asset instead of
    // nothing.
    EXPECT_EQ(pictures.placementPicture(placement), pictures.asset("TestBox"));
}

}  // namespace
}  // namespace nappaw::test
