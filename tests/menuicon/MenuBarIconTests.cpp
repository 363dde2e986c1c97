// The tray head: which variant a state shows, and its pixels.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

#include "menubar/icon/MacMenuBarIcon.hpp"
#include "menubar/icon/view/QtMenuBarIconRenderer.hpp"

namespace nappaw {
namespace {

// Filled by position in the table below, inputs first and expected results after, so the leading
// bools must keep their order.
struct VariantCase {
    bool isOnMac;
    bool badge;
    bool dark;
    MenuBarHeadShape shape;
    MenuBarHeadInk ink;
    bool isMask;
};

class MenuBarIconVariants : public ::testing::TestWithParam<VariantCase> {};

TEST_P(MenuBarIconVariants, FollowPresenceUpdateAndScheme) {
    const auto& c = GetParam();
    const auto variant = MacMenuBarIcon::variant(c.isOnMac, c.badge, c.dark);
    EXPECT_EQ(variant.shape, c.shape);
    EXPECT_EQ(variant.badged, c.badge);
    EXPECT_EQ(variant.ink, c.ink);
    EXPECT_EQ(variant.isMask(), c.isMask);
}

// In these rows the shape follows isOnMac, the ink follows the dark flag and isMask is the
// opposite of the badge. A dark head without a badge is still a mask: {true, false, true} gives
// filled, white, true.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuBarIconVariants,
    ::testing::Values(VariantCase{true, false, false, MenuBarHeadShape::filled, MenuBarHeadInk::black, true},
                      VariantCase{false, false, false, MenuBarHeadShape::outline, MenuBarHeadInk::black, true},
                      VariantCase{true, true, false, MenuBarHeadShape::filled, MenuBarHeadInk::black, false},
                      VariantCase{false, true, true, MenuBarHeadShape::outline, MenuBarHeadInk::white, false},
                      VariantCase{true, false, true, MenuBarHeadShape::filled, MenuBarHeadInk::white, true}));

// The canvas is 22 by 18 points, scaled to the square's full width and centred in its height: at
// 22 px it leaves 2 px above and below, at 44 px it leaves 4.
TEST(MenuBarIconCanvas, IsCentredInEverySquare) {
    const Rect at22 = MacMenuBarIcon::canvasInSquarePx(22);
    EXPECT_EQ(at22, Rect(0, 2, 22, 18));
    const Rect at44 = MacMenuBarIcon::canvasInSquarePx(44);
    EXPECT_EQ(at44, Rect(0, 4, 44, 36));
    const Rect at16 = MacMenuBarIcon::canvasInSquarePx(16);
    // At 16 px the height is 16 * 18 / 22, about 13.09, so the offset is fractional. Margins are
    // equal when twice the top margin plus the height fills the square.
    EXPECT_DOUBLE_EQ(at16.minY() * 2 + at16.height(), 16.0);
    EXPECT_DOUBLE_EQ(at16.width() / at16.height(), 22.0 / 18.0);
}

// Pixels are looked up by design units on the 44 px picture (2 px per canvas point).
QPoint designPixel(double ux, double uy) {
    // The design grid of 24 by 20 units is squeezed onto the 22 by 18 point canvas. Unit (12,
    // 14.5) becomes x = 22 and y = 26.1 + 4 = 30.1, so the pixel is (22, 30).
    const Rect canvas = MacMenuBarIcon::canvasInSquarePx(44);
    const double x = ux * 22.0 / 24.0 * 2 + canvas.minX();
    const double y = uy * 18.0 / 20.0 * 2 + canvas.minY();
    return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
}

QImage head(MenuBarHeadShape shape, bool badged, MenuBarHeadInk ink = MenuBarHeadInk::black) {
    return QtMenuBarIconRenderer::renderImage({shape, badged, ink}, 44);
}

// Most checks want an alpha of exactly 0 or 255, so the sample points have to lie well inside the
// shapes, away from partly covered edge pixels.
TEST(MenuBarIconPixels, FilledHeadHasClearEyeHolesAndSolidFaceAndPaws) {
    const QImage image = head(MenuBarHeadShape::filled, false);
    ASSERT_EQ(image.size(), QSize(44, 44));
    EXPECT_EQ(qAlpha(image.pixel(designPixel(9.6, 11.1))), 0) << "left eye hole";
    EXPECT_EQ(qAlpha(image.pixel(designPixel(14.4, 11.1))), 0) << "right eye hole";
    const QRgb face = image.pixel(designPixel(12, 14.5));
    EXPECT_EQ(qAlpha(face), 255);
    EXPECT_EQ(qRed(face), 0);
    EXPECT_EQ(qAlpha(image.pixel(designPixel(3.15, 16.35))), 255) << "left paw";
    EXPECT_EQ(qAlpha(image.pixel(designPixel(20.85, 16.35))), 255) << "right paw";
    // The corner lies above the canvas, which starts 4 px down, so nothing may be drawn there.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

TEST(MenuBarIconPixels, OutlineHeadIsHollowWithLineEyes) {
    const QImage image = head(MenuBarHeadShape::outline, false);
    EXPECT_EQ(qAlpha(image.pixel(designPixel(12, 14.5))), 0) << "the face is open";
    // A thin stroke may cover a pixel only in part, hence a threshold of 200 instead of 255. The
    // point is 0.7 units lower than the filled head's eye hole.
    EXPECT_GT(qAlpha(image.pixel(designPixel(9.6, 11.8))), 200) << "closed left eye";
    EXPECT_GT(qAlpha(image.pixel(designPixel(14.4, 11.8))), 200) << "closed right eye";
    EXPECT_EQ(qAlpha(image.pixel(designPixel(3.15, 16.35))), 0) << "no paws";
}

TEST(MenuBarIconPixels, DarkSchemeDrawsTheHeadWhite) {
    const QImage image = head(MenuBarHeadShape::filled, false, MenuBarHeadInk::white);
    const QRgb face = image.pixel(designPixel(12, 14.5));
    EXPECT_EQ(qAlpha(face), 255);
    EXPECT_EQ(qRed(face), 255);
    EXPECT_EQ(qBlue(face), 255);
}

class MenuBarIconBadge : public ::testing::TestWithParam<MenuBarHeadShape> {};

TEST_P(MenuBarIconBadge, RedDotSitsInATransparentRing) {
    const QImage plain = head(GetParam(), false);
    const QImage badged = head(GetParam(), true);
    // Dot centre: canvas (18.8, 3.4), 2 px per point.
    const Rect canvas = MacMenuBarIcon::canvasInSquarePx(44);
    // With the canvas starting at (0, 4) the centre is (37.6, 10.8) in pixels, and the casts below
    // pick pixel (37, 10).
    const double cx = (MacMenuBarIcon::kBadgeDotPt.midX()) * 2 + canvas.minX();
    const double cy = (MacMenuBarIcon::kBadgeDotPt.midY()) * 2 + canvas.minY();
    const QRgb dot = badged.pixel(static_cast<int>(cx), static_cast<int>(cy));
    EXPECT_EQ(qAlpha(dot), 255);
    EXPECT_EQ(qRed(dot), 255);
    EXPECT_EQ(qGreen(dot), 59);
    EXPECT_EQ(qBlue(dot), 48);

    // Inside the ring (between the dot's edge and 1.1 pt beyond it) the head is cut away.
    const double dotRadius = MacMenuBarIcon::kBadgeDotPt.width() / 2 * 2;
    const double ringRadius = dotRadius + MacMenuBarIcon::kBadgeRingPt * 2;
    int headPixelsInRing = 0;
    for (int y = 0; y < 44; ++y) {
        for (int x = 0; x < 44; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // Pixels near either edge of the ring may be partly covered, so 0.8 px is left out on
            // both sides. Of a ring 2.2 px wide that leaves a band of 0.6 px to test.
            if (d < dotRadius + 0.8 || d > ringRadius - 0.8) continue;
            // Where the plain head is mostly empty there is nothing to cut away, so such pixels
            // are not counted.
            if (qAlpha(plain.pixel(x, y)) < 128) continue;
            ++headPixelsInRing;
            EXPECT_EQ(qAlpha(badged.pixel(x, y)), 0) << x << "," << y;
        }
    }
    // Without this count the loop could pass having checked no pixel at all.
    EXPECT_GT(headPixelsInRing, 0) << "the ring crosses the head's ear";
    // Away from the dot the head is untouched.
    EXPECT_EQ(badged.pixel(designPixel(9.6, 11.8)), plain.pixel(designPixel(9.6, 11.8)));
}

INSTANTIATE_TEST_SUITE_P(Shapes, MenuBarIconBadge,
                         ::testing::Values(MenuBarHeadShape::filled, MenuBarHeadShape::outline));

TEST(MenuBarIconRenderer, GivesEverySizeAndMarksPlainHeadsAsMasks) {
    QtMenuBarIconRenderer renderer;
    const auto plain = renderer.render({MenuBarHeadShape::filled, false, MenuBarHeadInk::black});
    EXPECT_TRUE(plain.isMask);
    ASSERT_EQ(plain.pixmaps.size(), MacMenuBarIcon::kPixmapSizesPx.size());
    for (std::size_t i = 0; i < plain.pixmaps.size(); ++i) {
        const int side = MacMenuBarIcon::kPixmapSizesPx[i];
        EXPECT_EQ(plain.pixmaps[i].sizePx, side);
        EXPECT_EQ(plain.pixmaps[i].argb.size(), static_cast<std::size_t>(side * side));
    }
    const auto dotted = renderer.render({MenuBarHeadShape::filled, true, MenuBarHeadInk::black});
    EXPECT_FALSE(dotted.isMask);
    EXPECT_NE(dotted, plain);
    // The 44 px picture handed over is the one drawn.
    const QImage drawn =
        QtMenuBarIconRenderer::renderImage({MenuBarHeadShape::filled, false, MenuBarHeadInk::black}, 44);
    const auto& big = plain.pixmaps.back();
    // Rows are stored one after another: pixel (22, 30) is at index 30 * 44 + 22 = 1342. This
    // relies on 44 being the last entry of kPixmapSizesPx.
    EXPECT_EQ(big.argb[static_cast<std::size_t>(designPixel(12, 14.5).y() * 44 + designPixel(12, 14.5).x())],
              drawn.pixel(designPixel(12, 14.5)));
}

}  // namespace
}  // namespace nappaw
