/*
 * Checks the conversion between a desktop's physical pixels and its logical points, where each
 * screen has its own ratio. A position is scaled by its distance from the corner of the screen it
 * belongs to, and a rectangle's size by that same ratio. The tests cover one screen at several
 * ratios, two screens side by side, and missing or unusable screen data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/DesktopPixelSpace.hpp"

namespace nappaw {
namespace {

struct RatioCase {
    double ratio;
    Rect pixels;  // a window on a 2560 × 1600 screen
    Rect points;
};

class PixelSpaceRatio : public ::testing::TestWithParam<RatioCase> {};

TEST_P(PixelSpaceRatio, RectanglesAndPointsMapBothWays) {
    const RatioCase& c = GetParam();
    const DesktopPixelSpace space({PixelScreen{Rect(0, 0, 2560, 1600), c.ratio}});
    EXPECT_EQ(space.toPoints(c.pixels), c.points);
    EXPECT_EQ(space.toPixels(c.points), c.pixels);
    EXPECT_EQ(space.toPoints(c.pixels.origin), c.points.origin);
    EXPECT_EQ(space.toPixels(c.points.origin), c.pixels.origin);
    // The ratio is looked up by a position in points, not pixels.
    EXPECT_EQ(space.ratioAt(c.points.center()), c.ratio);
}

// At 1.25 the left edge 500 becomes 400 and the width 800 becomes 640; the screen's corner is at
// zero, so plain division suffices.
INSTANTIATE_TEST_SUITE_P(Ratios, PixelSpaceRatio,
                         ::testing::Values(RatioCase{1, Rect(500, 300, 800, 600), Rect(500, 300, 800, 600)},
                                           RatioCase{1.25, Rect(500, 300, 800, 600), Rect(400, 240, 640, 480)},
                                           RatioCase{2, Rect(500, 300, 800, 600), Rect(250, 150, 400, 300)}));

TEST(DesktopPixelSpace, EachScreenScalesAroundItsOwnCorner) {
    // A 2× screen at the left and a 1× screen beside it: the second keeps its corner.
    const DesktopPixelSpace space({PixelScreen{Rect(0, 0, 2560, 1600), 2}, PixelScreen{Rect(2560, 0, 1920, 1080), 1}});
    EXPECT_EQ(space.toPoints(Point{2000, 1000}), (Point{1000, 500}));
    // 440 pixels right of the second corner at ratio 1: 2560 + 440 stays 3000.
    EXPECT_EQ(space.toPoints(Point{3000, 100}), (Point{3000, 100}));
    EXPECT_EQ(space.toPixels(Point{3000, 100}), (Point{3000, 100}));
    // A window mostly on the second screen goes by the second screen's ratio.
    EXPECT_EQ(space.toPoints(Rect(2500, 0, 1000, 500)), Rect(2500, 0, 1000, 500));
    // Off every screen: the nearest one's.
    EXPECT_EQ(space.toPoints(Point{-100, -100}), (Point{-50, -50}));
}

TEST(DesktopPixelSpace, WithoutScreensOrWithNonsensePixelsArePoints) {
    const DesktopPixelSpace none;
    EXPECT_EQ(none.toPoints(Rect(10, 20, 30, 40)), Rect(10, 20, 30, 40));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN ratio falls back to 1 and keeps its screen; a NaN width drops the screen altogether.
    const DesktopPixelSpace odd({PixelScreen{Rect(0, 0, 100, 100), nan}, PixelScreen{Rect(0, 0, nan, 10), 2}});
    ASSERT_EQ(odd.screens().size(), 1u);
    EXPECT_EQ(odd.screens()[0].ratio, 1);
    const Rect unknown(nan, nan, nan, nan);
    // NaN equals nothing, itself included, so an equality check could not show that it passes
    // through.
    EXPECT_TRUE(std::isnan(odd.toPixels(unknown).minX()));
}

}  // namespace
}  // namespace nappaw
