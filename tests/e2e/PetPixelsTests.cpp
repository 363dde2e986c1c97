// The search for the cat's fur in a screenshot: the biggest patch of its orange, counted and
// bounded to the pixel, wherever it lies, the image's ragged right edge included.
#include <gtest/gtest.h>

#include <QImage>

#include "e2e/PetPixels.hpp"

namespace nappaw::e2e {
namespace {

constexpr QRgb kFur = 0xffeb8c3c;  // (235, 140, 60)
constexpr QRgb kDesk = 0xff283c5a;

// Paints the fur in rect, striped every third column as the cat's stripes cut it; returns
// how many fur pixels it painted.
int paintFur(QImage& shot, const QRect& rect) {
    int painted = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if ((x + y) % 3 == 0) continue;
            shot.setPixel(x, y, kFur);
            ++painted;
        }
    return painted;
}

TEST(PetPixels, TheBiggestPatchOfFurIsTheCatToThePixel) {
    // A width that is no whole number of the search's cells, the cat against its right edge.
    QImage shot(203, 97, QImage::Format_RGB32);
    shot.fill(kDesk);
    const QRect cat(171, 40, 32, 30);
    const int catPixels = paintFur(shot, cat);
    paintFur(shot, QRect(10, 10, 20, 20));  // a smaller patch, far off
    paintFur(shot, QRect(100, 90, 3, 3));   // a stray speck
    const auto found = findPet(shot);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->bounds, cat);
    EXPECT_EQ(found->pixels, catPixels);

    // No patch of the smallest cat's size: no cat.
    shot.fill(kDesk);
    paintFur(shot, QRect(0, 0, 12, 12));
    EXPECT_FALSE(findPet(shot));
}

// A point to click the fur at, inside a patch of it: the outline nearest the aim is passed
// over for fur with fur all round it, and with none such in reach there is none.
TEST(PetPixels, FurInsideAPatchIsFoundPastTheOutlineNearestTheAim) {
    QImage shot(60, 40, QImage::Format_RGB32);
    shot.fill(kDesk);
    for (int y = 0; y < 40; ++y) shot.setPixel(21, y, kFur);  // a line of fur one pixel wide
    for (int y = 10; y < 30; ++y)
        for (int x = 30; x < 50; ++x) shot.setPixel(x, y, kFur);  // a patch
    const QPoint aim(20, 20);
    const auto outline = nearestOfColour(shot, aim, isCatOrange, 40);
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->x(), 21);
    const auto inside = nearestInsideColour(shot, aim, isCatOrange, 40, 2);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->x(), 32);  // the patch's nearest column two pixels in
    EXPECT_TRUE(QRect(30, 10, 20, 20).adjusted(2, 2, -2, -2).contains(*inside));
    EXPECT_EQ(nearestInsideColour(shot, aim, isCatOrange, 10, 2), std::nullopt);
    // Within the margin of the patch's edge: not inside it.
    EXPECT_EQ(nearestInsideColour(shot, QPoint(48, 12), isCatOrange, 0, 2), std::nullopt);
    EXPECT_EQ(nearestInsideColour(shot, QPoint(47, 12), isCatOrange, 0, 2), QPoint(47, 12));
}

}  // namespace
}  // namespace nappaw::e2e
