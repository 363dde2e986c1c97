// The device row's pictures as the bundle holds them: each is found by its name, has its
// size or proportion, the devices' screens sit exactly at the row's rectangles (glass just
// inside every edge, the device's frame just outside), and the cats stand on the bottom.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "platform/ResourceFolder.hpp"
#include "support/BuildTree.hpp"

namespace nappaw {
namespace {

const DirectoryResourceFolder& settingsArtBundle() {
    static const DirectoryResourceFolder folder(testsupport::inBuildTree(LUMARO_ART_BUNDLE_IN_TREE));
    return folder;
}

QImage settingsArtPicture(const std::string& name) {
    const auto file = settingsArtBundle().find(name, "png");
    if (!file) return {};
    return QImage(QString::fromStdString(file->string())).convertToFormat(QImage::Format_ARGB32);
}

constexpr QRgb kGlass = 0xff1e2630;

struct SizeCase {
    const char* name;
    int width;       // 0: only the proportion is fixed
    int height;
    double aspect;   // width / height
    friend std::ostream& operator<<(std::ostream& out, const SizeCase& c) { return out << c.name; }
};

class SettingsArtSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SettingsArtSize, IsFoundAtItsSizeAndProportion) {
    const SizeCase& c = GetParam();
    const QImage image = settingsArtPicture(c.name);
    ASSERT_FALSE(image.isNull()) << c.name << " is not in the bundle";
    if (c.width > 0) {
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
    }
    // Within half a pixel of the proportion at the picture's height.
    EXPECT_NEAR(double(image.width()) / image.height(), c.aspect, 0.5 / image.height()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Bundle, SettingsArtSize,
    ::testing::Values(SizeCase{"SettingsDeviceMac", 1264, 848, 1264.0 / 848},
                      SizeCase{"SettingsDevicePhone", 896, 1200, 896.0 / 1200},
                      SizeCase{"SettingsDeviceWatch", 896, 1200, 896.0 / 1200},
                      SizeCase{"SettingsDeskWallpaperMac", 0, 0, 712.0 / 451},
                      SizeCase{"SettingsDeskFolderMac", 0, 0, 1.2549},
                      SizeCase{"SettingsDeskWindowMac", 0, 0, 1.3675},
                      SizeCase{"SettingsDeskSit", 0, 0, 65.0 / 57},
                      SizeCase{"SettingsDevicePetSit", 0, 0, 40.0 / 71}));

struct ScreenCase {
    const char* name;
    QRect crop;
    QRect screenInCrop;
    double radiusPx;
    friend std::ostream& operator<<(std::ostream& out, const ScreenCase& c) { return out << c.name; }
};

class SettingsArtScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(SettingsArtScreen, TheScreenFillsItsRectangleExactly) {
    const ScreenCase& c = GetParam();
    const QImage image = settingsArtPicture(c.name);
    ASSERT_FALSE(image.isNull());
    const QRect s = c.screenInCrop.translated(c.crop.topLeft());
    const int midX = s.left() + s.width() / 2;
    const int midY = s.top() + s.height() / 2;
    // Inside every edge (at its middle) the glass; two pixels outside the device's frame.
    const QPoint inside[] = {{s.left() + 1, midY}, {s.right() - 1, midY}, {midX, s.top() + 1}, {midX, s.bottom() - 1},
                             {midX, midY}};
    for (const QPoint& p : inside) EXPECT_EQ(image.pixel(p), kGlass) << c.name << " at " << p.x() << "," << p.y();
    const QPoint outside[] = {{s.left() - 2, midY}, {s.right() + 3, midY}, {midX, s.top() - 2}, {midX, s.bottom() + 3}};
    for (const QPoint& p : outside) {
        const QRgb px = image.pixel(p);
        EXPECT_NE(px, kGlass) << c.name << " at " << p.x() << "," << p.y();
        EXPECT_EQ(qAlpha(px), 255) << c.name << " frame at " << p.x() << "," << p.y();
    }
    // The rounded corners: glass a little inside the corner's curve, none at the very corner.
    const int in = int(std::ceil(c.radiusPx * 0.5)) + 1;
    EXPECT_EQ(image.pixel(s.left() + in, s.top() + in), kGlass) << c.name;
    if (c.radiusPx > 8) {
        EXPECT_NE(image.pixel(s.left(), s.top()), kGlass) << c.name;
    }
    // Everything the row shows lies in the crop; outside it the picture is clear.
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0) << c.name;
    EXPECT_EQ(qAlpha(image.pixel(image.width() - 3, image.height() - 3)), 0) << c.name;
    EXPECT_EQ(qAlpha(image.pixel(c.crop.left() - 2, c.crop.center().y())), 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Bundle, SettingsArtScreen,
    ::testing::Values(ScreenCase{"SettingsDeviceMac", {189, 165, 886, 527}, {87, 15, 712, 451}, 4.2},
                      ScreenCase{"SettingsDevicePhone", {252, 220, 392, 808}, {23, 18, 347, 766}, 44.6},
                      ScreenCase{"SettingsDeviceWatch", {257, 100, 398, 1007}, {46, 324, 288, 354}, 52.7}));

class SettingsArtCat : public ::testing::TestWithParam<const char*> {};

TEST_P(SettingsArtCat, TheCatSitsOnTheBottomOfAClearPicture) {
    const QImage image = settingsArtPicture(GetParam());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, 0)), 0);
    int lowest = -1;
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128) {
                lowest = y;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(lowest, 0) << "no cat";
    EXPECT_GE(lowest, image.height() - 8);
    // Centred across the picture, nothing cut at its sides (whiskers included).
    EXPECT_NEAR((left + right) / 2.0, image.width() / 2.0, image.width() * 0.1);
    EXPECT_GT(left, 0);
    EXPECT_LT(right, image.width() - 1);
}

INSTANTIATE_TEST_SUITE_P(Bundle, SettingsArtCat, ::testing::Values("SettingsDeskSit", "SettingsDevicePetSit"));

}  // namespace
}  // namespace nappaw
