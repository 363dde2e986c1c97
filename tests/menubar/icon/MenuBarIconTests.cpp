// The tray head: which variant a state shows, and its pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "menubar/icon/MacMenuBarIcon.hpp"
#include "menubar/icon/view/QtMenuBarIconRenderer.hpp"

namespace nappaw {
namespace {

// Checks the tray head in layers: the choice of variant from presence, update and scheme, the
// place of the canvas inside a square picture, and the drawn pixels. Points are given in the
// head's design units and turned into pixels by two helpers, one fixed at 44 px and one for any
// size. The panel tests paint the head over black or white and measure contrast by luma, since
// there the colour seen matters and not just the alpha. The last tests cover the update dot and
// the set of sizes handed over.
struct VariantCase {
    bool isOnMac;
    bool badge;
    bool dark;
    MenuBarHeadShape shape;
    MenuBarHeadInk ink;
};

class MenuBarIconVariants : public ::testing::TestWithParam<VariantCase> {};

TEST_P(MenuBarIconVariants, FollowPresenceUpdateAndScheme) {
    const auto& c = GetParam();
    const auto variant = MacMenuBarIcon::variant(c.isOnMac, c.badge, c.dark);
    EXPECT_EQ(variant.shape, c.shape);
    // The badge passes straight through; in the table, shape follows presence alone and ink
    // follows the scheme alone.
    EXPECT_EQ(variant.badged, c.badge);
    EXPECT_EQ(variant.ink, c.ink);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MenuBarIconVariants,
    ::testing::Values(VariantCase{true, false, false, MenuBarHeadShape::filled, MenuBarHeadInk::black},
                      VariantCase{false, false, false, MenuBarHeadShape::outline, MenuBarHeadInk::black},
                      VariantCase{true, true, false, MenuBarHeadShape::filled, MenuBarHeadInk::black},
                      VariantCase{false, true, true, MenuBarHeadShape::outline, MenuBarHeadInk::white},
                      VariantCase{true, false, true, MenuBarHeadShape::filled, MenuBarHeadInk::white}));

TEST(MenuBarIconCanvas, IsCentredInEverySquare) {
    const Rect at22 = MacMenuBarIcon::canvasInSquarePx(22);
    EXPECT_EQ(at22, Rect(0, 2, 22, 18));
    const Rect at44 = MacMenuBarIcon::canvasInSquarePx(44);
    EXPECT_EQ(at44, Rect(0, 4, 44, 36));
    // At 16 px the height is 16 * 18 / 22 = 13.09, not a whole number, so centring and proportion
    // are checked instead of exact coordinates.
    const Rect at16 = MacMenuBarIcon::canvasInSquarePx(16);
    EXPECT_DOUBLE_EQ(at16.minY() * 2 + at16.height(), 16.0);
    EXPECT_DOUBLE_EQ(at16.width() / at16.height(), 22.0 / 18.0);
}

// Pixels are looked up by design units on the 44 px picture (2 px per canvas point).
QPoint designPixel(double ux, double uy) {
    // A design of 24 by 20 units fills a canvas of 22 by 18 points. For example, (12, 14.5) gives
    // x = 22 and y = 26.1 + 4 = 30.1, so pixel (22, 30).
    const Rect canvas = MacMenuBarIcon::canvasInSquarePx(44);
    const double x = ux * 22.0 / 24.0 * 2 + canvas.minX();
    const double y = uy * 18.0 / 20.0 * 2 + canvas.minY();
    return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
}

QImage head(MenuBarHeadShape shape, bool badged, MenuBarHeadInk ink = MenuBarHeadInk::black) {
    return QtMenuBarIconRenderer::renderImage({shape, badged, ink}, 44);
}

TEST(MenuBarIconPixels, FilledHeadHasClearEyeHolesAndSolidFaceAndPaws) {
    const QImage image = head(MenuBarHeadShape::filled, false);
    ASSERT_EQ(image.size(), QSize(44, 44));
    // The sample points mirror each other about x = 12, the middle of the 24 units: 9.6 and 14.4
    // for the eyes, 3.15 and 20.85 for the paws.
    EXPECT_EQ(qAlpha(image.pixel(designPixel(9.6, 11.1))), 0) << "left eye hole";
    EXPECT_EQ(qAlpha(image.pixel(designPixel(14.4, 11.1))), 0) << "right eye hole";
    const QRgb face = image.pixel(designPixel(12, 14.5));
    EXPECT_EQ(qAlpha(face), 255);
    EXPECT_EQ(qRed(face), 0);
    EXPECT_EQ(qAlpha(image.pixel(designPixel(3.15, 16.35))), 255) << "left paw";
    EXPECT_EQ(qAlpha(image.pixel(designPixel(20.85, 16.35))), 255) << "right paw";
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

TEST(MenuBarIconPixels, OutlineHeadIsHollowWithLineEyes) {
    const QImage image = head(MenuBarHeadShape::outline, false);
    EXPECT_EQ(qAlpha(image.pixel(designPixel(12, 14.5))), 0) << "the face is open";
    EXPECT_GT(qAlpha(image.pixel(designPixel(9.6, 11.8))), 200) << "closed left eye";
    EXPECT_GT(qAlpha(image.pixel(designPixel(14.4, 11.8))), 200) << "closed right eye";
    EXPECT_EQ(qAlpha(image.pixel(designPixel(2.0, 16.35))), 0) << "no paws";
}

TEST(MenuBarIconPixels, DarkSchemeDrawsTheHeadWhite) {
    const QImage image = head(MenuBarHeadShape::filled, false, MenuBarHeadInk::white);
    const QRgb face = image.pixel(designPixel(12, 14.5));
    EXPECT_EQ(qAlpha(face), 255);
    EXPECT_EQ(qRed(face), 255);
    EXPECT_EQ(qBlue(face), 255);
}

// The panel need not follow the desktop's scheme: whatever colour the head is inked in, on a
// black and on a white panel its edge and its eyes stand out.
using PanelCase = std::tuple<MenuBarHeadShape, MenuBarHeadInk, QRgb, int>;  // shape, ink, panel, size

int lumaOf(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }
// Luma runs from 0 for black to 255 for white. As 128 is more than half of that, no single grey
// contrasts with both: 128 stands out from black but is just 127 away from white.
bool contrastsClearly(QRgb a, QRgb b) { return std::abs(lumaOf(a) - lumaOf(b)) >= 128; }

// Design units to pixels in a square picture of sizePx.
QPoint designPixelAt(int sizePx, double ux, double uy) {
    const Rect canvas = MacMenuBarIcon::canvasInSquarePx(sizePx);
    const double x = ux * canvas.width() / MacMenuBarIcon::kDesignUnits.width + canvas.minX();
    const double y = uy * canvas.height() / MacMenuBarIcon::kDesignUnits.height + canvas.minY();
    return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
}

class MenuBarIconOnPanel : public ::testing::TestWithParam<PanelCase> {
protected:
    void SetUp() override {
        const auto& [shape, ink, panel, size] = GetParam();
        icon = QtMenuBarIconRenderer::renderImage({shape, false, ink}, size);
        // The head is kept twice. The icon's alpha tells where the head is, and this copy,
        // flattened onto the panel, tells what is seen: an edge pixel in the panel's own colour is
        // present in the first and invisible in the second.
        shown = QImage(icon.size(), QImage::Format_RGB32);
        shown.fill(panel);
        QPainter painter(&shown);
        painter.drawImage(0, 0, icon);
    }

    // Walks from `from` in steps of `step` to the picture's first pixel, then looks around
    // it, a few pixels each way, for one that stands out from the panel.
    bool edgeStandsOut(QPoint from, QPoint step) const {
        const QRgb panel = std::get<2>(GetParam());
        // The search radius grows with the picture: 3 px at 16, 4 px at 22 and 6 px at 44.
        const int reachPx = 2 + icon.width() / 11;
        QPoint at = from;
        while (icon.rect().contains(at) && qAlpha(icon.pixel(at)) == 0) at += step;
        // The walk left the picture without meeting the head, which counts as a lost edge.
        if (!icon.rect().contains(at)) return false;
        for (int dy = -reachPx; dy <= reachPx; ++dy) {
            for (int dx = -reachPx; dx <= reachPx; ++dx) {
                const QPoint near = at + QPoint(dx, dy);
                // Keeps to a disc around the found pixel and inside the picture, since pixel()
                // needs valid coordinates.
                if (dx * dx + dy * dy > reachPx * reachPx || !shown.rect().contains(near)) continue;
                if (contrastsClearly(shown.pixel(near), panel)) return true;
            }
        }
        return false;
    }

    QImage icon;
    QImage shown;
};

TEST_P(MenuBarIconOnPanel, EdgeAllRoundStandsOutFromThePanel) {
    const int size = std::get<3>(GetParam());
    std::vector<std::string> lost;
    // Cheeks (and paws) across the rows from under the crown to the chin, from both sides.
    for (int y = designPixelAt(size, 0, 8).y(); y <= designPixelAt(size, 0, 17).y(); ++y) {
        // With 24 by 20 design units, the rows at 44 px run from 18 to 34: 8 * 1.8 + 4 = 18.4 and
        // 17 * 1.8 + 4 = 34.6.
        if (!edgeStandsOut({0, y}, {1, 0})) lost.push_back("left of row " + std::to_string(y));
        if (!edgeStandsOut({size - 1, y}, {-1, 0})) lost.push_back("right of row " + std::to_string(y));
    }
    // Ears and crown, from above.
    for (int x = designPixelAt(size, 7.5, 0).x(); x <= designPixelAt(size, 16.5, 0).x(); ++x) {
        if (!edgeStandsOut({x, 0}, {0, 1})) lost.push_back("top of column " + std::to_string(x));
    }
    EXPECT_TRUE(lost.empty()) << "the edge melts into the panel at " << ::testing::PrintToString(lost);
}

TEST_P(MenuBarIconOnPanel, EyesStandOutFromTheFace) {
    const auto& [shape, ink, panel, size] = GetParam();
    const QRgb inkRgb = ink == MenuBarHeadInk::white ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    // Around each eye: the filled head's hole, the outline head's closed-eye line.
    for (const double left : {8.0, 12.8}) {
        const QPoint from = designPixelAt(size, left, 9.6);
        const QPoint to = designPixelAt(size, left + 3.2, 12.9);
        // The box has to contain both a pixel close to the ink and one far from it. With a black
        // filled head on a black panel, the clear eye hole shows black again, so without something
        // lighter around it the eye would be lost.
        bool inked = false;
        bool apart = false;
        for (int y = from.y(); y <= to.y(); ++y) {
            for (int x = from.x(); x <= to.x(); ++x) {
                const QRgb c = shown.pixel(x, y);
                inked = inked || std::abs(lumaOf(c) - lumaOf(inkRgb)) < 64;
                apart = apart || contrastsClearly(c, inkRgb);
            }
        }
        EXPECT_TRUE(inked && apart) << "eye at " << left << ": inked " << inked << ", set apart " << apart;
    }
}

std::string panelCaseName(const ::testing::TestParamInfo<PanelCase>& info) {
    const auto& [shape, ink, panel, size] = info.param;
    // Gives names such as filledBlackOnWhite22, one for each combination. Any red in the panel
    // colour reads as white, which is enough for the two panels used.
    return std::string(shape == MenuBarHeadShape::filled ? "filled" : "outline") +
           (ink == MenuBarHeadInk::white ? "White" : "Black") + "On" + (qRed(panel) ? "White" : "Black") +
           std::to_string(size);
}

// Combine yields 2 * 2 * 2 * 3 = 24 cases, and each of the two panel tests runs on all of them.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuBarIconOnPanel,
    ::testing::Combine(::testing::Values(MenuBarHeadShape::filled, MenuBarHeadShape::outline),
                       ::testing::Values(MenuBarHeadInk::black, MenuBarHeadInk::white),
                       ::testing::Values(qRgb(0, 0, 0), qRgb(255, 255, 255)), ::testing::Values(16, 22, 44)),
    panelCaseName);

class MenuBarIconBadge : public ::testing::TestWithParam<MenuBarHeadShape> {};

TEST_P(MenuBarIconBadge, RedDotSitsInATransparentRing) {
    const QImage plain = head(GetParam(), false);
    const QImage badged = head(GetParam(), true);
    // Dot centre: canvas (18.8, 3.4), 2 px per point.
    const Rect canvas = MacMenuBarIcon::canvasInSquarePx(44);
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
            // Leaves out 0.8 px at each side of the ring, where smoothing mixes colours; of a ring
            // 1.1 pt or 2.2 px wide, a band of 0.6 px remains. Distances are measured from pixel
            // centres, hence the 0.5 above.
            if (d < dotRadius + 0.8 || d > ringRadius - 0.8) continue;
            // Places the plain head does not cover would be clear with or without a ring, so they
            // prove nothing.
            if (qAlpha(plain.pixel(x, y)) < 128) continue;
            ++headPixelsInRing;
            EXPECT_EQ(qAlpha(badged.pixel(x, y)), 0) << x << "," << y;
        }
    }
    // Without this check the loop would also pass if it had met no head pixel at all.
    EXPECT_GT(headPixelsInRing, 0) << "the ring crosses the head's ear";
    // Away from the dot the head is untouched.
    EXPECT_EQ(badged.pixel(designPixel(9.6, 11.8)), plain.pixel(designPixel(9.6, 11.8)));
}

INSTANTIATE_TEST_SUITE_P(Shapes, MenuBarIconBadge,
                         ::testing::Values(MenuBarHeadShape::filled, MenuBarHeadShape::outline));

TEST(MenuBarIconRenderer, GivesEverySizeInItsOwnColours) {
    QtMenuBarIconRenderer renderer;
    const auto plain = renderer.render({MenuBarHeadShape::filled, false, MenuBarHeadInk::black});
    EXPECT_FALSE(plain.isMask) << "the outline's colour counts: a host must not tint it away";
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
    // The last size has to be 44 px for this index, which counts row by row: pixel (22, 30) is
    // entry 30 * 44 + 22 = 1342. The point is on the solid face, so it is fully opaque.
    EXPECT_EQ(big.argb[static_cast<std::size_t>(designPixel(12, 14.5).y() * 44 + designPixel(12, 14.5).x())],
              drawn.pixel(designPixel(12, 14.5)));
}

}  // namespace
}  // namespace nappaw
