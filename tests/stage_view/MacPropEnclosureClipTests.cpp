/*
 * Checks the eight-point mask polygon that maskPolygon builds from a prop rectangle and a
 * normalized occluder: a wide band reaching the given margin past the prop, joined to the occluder
 * below it. The tests vary one box-shaped clip and compare corners by index, so the order of the
 * points is checked too.
 */
#include "stage/view/MacPropEnclosureClip.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace nappaw {
namespace {

void expectPolygon(const std::array<Point, 8>& got, const std::array<Point, 8>& want) {
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << "point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << "point " << i;
    }
}

// The fractions scale by the prop's size: x 0.2 to 0.8 of 100 gives 20 to 80, y 0.5 to 1 of 80
// gives 40 to 80.
MacPropEnclosureClip box() {
    MacPropEnclosureClip clip;
    clip.propID = "box";
    clip.propRect = {0, 0, 100, 80};
    clip.normalizedOccluder = {0.2, 0.5, 0.6, 0.5};
    return clip;
}

TEST(MacPropEnclosureClip, BandAboveTheOccluderAndTheOccluderBelow) {
    expectPolygon(box().maskPolygon(500),
                  {{{-500, -500}, {600, -500}, {600, 40}, {80, 40}, {80, 80}, {20, 80}, {20, 40}, {-500, 40}}});
}

TEST(MacPropEnclosureClip, ThinAndHostileOccludersStayInsideTheProp) {
    MacPropEnclosureClip clip = box();
    clip.normalizedOccluder = {0.3, 0.5, 0, 0.7};  // no width; reaching below the prop
    auto p = clip.maskPolygon(10);
    EXPECT_NEAR(p[3].x, 32, 1e-9);  // X1 = X0 + 0.02 × W
    EXPECT_NEAR(p[4].y, 80, 1e-9);  // bottom clamped to the prop
    clip.normalizedOccluder = {std::numeric_limits<double>::quiet_NaN(), -0.4, 0.5, 0.2};
    p = clip.maskPolygon(10);
    // Point 6 is the occluder's top left corner: the NaN x and the y of -0.4 both end at 0.
    EXPECT_NEAR(p[6].x, 0, 1e-9);
    EXPECT_NEAR(p[6].y, 0, 1e-9);
    for (const Point& q : p) EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
}

TEST(MacPropEnclosureClip, FollowsThePropsTiltAndShift) {
    MacPropEnclosureClip clip = box();
    clip.propRect = {200, 100, 100, 80};
    clip.tiltDegrees = 90;
    clip.pivotAnchorX = 0.5;
    clip.pivotAnchorY = 1;  // bottom centre (250, 180)
    clip.offsetX = 3;
    clip.sinkY = 4;
    // Point 3 is the occluder's top right corner; shift and sink are added after the turn, so they
    // are not rotated.
    const auto p = clip.maskPolygon(0);
    // Local (80, 40) is (30, -40) from the pivot; a quarter turn makes it (40, 30).
    EXPECT_NEAR(p[3].x, 250 + 40 + 3, 1e-9);
    EXPECT_NEAR(p[3].y, 180 + 30 + 4, 1e-9);
}

TEST(MacPropEnclosureClip, EqualOnlyWhenEveryFieldIs) {
    EXPECT_EQ(box(), box());
    MacPropEnclosureClip other = box();
    other.sinkY = 0.5;
    EXPECT_NE(box(), other);
}

}  // namespace
}  // namespace nappaw
