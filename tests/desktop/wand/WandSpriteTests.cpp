// The wand sprite drawn offscreen: the drawn wand's feathers, bead and stick, the hint's
// faint head and dashed stick, a style's picture and its smaller swing.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>

#include "desktop/SquishPalette.hpp"
#include "desktop/view/WandSpriteView.hpp"

namespace nappaw {
namespace {

// Each test paints a sprite into a transparent image with the sprite's centre at the image's
// centre, then probes single pixels by their offset from that centre, x to the right and y
// downwards. Colour and alpha are judged apart, because the hint shows the same colours at a lower
// opacity. Sway is checked without pixels, by mapping points through the sprite's transform and
// comparing where they land. A picture goes in as a raw pointer, so the QImage has to outlive the
// sprite that draws it.
constexpr QPointF kSpriteCentre(80, 90);

// Painting uses the premultiplied format, then the result is converted to plain ARGB32. The
// conversion divides colour by alpha, so a dash drawn at 0.75 still compares equal to the full
// walnut colour.
QImage renderSprite(const WandSpriteView& sprite) {
    QImage image(160, 180, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    sprite.paint(painter, kSpriteCentre);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Alpha is ignored here, so a faint pixel can pass; tests that care about opacity check qAlpha as
// well. The tolerance leaves room for blending and rounding.
bool isColour(QRgb pixel, PaletteColor c, int tolerance = 12) {
    return std::abs(qRed(pixel) - c.red) <= tolerance && std::abs(qGreen(pixel) - c.green) <= tolerance &&
           std::abs(qBlue(pixel) - c.blue) <= tolerance;
}

// The cast drops the fraction: an offset of -10.5 down from 90 gives 79.5 and reads row 79.
// Offsets must stay within 80 across and 90 down, or the pixel lies outside the image.
QRgb at(const QImage& image, double dx, double dy) {
    return image.pixel(static_cast<int>(kSpriteCentre.x() + dx), static_cast<int>(kSpriteCentre.y() + dy));
}

// A green picture 20 × 60 for a wand style.
QImage greenWand() {
    QImage image(20, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(40, 160, 70));
    return image;
}

// The pivot is a fraction of the size, measured from the top left: {0.5, 0} on a 20 × 60 picture
// is the middle of its top edge.
MacWandStyle wandStyle(Size size, Point pivot) {
    return MacWandStyle{.style = MacPropStyle{.id = "wand1", .assetName = "MacPropWand1", .displayName = "羽毛", .size = size, .customImagePath = std::nullopt},
                        .pivot = pivot,
                        .pendant = {0.5, 0.9}};
}

// The angle (degrees, clockwise) by which the sprite's transform turns a vertical line.
double turnDegrees(const WandSpriteView& sprite) {
    // Subtracting two mapped points cancels the translation and leaves the turn. As y grows
    // downwards, the upward part is a.y − b.y: a 10° turn moves the upper point by about (1.74,
    // −9.85), and atan2(1.74, 9.85) gives +10.
    const QTransform t = sprite.transform(kSpriteCentre);
    const QPointF a = t.map(QPointF(0, 0));
    const QPointF b = t.map(QPointF(0, -10));
    return std::atan2(b.x() - a.x(), a.y() - b.y()) * 180 / std::numbers::pi;
}

TEST(WandSprite, TheDrawnWandHasTwoFeathersABeadAndAStick) {
    const WandSpriteView sprite{};
    EXPECT_FALSE(sprite.drawsImage());
    // The 94 points run from 47 above the centre to 47 below it: 26 of head, then 68 of stick. The
    // last probe at 50 is therefore just past the foot.
    EXPECT_EQ(sprite.size(), QSizeF(14, 94));
    const QImage image = renderSprite(sprite);
    // The head fills the top 26 points (centre 34 above the sprite's centre).
    EXPECT_TRUE(isColour(at(image, -7, -38), SquishPalette::blush)) << std::hex << at(image, -7, -38);
    EXPECT_TRUE(isColour(at(image, 7, -38), SquishPalette::butter)) << std::hex << at(image, 7, -38);
    EXPECT_TRUE(isColour(at(image, 0, -24), SquishPalette::walnut)) << std::hex << at(image, 0, -24);
    // The stick runs down to the bottom, 5 points wide and solid.
    for (const double dy : {-10.0, 10.0, 40.0}) {
        EXPECT_TRUE(isColour(at(image, 0, dy), SquishPalette::walnut)) << dy;
        EXPECT_EQ(qAlpha(at(image, 0, dy)), 255) << dy;
        EXPECT_EQ(qAlpha(at(image, 5, dy)), 0) << dy;
    }
    EXPECT_EQ(qAlpha(at(image, 0, 50)), 0);
}

TEST(WandSprite, TheHintIsAFaintHeadOverSixDashes) {
    const WandSpriteView sprite{.isDashedHint = true};
    // The 104 points are the 26 of the head, a gap of 5, and 73 for six dashes of 8 with five gaps
    // of 5.
    EXPECT_EQ(sprite.size(), QSizeF(14, 104));
    const QImage image = renderSprite(sprite);
    // The head at 0.78.
    EXPECT_NEAR(qAlpha(at(image, -7, -43)), 0.78 * 255, 4);
    // Dashes 8 high, 5 apart, from 21 above the centre down: solid middles, empty gaps.
    int dashes = 0;
    for (int i = 0; i < 6; ++i) {
        // The first dash runs from −21 to −13, so its middle is −17; each next one is 8 + 5 = 13
        // lower, and the sixth ends at 52, the sprite's bottom edge. Adding 6.5 to a middle
        // reaches the middle of the gap below it.
        const double middle = -21 + 4 + 13 * i;
        const QRgb dash = at(image, 0, middle);
        EXPECT_TRUE(isColour(dash, SquishPalette::walnut)) << i;
        EXPECT_NEAR(qAlpha(dash), 0.75 * 255, 4) << i;
        if (qAlpha(dash) > 0) ++dashes;
        if (i < 5) {
            EXPECT_EQ(qAlpha(at(image, 0, middle + 6.5)), 0) << "gap after dash " << i;
        }
    }
    EXPECT_EQ(dashes, 6);
}

TEST(WandSprite, AStyleWithoutItsPictureDrawsTheWandInstead) {
    // The style alone is not enough for drawsImage(): with a null picture the sprite falls back to
    // the drawn wand, whose walnut stick shows at the probe.
    const WandSpriteView sprite{.style = wandStyle({20, 60}, {0.5, 0.0}), .image = nullptr};
    EXPECT_FALSE(sprite.drawsImage());
    const QImage image = renderSprite(sprite);
    EXPECT_TRUE(isColour(at(image, 0, 10), SquishPalette::walnut));
}

TEST(WandSprite, AStylesPictureIsDrawnInItsFrameAndFaintForTheHint) {
    const QImage picture = greenWand();
    for (const bool hint : {false, true}) {
        const WandSpriteView sprite{.isDashedHint = hint, .style = wandStyle({20, 60}, {0.5, 0}), .image = &picture};
        ASSERT_TRUE(sprite.drawsImage());
        const QImage image = renderSprite(sprite);
        // The picture is opaque, so the alpha read back is the opacity it was painted with: 0.6 ·
        // 255 = 153 for the hint.
        EXPECT_NEAR(qAlpha(at(image, 0, 0)), hint ? 0.6 * 255 : 255, 3) << hint;
        EXPECT_NEAR(qAlpha(at(image, 0, 28)), hint ? 0.6 * 255 : 255, 3) << hint;
        EXPECT_EQ(qAlpha(at(image, 0, 32)), 0) << hint;  // the frame is 60 high
        EXPECT_EQ(qAlpha(at(image, 12, 0)), 0) << hint;  // and 20 wide
    }
}

struct SwayCase {
    bool withPicture;
    double swayAngle;
    double expectedTurn;
};

class WandSpriteSway : public ::testing::TestWithParam<SwayCase> {};

// The limit of 4° applies in both directions and to pictures alone: a sway of 10 gives 4 with a
// picture and 10 without, while 2.5 is under the limit and passes unchanged.
TEST_P(WandSpriteSway, ThePictureTurnsAtMostFourDegreesTheDrawnWandAsFarAsItSways) {
    const SwayCase c = GetParam();
    const QImage picture = greenWand();
    WandSpriteView sprite{.swayAngle = c.swayAngle};
    if (c.withPicture) {
        sprite.style = wandStyle({20, 60}, {0.5, 0});
        sprite.image = &picture;
    }
    EXPECT_NEAR(turnDegrees(sprite), c.expectedTurn, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Table, WandSpriteSway,
                         ::testing::Values(SwayCase{false, 10, 10}, SwayCase{true, 10, 4}, SwayCase{true, -10, -4},
                                           SwayCase{true, 2.5, 2.5}, SwayCase{false, -3, -3}, SwayCase{false, 0, 0}));

TEST(WandSprite, TheDrawnWandSwingsAboutTheBottomOfItsStick) {
    const WandSpriteView sprite{.swayAngle = 10};
    const QTransform t = sprite.transform(kSpriteCentre);
    // The stick's foot stays put; the head (34 above the centre, 81 above the foot) swings right.
    EXPECT_NEAR(t.map(QPointF(0, 47)).x(), kSpriteCentre.x(), 1e-9);
    // A clockwise turn about the foot carries a point 81 above it to the right by 81 · sin 10°,
    // about 14.1.
    EXPECT_NEAR(t.map(QPointF(0, -34)).x(), kSpriteCentre.x() + 81 * std::sin(10 * std::numbers::pi / 180), 1e-9);
    const QImage image = renderSprite(sprite);
    const double headX = 81 * std::sin(10 * std::numbers::pi / 180);
    // Turned back by 10°, this probe lands about 2 right of the stick's axis and 25 above the
    // centre, close to where the upright wand shows its bead.
    EXPECT_TRUE(isColour(at(image, headX, -24 + 0.5), SquishPalette::walnut));
    // Everything drawn lies inside the reported bounds.
    const QRect bounds = sprite.bounds(kSpriteCentre).toAlignedRect();
    // toAlignedRect rounds outwards, so a pixel that an edge covers in part still counts as
    // inside. The ASSERT ends the test at the first stray pixel instead of reporting each one.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                ASSERT_TRUE(bounds.contains(x, y)) << x << "," << y;
            }
}

TEST(WandSprite, APictureTurnsAboutItsStylesPivot) {
    const QImage picture = greenWand();
    // The sway of 10 is cut to 4 for a picture, hence the 4° below. With the pivot on top, the
    // same clockwise turn moves the lower end left by about 4.2, whereas the drawn wand's head
    // goes right.
    const WandSpriteView sprite{.swayAngle = 10, .style = wandStyle({20, 60}, {0.5, 0}), .image = &picture};
    const QTransform t = sprite.transform(kSpriteCentre);
    // The pivot (top middle) stays; the bottom middle swings left by 60 sin 4°.
    EXPECT_NEAR(t.map(QPointF(0, -30)).x(), kSpriteCentre.x(), 1e-9);
    EXPECT_NEAR(t.map(QPointF(0, 30)).x(), kSpriteCentre.x() - 60 * std::sin(4 * std::numbers::pi / 180), 1e-9);
}

}  // namespace
}  // namespace nappaw
