/*
 * Checks two paint caches by painting into small offscreen images, reading single pixels back and
 * comparing the caches' work counters. The pet frame cache is asked for the same picture at
 * different placements, which tells apart what may share a frame from what needs its own. The
 * scaled art cache is given large pictures to draw small, whole or in part. Counters prove reuse
 * and pixels prove placement, so most tests need both: a cache that copied to the wrong spot would
 * still count correctly.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <optional>
#include <string>
#include <vector>

#include "desktop/view/PetFrameCache.hpp"
#include "desktop/view/ScaledArtCache.hpp"

namespace nappaw::test {
namespace {

const QColor kRed(220, 30, 30);

QImage picture(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(kRed);
    return image;
}

QImage canvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A red 20 × 10 point block with its top-left at the pet's place.
void block(QPainter& p) { p.fillRect(QRectF(0, 0, 20, 10), kRed); }

// Reaches 5 points beyond the block's left and top and 15 beyond its right and bottom, leaving
// room for smoothed edges and something to trim.
const QRectF kArea(-5, -5, 40, 30);

// Keys with different blink numbers stand for different pictures. Zero leaves the overlay unset,
// which makes it the plain picture.
PetFrameKey key(int blink) {
    PetArtKey art;
    art.skinID = "builtin.77art";
    art.petSize = 104;
    if (blink != 0) art.environment.eyeOverlay = "blink" + std::to_string(blink);
    return PetFrameKey{.art = art, .layerRevision = 0};
}

TEST(PetFrameCacheTest, AFrameIsDrawnOnceAndCopiedWhereverItsWholePixelsLand) {
    PetFrameCache cache;
    int renders = 0;
    const auto render = [&](QPainter& p) {
        ++renders;
        block(p);
    };
    QImage first = canvas(100, 60);
    {
        // The inner scope ends the painter before the image is read.
        QPainter p(&first);
        cache.paint(p, key(0), QTransform::fromTranslate(10.5, 20), kArea, render);
    }
    QImage moved = canvas(100, 60);
    {
        QPainter p(&moved);
        // The move from (10.5, 20) to (40.5, 30) is 30 and 10 whole pixels, so the half-pixel
        // phase is unchanged and the first frame can be copied.
        cache.paint(p, key(0), QTransform::fromTranslate(40.5, 30), kArea, render);
    }
    EXPECT_EQ(renders, 1) << "the same picture half a pixel off the grid: one frame";
    EXPECT_EQ(cache.renders(), 1);
    EXPECT_EQ(first.pixelColor(20, 25), kRed);
    EXPECT_EQ(moved.pixelColor(50, 35), kRed);
    EXPECT_EQ(moved.pixelColor(20, 25).alpha(), 0) << "the copy went where the transform put it";
    // The smoothed edge of a half-pixel placement is kept as drawn.
    EXPECT_EQ(first.pixelColor(10, 25).alpha(), moved.pixelColor(40, 35).alpha());
    // The block begins at x = 10.5, so pixel column 10 is half covered and its alpha must be
    // neither 0 nor 255.
    EXPECT_GT(first.pixelColor(10, 25).alpha(), 0);
    EXPECT_LT(first.pixelColor(10, 25).alpha(), 255);

    QImage other = canvas(100, 60);
    {
        QPainter p(&other);
        // Each of these three differs from the first frame in one respect: a phase of 0.25 in
        // place of 0.5, a vertical scale of 1.02, or another key. One render before and three here
        // make 4.
        cache.paint(p, key(0), QTransform::fromTranslate(10.25, 20), kArea, render);
        cache.paint(p, key(0), QTransform(1, 0, 0, 1.02, 10.5, 20), kArea, render);
        cache.paint(p, key(1), QTransform::fromTranslate(10.5, 20), kArea, render);
    }
    EXPECT_EQ(renders, 4) << "another pixel phase, another scale, another picture: a frame each";
}

TEST(PetFrameCacheTest, FramesKnowTheirDrawnPixelsAndStayWithinTheirBudget) {
    PetFrameCache cache;
    const PetFrame& frame = cache.frame(key(0), QTransform::fromTranslate(10, 20), kArea, block);
    EXPECT_EQ(frame.image.size(), QSize(20, 10)) << "cut to the drawn pixels";
    EXPECT_EQ(frame.localBounds, QRectF(0, 0, 20, 10));

    const auto big = [](QPainter& p) { p.fillRect(QRectF(-300, -300, 600, 600), kRed); };
    const QRectF bigArea(-300, -300, 600, 600);
    // Each picture covers 600 by 600 pixels, or 1.44 million bytes at four bytes a pixel, so ten
    // would take 14.4 million. The test relies on the budget being smaller than that.
    for (int i = 0; i < 10; ++i) cache.frame(key(i), QTransform::fromTranslate(400, 400), bigArea, big);
    EXPECT_LE(cache.bytes(), PetFrameCache::kMaxBytes);
    EXPECT_LT(cache.size(), 10u) << "the oldest frames went";
    const int renders = cache.renders();
    cache.frame(key(9), QTransform::fromTranslate(400, 400), bigArea, big);
    EXPECT_EQ(cache.renders(), renders) << "the newest is kept";
}

TEST(PetFrameCacheTest, DrawnPixelsAreTheBoundsOfEveryCoveredPixel) {
    // Covered pixels (x, y) on a 12 × 8 canvas, and the bounds they make.
    struct Case {
        const char* what;
        std::vector<QPoint> covered;
        // Inclusive of both end pixels: columns 2 to 9 and rows 1 to 5 give QRect(2, 1, 8, 5). An
        // untouched image gives the null QRect().
        QRect bounds;
    };
    const std::vector<Case> cases = {
        {"nothing covered", {}, QRect()},
        {"one pixel", {{5, 3}}, QRect(5, 3, 1, 1)},
        {"the four corners", {{0, 0}, {11, 0}, {0, 7}, {11, 7}}, QRect(0, 0, 12, 8)},
        {"a lower row reaching farther right", {{2, 1}, {4, 1}, {9, 5}}, QRect(2, 1, 8, 5)},
        {"a lower row reaching farther left", {{6, 2}, {1, 6}}, QRect(1, 2, 6, 5)},
        {"an empty row between two", {{3, 0}, {8, 7}}, QRect(3, 0, 6, 8)},
        {"a faint pixel counts", {{7, 4}}, QRect(7, 4, 1, 1)},
    };
    for (const Case& c : cases) {
        QImage image = canvas(12, 8);
        // Alpha 1 of 255 is the faintest a covered pixel can be, so any threshold above zero would
        // fail these cases.
        for (const QPoint& at : c.covered) image.setPixel(at, qRgba(0, 0, 1, 1));
        EXPECT_EQ(drawnPixelsOf(image), c.bounds) << c.what;
    }
}

TEST(ScaledArtCacheTest, ArtDrawnSmallerIsScaledOnceAndDrawnAtThatSize) {
    ScaledArtCache cache;
    const QImage art = picture(368, 680);
    for (int i = 0; i < 5; ++i) {
        QImage target = canvas(300, 400);
        QPainter p(&target);
        p.translate(10.4, 20);
        // The art is 368 by 680, so this is exactly half size. With the offset it spans x from
        // 10.4 to 194.4, which puts column 100 inside and column 250 clear of it.
        cache.draw(p, QRectF(0, 0, 184, 340), art);
        p.end();
        EXPECT_EQ(target.pixelColor(100, 200), kRed);
        EXPECT_EQ(target.pixelColor(250, 200).alpha(), 0);
    }
    EXPECT_EQ(cache.scalings(), 1);
    EXPECT_EQ(cache.size(), 1u);

    QImage target = canvas(800, 800);
    QPainter p(&target);
    cache.draw(p, QRectF(0, 0, 400, 700), art);
    p.end();
    EXPECT_EQ(cache.scalings(), 1) << "drawn larger than itself: as it is";
    EXPECT_EQ(target.pixelColor(390, 690), kRed);
}

TEST(ScaledArtCacheTest, APartOfThePictureIsDrawnFromTheSameCopyWhereTheWholeWouldPutIt) {
    // A 200 × 100 picture: red on the left, blue on the right; only its right half is drawn.
    const QColor blue(30, 30, 220);
    QImage art = picture(200, 100);
    {
        QPainter p(&art);
        p.fillRect(QRect(100, 0, 100, 100), blue);
    }
    ScaledArtCache cache;
    for (int i = 0; i < 3; ++i) {
        QImage target = canvas(200, 100);
        QPainter p(&target);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(10.3, 20);
        // The target rectangle is where the whole picture would go, not the part. At half scale,
        // source columns 100 to 200 land at 50 to 100, and the offset of 10.3 moves them to 60.3
        // to 110.3. Columns 61 and 109 are therefore the first and last fully covered, and 35
        // falls in the undrawn red half.
        cache.draw(p, QRectF(0, 0, 100, 50), art, QRect(100, 0, 100, 100));
        p.end();
        EXPECT_EQ(target.pixelColor(85, 45), blue);
        EXPECT_EQ(target.pixelColor(61, 21), blue) << "the part's first column";
        EXPECT_EQ(target.pixelColor(109, 69), blue) << "its last";
        EXPECT_EQ(target.pixelColor(35, 45).alpha(), 0) << "the half not asked for";
        EXPECT_EQ(target.pixelColor(111, 45).alpha(), 0);
    }
    EXPECT_EQ(cache.scalings(), 1);
}

TEST(ScaledArtCacheTest, KeepsAFewSizes) {
    ScaledArtCache cache;
    const QImage art = picture(200, 200);
    // Asks for twice as many distinct sizes as the cache holds, smallest first, so side 10 is the
    // oldest and must be scaled again when requested at the end.
    for (int side = 10; side < 10 + 2 * static_cast<int>(ScaledArtCache::kMaxEntries); ++side)
        EXPECT_EQ(cache.scaled(art, QSize(side, side)).size(), QSize(side, side));
    EXPECT_EQ(cache.size(), ScaledArtCache::kMaxEntries);
    const int scalings = cache.scalings();
    cache.scaled(art, QSize(10, 10));
    EXPECT_EQ(cache.scalings(), scalings + 1) << "the oldest size went";
}

}  // namespace
}  // namespace nappaw::test
