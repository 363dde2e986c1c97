/*
 * Checks the shape that hides part of a pet inside a prop such as a box, and the tests of points
 * against it. The occluder is given in fractions of the prop's rectangle, with y growing
 * downwards. maskPolygon() turns it into eight drawn points, applying tilt and shift, and
 * localPoint() goes back the other way, which containment needs for a tilted prop. Further tables
 * cover lowering the occluder's top and telling posture transitions by clip name.
 */
#include "props/MacPropEnclosureClip.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

namespace nappaw {
namespace {

void expectPolygon(const std::array<Point, 8>& got, const std::array<Point, 8>& want) {
    // Compares index by index, so the same outline begun at another corner or run the other way
    // round fails.
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << "point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << "point " << i;
    }
}

// The occluder spans x from 0.2 × 100 = 20 to 80 and y from 0.5 × 80 = 40 to 80. With no tilt or
// shift set, expected points can be read straight from these numbers.
MacPropEnclosureClip box() {
    MacPropEnclosureClip clip;
    clip.propID = "box";
    clip.propRect = {0, 0, 100, 80};
    clip.normalizedOccluder = {0.2, 0.5, 0.6, 0.5};
    return clip;
}

TEST(MacPropEnclosureClip, BandAboveTheOccluderAndTheOccluderBelow) {
    // The margin of 500 widens the band to the left, right and top only: x from -500 to 600, y
    // from -500. The band ends at the occluder's top, 40, and points 3 to 6 are the occluder's
    // corners.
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
    // Point 6 is the occluder's top left corner. Its NaN x and its y of -0.4 both become 0.
    EXPECT_NEAR(p[6].x, 0, 1e-9);
    EXPECT_NEAR(p[6].y, 0, 1e-9);
    // One NaN left in the occluder would spread through the arithmetic to the drawn points, so all
    // eight are looked at.
    for (const Point& q : p) EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
}

TEST(MacPropEnclosureClip, FollowsThePropsTiltAndShift) {
    MacPropEnclosureClip clip = box();
    clip.propRect = {200, 100, 100, 80};
    clip.tiltDegrees = 90;
    clip.pivotAnchorX = 0.5;
    clip.pivotAnchorY = 1;  // bottom centre (250, 180)
    // The shift comes after the turn. Applied before it, (30, -40) would become (33, -36) and turn
    // to (36, 33), giving (286, 213) instead of the expected (293, 214).
    clip.offsetX = 3;
    clip.sinkY = 4;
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

namespace nappaw {
namespace {

// Same shape as box() above. Unnamed namespaces in one source file are a single scope, so this
// helper needs a name of its own.
MacPropEnclosureClip boxClip() {
    MacPropEnclosureClip clip;
    clip.propID = "box";
    clip.propRect = {0, 0, 100, 80};
    clip.normalizedOccluder = {0.2, 0.5, 0.6, 0.5};
    return clip;
}

struct ContainCase {
    Point point;
    bool entering;
    bool exiting;
};

class EnclosureContains : public ::testing::TestWithParam<ContainCase> {};

TEST_P(EnclosureContains, DependsOnThePhase) {
    const auto& c = GetParam();
    const MacPropEnclosureClip clip = boxClip();
    // Resting accepts every row, even (-500, -500), so the table has no column for it.
    EXPECT_TRUE(clip.contains(c.point, MacPropEnclosureTransitionPhase::restingInProp));
    // The entering area lies within the exiting one. At (50, 53.9) the point misses the 54 needed
    // for entering but passes the 46 for exiting.
    EXPECT_EQ(clip.contains(c.point, MacPropEnclosureTransitionPhase::enteringProp), c.entering);
    EXPECT_EQ(clip.contains(c.point, MacPropEnclosureTransitionPhase::exitingProp), c.exiting);
}

// Entering counts 27.2 ≤ x ≤ 72.8 and y ≥ 54; exiting 20 ≤ x ≤ 80 and y ≥ 46.
INSTANTIATE_TEST_SUITE_P(Table, EnclosureContains,
                         ::testing::Values(ContainCase{{27.2, 54}, true, true}, ContainCase{{72.8, 70}, true, true},
                                           ContainCase{{27.1, 60}, false, true}, ContainCase{{50, 53.9}, false, true},
                                           ContainCase{{20, 46}, false, true}, ContainCase{{80, 46}, false, true},
                                           ContainCase{{19.9, 60}, false, false}, ContainCase{{50, 45.9}, false, false},
                                           ContainCase{{-500, -500}, false, false}));

TEST(MacPropEnclosureClip, LocalPointUndoesTheTiltAndShift) {
    MacPropEnclosureClip clip = boxClip();
    clip.propRect = {200, 100, 100, 80};
    clip.tiltDegrees = -7.5;
    clip.pivotAnchorX = 0.5;
    clip.pivotAnchorY = 1;
    clip.offsetX = 3;
    clip.sinkY = -2;
    const auto polygon = clip.maskPolygon(30);
    // The untilted outline for a margin of 30, in the prop's own coordinates: its corner is (0,
    // 0), not (200, 100).
    const std::array<Point, 8> local = {{{-30, -30}, {130, -30}, {130, 40}, {80, 40}, {80, 80}, {20, 80}, {20, 40}, {-30, 40}}};
    for (std::size_t i = 0; i < 8; ++i) {
        const Point q = clip.localPoint(polygon[i]);
        EXPECT_NEAR(q.x, local[i].x, 1e-9) << i;
        EXPECT_NEAR(q.y, local[i].y, 1e-9) << i;
    }
    // Containment follows the tilted prop: the occluder's middle, drawn, is inside.
    const Point drawnMiddle = {(polygon[3].x + polygon[5].x) / 2, (polygon[3].y + polygon[5].y) / 2};
    // Points 3 and 5 are opposite corners, and turning keeps midpoints, so this is local (50, 60),
    // inside the entering area.
    EXPECT_TRUE(clip.contains(drawnMiddle, MacPropEnclosureTransitionPhase::enteringProp));
    // With shift and tilt undone, this point is near local (54.6, 22.1), short of the 46 that
    // exiting needs.
    EXPECT_FALSE(clip.contains({250, 120}, MacPropEnclosureTransitionPhase::exitingProp));  // above the occluder
}

TEST(MacPropEnclosureClip, ContainmentKeepsTheRightEdgeFromTheUnclampedLeft) {
    MacPropEnclosureClip clip = boxClip();
    clip.normalizedOccluder = {-0.5, 0.5, 0.51, 0.5};  // right edge 0.01, left clamped to 0
    // Xr = max(0.01, −0.5 + 0.02) × 100 = 1.
    EXPECT_TRUE(clip.contains({1, 60}, MacPropEnclosureTransitionPhase::exitingProp));
    // Adding the width to the clamped left edge would put the right edge at 51 and let this point
    // in.
    EXPECT_FALSE(clip.contains({1.5, 60}, MacPropEnclosureTransitionPhase::exitingProp));
}

struct OccluderTopCase {
    // The fraction is the wanted top, measured like y in parts of the prop's height.
    double y, height, fraction;
    double wantY, wantHeight;
};

class OccluderTop : public ::testing::TestWithParam<OccluderTopCase> {};

TEST_P(OccluderTop, MovesTheTopDownOnly) {
    const auto& c = GetParam();
    MacPropEnclosureClip clip = boxClip();
    clip.normalizedOccluder = {0.2, c.y, 0.6, c.height};
    clip.tiltDegrees = 3;
    const MacPropEnclosureClip moved = clip.withOccluderTop(c.fraction);
    EXPECT_NEAR(moved.normalizedOccluder.minY(), c.wantY, 1e-12);
    EXPECT_NEAR(moved.normalizedOccluder.height(), c.wantHeight, 1e-12);
    // Compared exactly, as x and width must be carried over untouched, while the top and height
    // come from arithmetic.
    EXPECT_EQ(moved.normalizedOccluder.minX(), 0.2);
    EXPECT_EQ(moved.normalizedOccluder.width(), 0.6);
    EXPECT_EQ(moved.tiltDegrees, 3);
    EXPECT_EQ(moved.propID, "box");
}

// The bottom edge stays where it is: 0.5 + 0.5 with the top at 0.54 leaves 0.46. A top already at
// 0.6 is not raised. The thin occluder ends at 0.55, so its top stops at 0.53 to keep a height of
// 0.02. NaN changes nothing.
INSTANTIATE_TEST_SUITE_P(Table, OccluderTop,
                         ::testing::Values(OccluderTopCase{0.5, 0.5, 0.54, 0.54, 0.46},
                                           OccluderTopCase{0.6, 0.4, 0.54, 0.6, 0.4},
                                           OccluderTopCase{0.5, 0.05, 0.54, 0.53, 0.02},
                                           OccluderTopCase{0.5, 0.5, std::numeric_limits<double>::quiet_NaN(), 0.5, 0.5}));

struct TransitionCase {
    std::optional<std::string_view> id;
    // A clip name that does not count as a transition when it equals the id.
    std::optional<std::string_view> excluding;
    bool transition;
};

class PostureTransition : public ::testing::TestWithParam<TransitionCase> {};

TEST_P(PostureTransition, ByPrefixOrName) {
    const auto& c = GetParam();
    EXPECT_EQ(MacPropEnclosureClip::isPostureTransitionClip(c.id, c.excluding), c.transition);
}

// The prefix needs its dot, so "tr" alone fails, and names are case sensitive, so "Sittostand"
// fails. Excluding a different name has no effect, as with "loaftosit" against "tr.x". An empty or
// absent id is no transition.
INSTANTIATE_TEST_SUITE_P(Table, PostureTransition,
                         ::testing::Values(TransitionCase{"tr.standRToCrouch", "idle.sit.a", true},
                                           TransitionCase{"sittostand", "sittostand", false},
                                           TransitionCase{"sittostand", std::nullopt, true},
                                           TransitionCase{"", std::nullopt, false},
                                           TransitionCase{std::nullopt, std::nullopt, false},
                                           TransitionCase{"idle.sit.a", std::nullopt, false},
                                           TransitionCase{"loaftosit", "tr.x", true},
                                           TransitionCase{"Sittostand", std::nullopt, false},
                                           TransitionCase{"tr", std::nullopt, false}));

}  // namespace
}  // namespace nappaw
