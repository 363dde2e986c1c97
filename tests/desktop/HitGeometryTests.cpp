/*
 * Checks how a screen point is turned into a hit or a miss on the pet and its furniture. Most
 * tests build a PetHitGeometry, then read its image layout, its display transform or its hit test
 * against silhouettes cached from a fake rasterizer. Others compare the arrival shape with the
 * geometry point by point, and check furniture paths and the furniture chosen for a skin.
 * Distances are written as fractions of the pet size, with y growing downwards.
 */
#include <gtest/gtest.h>

#include "FakeRasterizer.hpp"
#include "desktop/FurnitureHitShape.hpp"
#include "desktop/PetHitGeometry.hpp"
#include "desktop/PlaygroundSilhouetteCache.hpp"
#include "props/MacFurnitureKind.hpp"

namespace nappaw {
namespace {

using S = CharacterState;
using test::FakeRasterizer;
// The pet size in points; at 100, a fraction such as 0.49 reads directly as 49 points.
constexpr double kP = 100;

// Pictures with their left half opaque only, so a mirror shows.
struct HitGeometryTest : ::testing::Test {
    // Declaration order matters: the cache is constructed from the rasterizer and the context from
    // the cache, so each must come after the one it uses.
    FakeRasterizer raster;
    PlaygroundSilhouetteCache cache{raster};
    PetHitContext context{.silhouettes = cache, .catalogForSkin = {}, .skinInUse = {}, .useNewerCatArt = false};

    HitGeometryTest() {
        raster.add("Diz77V4ArtMaster", {100, 100}, [](double u, double) { return u < 0.5 ? 255 : 0; });
        raster.addOpaque("Diz77V4ArtLoaf", {100, 100});
    }
    PetHitGeometry happyCat() const {
        return PetHitGeometry{.skinID = "builtin.77art", .state = S::happy, .petSize = kP};
    }
};

// The picture spans x from -49 to 49 and y from -51 to 47, so it sits 2 points higher than
// centred. That offset gives v = 51 / 98 = 0.52, hence row 33, while u = 49 / 98 = 0.5 gives
// column 32.
TEST_F(HitGeometryTest, HappyCatPictureRectAndCell) {
    const PetHitLayout layout = happyCat().imageLayout(context);
    EXPECT_NEAR(layout.rect.minX(), -0.49 * kP, 1e-9);
    EXPECT_NEAR(layout.rect.minY(), -0.51 * kP, 1e-9);
    EXPECT_NEAR(layout.rect.width(), 0.98 * kP, 1e-9);
    EXPECT_NEAR(layout.rect.height(), 0.98 * kP, 1e-9);
    // The pet's position reads column 32, row 33 of the 64 × 64 grid.
    const double u = (0 - layout.rect.minX()) / layout.rect.width();
    const double v = (0 - layout.rect.minY()) / layout.rect.height();
    EXPECT_EQ(static_cast<int>(u * 64), 32);
    EXPECT_EQ(static_cast<int>(v * 64), 33);
}

struct PointCase {
    const char* name;
    bool facingLeft;
    Point offset;  // from the pet's centre
    bool hits;
};

// Joins the fixture's pictures and context with a parameter, so each case gets a fresh cache.
class HitTransform : public HitGeometryTest, public ::testing::WithParamInterface<PointCase> {};

TEST_P(HitTransform, PointToPictureThroughTheInverse) {
    PetHitGeometry g = happyCat();
    g.facingLeft = GetParam().facingLeft;
    const Point center{500, 300};
    // The offset is added to a centre away from the origin, so an answer that ignored the centre
    // would fail. For leftHalf, x = -30 gives u = (-30 + 49) / 98 = 0.19, well inside the opaque
    // half.
    EXPECT_EQ(g.hitTest(center + GetParam().offset, center, context), GetParam().hits);
}

INSTANTIATE_TEST_SUITE_P(
    Points, HitTransform,
    ::testing::Values(
        // The opaque left half (plus its dilated ring) hits; the right half does not.
        PointCase{"leftHalf", false, {-0.3 * kP, 0}, true}, PointCase{"rightHalf", false, {0.3 * kP, 0}, false},
        // Mirrored: the right side of the screen shows the opaque half.
        PointCase{"mirroredRight", true, {0.3 * kP, 0}, true}, PointCase{"mirroredLeft", true, {-0.3 * kP, 0}, false},
        // 0.46 p below the centre lies inside the picture, 0.48 p outside.
        PointCase{"insideBottom", false, {-0.2 * kP, 0.46 * kP}, true},
        PointCase{"belowBottom", false, {-0.2 * kP, 0.48 * kP}, false},
        PointCase{"aboveTop", false, {-0.2 * kP, -0.52 * kP}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HitGeometryTest, ScaleKeepsTheFeetAndTiltTurnsAboutThem) {
    PetHitGeometry g = happyCat();
    const Point c{0, 0};
    // Squashed to half height about the feet (y = 0.49 p): the top half of the picture is gone.
    g.scale = {1, 0.5};
    // Undoing the squash about y = 49 takes y = -30 to 49 - 79 / 0.5 = -109, above the picture's
    // top at -51. The next point, y = 30, goes to 49 - 19 / 0.5 = 11, inside it.
    EXPECT_FALSE(g.hitTest({-0.3 * kP, -0.3 * kP}, c, context));
    EXPECT_TRUE(g.hitTest({-0.3 * kP, 0.3 * kP}, c, context));
    // A 90° tilt about the feet lays the opaque left half above the feet line's right... turned
    // clockwise on screen: the left half now lies above the feet.
    g.scale = {1, 1};
    g.gazeTiltDegrees = 90;
    const PlaygroundTransform t = g.displayTransform(c);
    // The pivot must stay where it is under the tilt. It lies at 49, slightly below the picture's
    // bottom edge at 47.
    const Point feet = t.apply({0, 0.49 * kP});
    EXPECT_NEAR(feet.x, 0, 1e-9);
    EXPECT_NEAR(feet.y, 0.49 * kP, 1e-9);
    // A point 30 left of the pivot ends up 30 above it: 49 - 30 = 19.
    const Point leftOfFeet = t.apply({-0.3 * kP, 0.49 * kP});
    EXPECT_NEAR(leftOfFeet.x, 0, 1e-9);
    EXPECT_NEAR(leftOfFeet.y, 0.19 * kP, 1e-9);
}

struct ShapeCase {
    const char* name;
    bool facingLeft;
    Size scale;
    double gazeTilt;
    double swingTilt;
};

// Runs the agreement check over poses that combine mirroring, uneven scale and both tilts, since
// an error in the order of those steps may not show when only one is applied.
class HitShapeAgreement : public HitGeometryTest, public ::testing::WithParamInterface<ShapeCase> {};

// The shape the pointer backend tests gives the geometry's own answer at every point
// around the pet, also once moved from the panel's points to the desktop's.
TEST_P(HitShapeAgreement, TheShapeHitsWhereTheGeometryDoes) {
    PetHitGeometry g = happyCat();
    g.facingLeft = GetParam().facingLeft;
    g.scale = GetParam().scale;
    g.gazeTiltDegrees = GetParam().gazeTilt;
    g.swingTiltDegrees = GetParam().swingTilt;
    const Point center{400, 250};
    const auto shape = g.arrivalShape(center, context);
    ASSERT_TRUE(shape);
    const Point panelOrigin{1920, 36};
    // Moves the shape by the panel's origin; the same point shifted by the same amount must then
    // give the same answer.
    const ArrivalHitShape onDesktop = shape->moved(panelOrigin.x, panelOrigin.y);
    int hits = 0;
    // Off the cells' edges, where moving the shape's origin may round either way.
    constexpr double kStart = -0.7 * kP + 0.37;
    for (double y = kStart; y <= 0.7 * kP; y += 1.7) {
        for (double x = kStart; x <= 0.7 * kP; x += 1.7) {
            const Point p = center + Point{x, y};
            const bool expected = g.hitTest(p, center, context);
            hits += expected ? 1 : 0;
            // ASSERT rather than EXPECT, so a mismatch stops at its first point instead of
            // reporting thousands; the message gives the offset from the centre.
            ASSERT_EQ(shape->hits(p), expected) << x << "," << y;
            ASSERT_EQ(onDesktop.hits(p + panelOrigin), expected) << x << "," << y;
        }
    }
    // Two shapes that both miss everywhere would agree as well, so a minimum number of hits is
    // required.
    EXPECT_GT(hits, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Poses, HitShapeAgreement,
    ::testing::Values(ShapeCase{"plain", false, {1, 1}, 0, 0}, ShapeCase{"mirrored", true, {1, 1}, 0, 0},
                      ShapeCase{"squashedTilted", false, {1.2, 0.7}, 17, 0},
                      ShapeCase{"mirroredSwinging", true, {1, 1}, -8, 25}),
    [](const auto& info) { return std::string(info.param.name); });

// A scale of zero width squeezes the pet onto a line. Such a transform has no inverse, so there is
// no way back from a point to the picture and the result is empty.
TEST_F(HitGeometryTest, AFlatPetHasNoShape) {
    PetHitGeometry g = happyCat();
    g.scale = {0, 1};
    EXPECT_FALSE(g.arrivalShape({0, 0}, context));
}

TEST_F(HitGeometryTest, TinyTiltIsIgnoredAndFlatScaleNeverHits) {
    PetHitGeometry g = happyCat();
    g.gazeTiltDegrees = 0.005;
    // The transforms are compared for exact equality: a tilt of 0.005 degrees must be dropped, not
    // merely have a small effect.
    EXPECT_EQ(g.displayTransform({0, 0}), happyCat().displayTransform({0, 0}));
    g.scale = {0, 1};
    EXPECT_FALSE(g.hitTest({0, 0}, {0, 0}, context));
}

TEST_F(HitGeometryTest, SwingTurnsAboutTheTopCentre) {
    PetHitGeometry g = happyCat();
    g.swingTiltDegrees = 30;
    // The swing's pivot is 49 above the centre, unlike the gaze tilt's, which is at the feet. With
    // the centre at (10, 20) it must stay at (10, -29).
    const Point top = g.displayTransform({10, 20}).apply({0, -0.49 * kP});
    EXPECT_NEAR(top.x, 10, 1e-9);
    EXPECT_NEAR(top.y, 20 - 0.49 * kP, 1e-9);
}

// Both layouts use the same state and size and differ only in skin, so the ratios isolate the
// extra squash given to the custom skin. An equal maxY shows that the height is lost from the top.
TEST_F(HitGeometryTest, CustomSkinSquashWidensAndLowersAboutTheBottomLine) {
    PetHitGeometry plain{.skinID = "custom.pack", .state = S::squished, .petSize = kP};
    const PetHitLayout squashed = plain.imageLayout(context);
    plain.skinID = "builtin.77art";
    const PetHitLayout cat = plain.imageLayout(context);
    EXPECT_NEAR(squashed.rect.width() / cat.rect.width(), 1.117, 1e-9);
    EXPECT_NEAR(squashed.rect.height() / cat.rect.height(), 0.847, 1e-9);
    EXPECT_NEAR(squashed.rect.maxY(), cat.rect.maxY(), 1e-9);
}

TEST_F(HitGeometryTest, MissingPicturesFallBackToTheBody) {
    // The fixture registers no picture for this state, so the layout takes the body's narrower
    // rect, starting at -44 rather than -49, and its 60-column grid.
    PetHitGeometry g{.skinID = "builtin.77art", .state = S::dozing, .petSize = kP};
    const PetHitLayout layout = g.imageLayout(context);
    EXPECT_NEAR(layout.rect.minX(), -0.44 * kP, 1e-9);
    EXPECT_EQ(layout.silhouette.gridWidth, 60);
    // The newer sit picture missing falls back to the older one.
    raster.addOpaque("Diz77V4ArtSit", {50, 100});
    context.useNewerCatArt = true;
    g.state = S::idle;
    EXPECT_NEAR(g.imageLayout(context).rect.height(), 1.009 * kP, 1e-9);
}

TEST_F(HitGeometryTest, EmojiSquashIsClampedAroundItsBias) {
    raster.addOpaque("EmojiArtSquish", {100, 100});
    raster.addOpaque("EmojiArtPressFace", {100, 100});
    PetHitGeometry g{.skinID = "builtin.emoji3d", .state = S::squished, .petSize = kP};
    // s = 0.45, β = 1: clamped to −0.15.
    EXPECT_NEAR(g.imageLayout(context).rect.width(), 0.8 * kP * 1.22 * (1 - 0.26 * 0.15), 1e-9);
    g.state = S::glassPress;  // s = 0.55, β = 0.2: 0.35
    // 0.55 - 0.2 = 0.35 passes through unclamped and widens the picture: 80 * 1.07 * 1.091 =
    // 93.39.
    EXPECT_NEAR(g.imageLayout(context).rect.width(), 0.8 * kP * 1.07 * (1 + 0.26 * 0.35), 1e-9);
}

TEST_F(HitGeometryTest, PhotoPictureIsCappedAt1Point2PetSizesWide) {
    // Twice as wide as high, so the width cap of 120 decides and the height follows from the
    // aspect ratio: 120 / 2 = 60.
    raster.addOpaque("ZoduPhotoArtSit", {200, 100});
    PetHitGeometry g{.skinID = "builtin.zodu", .state = S::idle, .petSize = kP};
    const PetHitLayout layout = g.imageLayout(context);
    EXPECT_NEAR(layout.rect.width(), 1.2 * kP, 1e-9);
    EXPECT_NEAR(layout.rect.height(), 0.6 * kP, 1e-9);
}

TEST_F(HitGeometryTest, FurnitureShapeFallsBackToTheDrawnKindAndAddsUnscaledBalls) {
    // The named asset is never registered, which forces the drawn cat tree.
    FurnitureHitShape shape{.kind = MacFurnitureKind::catTree,
                            .treeAssetName = std::string("MissingTree"),
                            .extraBallCenters = {{5, 5}},
                            .extraBallRadius = 3};
    const Rect rect{0, 0, 184, 340};
    const FurnitureHitPath path = shape.path(rect, cache);
    EXPECT_FALSE(path.outline.empty());
    ASSERT_EQ(path.ellipses.size(), 1u);
    // Centre (5, 5) and radius 3 give a box from 2 to 8 on both axes. The radius stays in points
    // although the outline is stretched to the rect.
    EXPECT_EQ(path.ellipses[0], (Rect{2, 2, 6, 6}));
    EXPECT_TRUE(shape.contains({5, 6}, rect, cache));
    // The left post, and the empty corner beside the top shelf.
    EXPECT_TRUE(shape.contains({66, 200}, rect, cache));
    EXPECT_FALSE(shape.contains({170, 100}, rect, cache));
}

struct KindCase {
    const char* skin;
    MacFurnitureKind kind;
};

class FurnitureKindTable : public ::testing::TestWithParam<KindCase> {};

TEST_P(FurnitureKindTable, ForSkin) { EXPECT_EQ(MacFurniture::forSkin(GetParam().skin), GetParam().kind); }

// The last two rows pin the matching rules: a name holding both zodu and emoji gets the dog bed,
// so zodu wins, and upper-case ZODU is not recognised and gets the cat tree like other unmatched
// names.
INSTANTIATE_TEST_SUITE_P(Skins, FurnitureKindTable,
                         ::testing::Values(KindCase{"builtin.zodu", MacFurnitureKind::dogBed},
                                           KindCase{"builtin.pelko", MacFurnitureKind::cushion},
                                           KindCase{"builtin.emoji3d", MacFurnitureKind::cushion},
                                           KindCase{"builtin.77art", MacFurnitureKind::catTree},
                                           KindCase{"builtin.11", MacFurnitureKind::catTree},
                                           KindCase{"custom.tabby", MacFurnitureKind::catTree},
                                           KindCase{"custom.zodu-emoji", MacFurnitureKind::dogBed},
                                           KindCase{"custom.ZODU", MacFurnitureKind::catTree}));

}  // namespace
}  // namespace nappaw
