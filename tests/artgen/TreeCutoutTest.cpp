// The generated cat-tree cut-out read back as the desktop finds it: a "<name>.png" still of
// the resource folder, sized for the tree's frame at twice its points, transparent around
// the tree, and solid where the furniture layout rests the pet on the top platform and on
// the middle perch.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/ResourceFolder.hpp"
#include "props/MacFurnitureLayout.hpp"
#include "support/BuildTree.hpp"

namespace nappaw {
namespace {

namespace fs = std::filesystem;

const fs::path kArtBundle{testsupport::inBuildTree(LUMARO_ART_BUNDLE_IN_TREE)};
constexpr const char* kCutoutName = "MacCatTreeCutout";
// The tree's frame on the desktop, points; the picture is drawn at two pixels a point.
constexpr double kFrameWidthPt = 184;
constexpr double kFrameHeightPt = 340;
constexpr int kPixelsPerPt = 2;
// The hit silhouette's grid of the cut-out (72 × 136 cells) stands for this aspect.
constexpr double kSilhouetteAspect = 92.0 / 170.0;
// The pet's foot line lies this many pet sizes below its position (the clip stage's rule).
constexpr double kFootBelowPosition = 0.47;
// The perches lie this many pet sizes below the pet's position there.
constexpr double kHomeLift = 0.28;
constexpr double kMidLift = 0.3;
// The cushions are cream (no channel below this); the sisal and walnut are darker.
constexpr int kCushionMinChannel = 190;

QImage loadCutout() {
    const DirectoryResourceFolder folder(kArtBundle);
    const auto path = folder.find(kCutoutName, "png");
    if (!path) return {};
    return QImage(QString::fromStdString(path->string())).convertToFormat(QImage::Format_ARGB32);
}

MacFurnitureLayoutInput layoutInput() {
    MacFurnitureLayoutInput in;
    in.canvas = {1440, 860};
    in.normalizedX = 0.8;
    in.petSize = 104;
    in.kind = MacFurnitureKind::catTree;
    return in;
}

// A canvas point to the picture's pixel, the picture filling the tree's rectangle.
QPoint pixelOf(Point canvasPoint) {
    const Rect tree = MacFurnitureLayout::rect(layoutInput());
    const double scale = kPixelsPerPt * kFrameWidthPt / tree.width();
    return {static_cast<int>((canvasPoint.x - tree.minX()) * scale),
            static_cast<int>((canvasPoint.y - tree.minY()) * scale)};
}

TEST(TreeCutout, isAStillOfTheBundleSizedForTheTreeFrame) {
    const QImage image = loadCutout();
    ASSERT_FALSE(image.isNull()) << "no " << kCutoutName << ".png in " << kArtBundle;
    EXPECT_EQ(image.width(), kPixelsPerPt * kFrameWidthPt);
    EXPECT_EQ(image.height(), kPixelsPerPt * kFrameHeightPt);
    // The layout's rectangle and the silhouette's grid both assume this shape, so the
    // aspect-fit picture fills the frame with no letterbox.
    const Size placeholder = MacFurnitureLayout::placeholderSize(MacFurnitureKind::catTree);
    const double aspect = static_cast<double>(image.width()) / image.height();
    EXPECT_DOUBLE_EQ(aspect, placeholder.width / placeholder.height);
    EXPECT_NEAR(aspect, kSilhouetteAspect, 1e-12);
}

TEST(TreeCutout, isTransparentAtItsCorners) {
    const QImage image = loadCutout();
    ASSERT_FALSE(image.isNull());
    const int r = image.width() - 1, b = image.height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(r, 0), QPoint(0, b), QPoint(r, b)})
        EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
}

struct RestPoint {
    std::string name;
    Point (*at)();
};

std::ostream& operator<<(std::ostream& out, const RestPoint& p) { return out << p.name; }

class TreeCutoutRest : public ::testing::TestWithParam<RestPoint> {};

// Where the pet rests, the picture is solid and it is a platform's cream cushion, not a
// gap, an edge, a post or the walnut under it.
TEST_P(TreeCutoutRest, isSolidCushion) {
    const QImage image = loadCutout();
    ASSERT_FALSE(image.isNull());
    const QPoint px = pixelOf(GetParam().at());
    ASSERT_TRUE(image.rect().contains(px)) << px.x() << "," << px.y();
    const QRgb c = image.pixel(px);
    EXPECT_EQ(qAlpha(c), 255) << "pixel " << px.x() << "," << px.y();
    EXPECT_GE(std::min({qRed(c), qGreen(c), qBlue(c)}), kCushionMinChannel)
        << "pixel " << px.x() << "," << px.y() << " is rgb(" << qRed(c) << "," << qGreen(c) << "," << qBlue(c) << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Layout, TreeCutoutRest,
    ::testing::Values(
        RestPoint{"topPerch",
                  [] {
                      const Point p = MacFurnitureLayout::homeSpot(layoutInput());
                      return Point{p.x, p.y + kHomeLift * layoutInput().petSize};
                  }},
        RestPoint{"topPaws",
                  [] {
                      const Point p = MacFurnitureLayout::homeSpot(layoutInput());
                      return Point{p.x, p.y + kFootBelowPosition * layoutInput().petSize};
                  }},
        RestPoint{"middlePerch",
                  [] {
                      const Point p = MacFurnitureLayout::midPerch(layoutInput());
                      return Point{p.x, p.y + kMidLift * layoutInput().petSize};
                  }},
        RestPoint{"middlePaws",
                  [] {
                      const Point p = MacFurnitureLayout::midPerch(layoutInput());
                      return Point{p.x, p.y + kFootBelowPosition * layoutInput().petSize};
                  }},
        // The away pet's pressed spot (78 × 12) sits on the top platform, its centre
        // (−14, −309) from the frame's bottom centre; its ends must land on the cushion too.
        RestPoint{"pressedSpotLeft",
                  [] {
                      const Rect t = MacFurnitureLayout::rect(layoutInput());
                      return Point{t.midX() - 14 - 39, t.maxY() - 309};
                  }},
        RestPoint{"pressedSpotRight",
                  [] {
                      const Rect t = MacFurnitureLayout::rect(layoutInput());
                      return Point{t.midX() - 14 + 39, t.maxY() - 309};
                  }}),
    [](const ::testing::TestParamInfo<RestPoint>& info) { return info.param.name; });

}  // namespace
}  // namespace nappaw
