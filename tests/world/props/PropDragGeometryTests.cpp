// The drag geometry alone: sideways range, snapping while moving, the landing on release and
// the saved position.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "world/props/PlaygroundPropDrag.hpp"

namespace nappaw {
namespace {

using Drag = PlaygroundPropDrag;

// 1000 × 734: the ground line is at 720.
constexpr Drag::Canvas kCanvas{.width = 1000, .height = 734, .petSize = 104};

// Builds a surface with only the fields these tests need. The y axis runs downwards, so a smaller
// surfaceY is a higher surface. An owner marks the surface as part of that prop, which matters
// when the same prop is the one being dragged.
MacPropSupportSurface surface(std::string id, MacPropSupportKind kind, double minX, double maxX, double y,
                              std::optional<std::string> owner = std::nullopt) {
    return {.id = std::move(id), .kind = kind, .minX = minX, .maxX = maxX, .surfaceY = y,
            .ownerPropID = std::move(owner), .anchorID = std::nullopt, .windowID = std::nullopt};
}

// Both functions return a centre, not an edge, so half the width is part of each margin. The
// tree's extra 36.4 equals 0.35 × 104 and thus goes with the pet's size, while the prop's extra 8
// does not.
TEST(PropDragGeometry, TreeAndPropKeepTheirMarginsToTheSides) {
    // A tree 184 wide with a 104 pet: 92 + 36.4.
    EXPECT_DOUBLE_EQ(Drag::confineTreeX(0, 184, kCanvas), 128.4);
    // The right limit mirrors the left one at 871.6, and a centre between the two comes back
    // unchanged.
    EXPECT_DOUBLE_EQ(Drag::confineTreeX(5000, 184, kCanvas), 1000 - 128.4);
    EXPECT_DOUBLE_EQ(Drag::confineTreeX(500, 184, kCanvas), 500);
    // A prop 120 wide: 60 + 8.
    EXPECT_DOUBLE_EQ(Drag::confinePropX(-40, 120, kCanvas), 68);
    // 1000 − 68 = 932. The landing tests below pass this same pair, 68 and 932, as the range for
    // the centre of a prop 120 wide.
    EXPECT_DOUBLE_EQ(Drag::confinePropX(990, 120, kCanvas), 932);
    // A canvas narrower than the margins pins the centre at the margin.
    EXPECT_DOUBLE_EQ(Drag::confinePropX(10, 120, {.width = 100, .height = 734}), 68);
}

// A bottom edge near the window top at y 400, and whether it is near enough to snap.
struct SnapRow {
    const char* name;
    double bottom;
    bool snaps;
};

class PropDragSnapReach : public ::testing::TestWithParam<SnapRow> {};

// The reach is the same above and below and includes its end: 376 and 424 are exactly 24 away and
// snap, while 375.5 and 424.5 are 24.5 away and do not.
TEST_P(PropDragSnapReach, SnapsWithin24Points) {
    const auto& row = GetParam();
    const std::vector surfaces{surface("window-7", MacPropSupportKind::windowTop, 400, 700, 400)};
    const auto placed = Drag::snap(500, row.bottom, {120, 90}, "box", surfaces, kCanvas);
    if (row.snaps) {
        EXPECT_EQ(placed.support.id, "window-7");
        EXPECT_DOUBLE_EQ(placed.bottom, 400);
        EXPECT_EQ(placed.snapLine, (PlaygroundPropDragSnapLine{400, 700, 400}));
    } else {
        // Without a snap the support is reported as the floor, even though the list holds no
        // floor, and the bottom stays where the pointer has it. The fall comes only with land on
        // release.
        EXPECT_EQ(placed.support.id, "floor");
        EXPECT_DOUBLE_EQ(placed.bottom, row.bottom);
        EXPECT_EQ(placed.snapLine, std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PropDragSnapReach,
                         ::testing::Values(SnapRow{"Above24", 376, true}, SnapRow{"Below24", 424, true},
                                           SnapRow{"Above24_5", 375.5, false}, SnapRow{"Below24_5", 424.5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// All three surfaces lie 10 from the bottom at 400. The first belongs to the dragged box and is
// skipped, as a prop cannot stand on itself. Then a comes before b in the list, so the order of
// the list decides a tie.
TEST(PropDragGeometry, SnapPrefersTheFirstAmongEqualDistancesAndSkipsItsOwnSurfaces) {
    const std::vector surfaces{
        surface("own", MacPropSupportKind::propSurface, 400, 700, 410, "box"),
        surface("a", MacPropSupportKind::windowTop, 400, 700, 390),
        surface("b", MacPropSupportKind::propSurface, 400, 700, 410, "mat1"),
    };
    const auto placed = Drag::snap(500, 400, {120, 90}, "box", surfaces, kCanvas);
    EXPECT_EQ(placed.support.id, "a");
}

// The bottom at 715 is 5 above the ground line, so it snaps to 720 like any other surface, only
// without a line to draw.
TEST(PropDragGeometry, SnapOverTheFloorShowsNoLineAndTheBottomStaysOnTheCanvas) {
    const std::vector surfaces{Drag::floor(kCanvas)};
    const auto onFloor = Drag::snap(500, 715, {120, 90}, "box", surfaces, kCanvas);
    EXPECT_EQ(onFloor.support.kind, MacPropSupportKind::floor);
    EXPECT_DOUBLE_EQ(onFloor.bottom, 720);
    EXPECT_EQ(onFloor.snapLine, std::nullopt);
    // Dragged above the canvas top or below the ground line: held inside.
    EXPECT_DOUBLE_EQ(Drag::snap(500, -300, {120, 90}, "box", {}, kCanvas).bottom, 98);
    // The upper limit of 98 is the height of 90 plus 8, which keeps the prop's top 8 points inside
    // the canvas. Both limits hold with an empty list as well.
    EXPECT_DOUBLE_EQ(Drag::snap(500, 5000, {120, 90}, "box", {}, kCanvas).bottom, 720);
}

struct LandRow {
    const char* name;
    double bottom;           // the prop's bottom when released
    std::string expectedID;  // the surface it lands on
};

class PropDragLanding : public ::testing::TestWithParam<LandRow> {};

// A surface counts when it is level with the released bottom or below it, and the nearest of those
// wins. From 380 that is 400. From 430 the first window is already passed, so it is 550, and from
// 600 only the floor at 720 is left. The floor stands first in the list, so height decides here
// and not order.
TEST_P(PropDragLanding, FallsOntoTheFirstSurfaceBelow) {
    const auto& row = GetParam();
    const std::vector surfaces{
        Drag::floor(kCanvas),
        surface("window-1", MacPropSupportKind::windowTop, 300, 700, 400),
        surface("window-2", MacPropSupportKind::windowTop, 300, 700, 550),
    };
    const auto landed = Drag::land(500, row.bottom, {120, 90}, "box", surfaces, kCanvas, 68, 932);
    EXPECT_EQ(landed.support.id, row.expectedID);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PropDragLanding,
    ::testing::Values(LandRow{"TwentyAboveAWindowTop", 380, "window-1"},
                      LandRow{"ThirtyBelowAWindowTop", 430, "window-2"},
                      LandRow{"BelowEveryWindow", 600, "floor"}),
    [](const auto& info) { return std::string(info.param.name); });

// Surfaces half a point apart count as level. Between 500 and 500.5 the first in the list wins,
// but the floor at 720 gives way to the window at 719.5 although it comes first.
TEST(PropDragGeometry, LevelSurfacesKeepTheFirstUnlessItIsTheFloor) {
    const std::vector windowThenProp{
        surface("window", MacPropSupportKind::windowTop, 300, 700, 500),
        surface("prop", MacPropSupportKind::propSurface, 300, 700, 500.5, "mat1"),
    };
    EXPECT_EQ(Drag::land(500, 500, {120, 90}, "box", windowThenProp, kCanvas, 68, 932).support.id, "window");
    const std::vector floorThenWindow{
        surface("floor", MacPropSupportKind::floor, 0, 1000, 720),
        surface("window", MacPropSupportKind::windowTop, 300, 700, 719.5),
    };
    // The window top is half a point above the released bottom and is still taken, so the test for
    // being below has some slack.
    EXPECT_EQ(Drag::land(500, 720, {120, 90}, "box", floorThenWindow, kCanvas, 68, 932).support.id, "window");
    // With no surfaces at all, landing falls back to the floor, so a caller always gets a support
    // here.
    EXPECT_EQ(Drag::land(500, 720, {120, 90}, "box", {}, kCanvas, 68, 932).support.id, "floor");
}

// A box of 120 is wider than this top of 100, so it has to overhang. The inset of 30 limits how
// far: at a centre of 330 it spans 270 to 390 and stands out 30 on the left.
TEST(PropDragGeometry, ANarrowWindowTopPullsTheCentreOntoIt) {
    // t = min(0.35 × 100, 0.25 × 120) = 30: the centre stays within 330 … 370.
    const std::vector surfaces{surface("window", MacPropSupportKind::windowTop, 300, 400, 500)};
    EXPECT_DOUBLE_EQ(Drag::land(300, 500, {120, 90}, "box", surfaces, kCanvas, 68, 932).x, 330);
    EXPECT_DOUBLE_EQ(Drag::land(410, 500, {120, 90}, "box", surfaces, kCanvas, 68, 932).x, 370);
    EXPECT_DOUBLE_EQ(Drag::land(350, 500, {120, 90}, "box", surfaces, kCanvas, 68, 932).x, 350);
    // On the floor the centre stays.
    EXPECT_DOUBLE_EQ(Drag::land(300, 720, {120, 90}, "box", {}, kCanvas, 68, 932).x, 300);
}

TEST(PropDragGeometry, PositionClampsItsXAndNeverGoesBelowTheGround) {
    const auto floor = Drag::floor(kCanvas);
    const auto left = Drag::position(10, 720, floor, kCanvas, "display-main");
    EXPECT_DOUBLE_EQ(left.normalizedX, 0.06);
    EXPECT_DOUBLE_EQ(left.bottomOffsetPt, 0);
    EXPECT_EQ(left.screenID, "display-main");
    EXPECT_DOUBLE_EQ(Drag::position(990, 720, floor, kCanvas, "x").normalizedX, 0.94);
    // The kind and the owner are carried into the saved position along with the offset, here 720 −
    // 500 = 220, so a prop standing on the mat keeps that link.
    const auto window = surface("window", MacPropSupportKind::propSurface, 0, 100, 500, "mat1");
    const auto up = Drag::position(500, 500, window, kCanvas, "x");
    EXPECT_DOUBLE_EQ(up.bottomOffsetPt, 220);
    EXPECT_EQ(up.surfaceKind, MacPropSupportKind::propSurface);
    EXPECT_EQ(up.supportPropID, "mat1");
    // A NaN fails every comparison and can slip through a plain clamp, so it needs a value of its
    // own: the middle of the canvas, on the ground.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto hostile = Drag::position(nan, nan, floor, kCanvas, "x");
    EXPECT_DOUBLE_EQ(hostile.normalizedX, 0.5);
    EXPECT_DOUBLE_EQ(hostile.bottomOffsetPt, 0);
    // Clamping 500 / 1 would give 0.94. The 0.5 shows that a canvas only 1 point wide is not used
    // as a divisor but takes the middle.
    EXPECT_DOUBLE_EQ(Drag::position(500, 720, floor, {.width = 1, .height = 734}, "x").normalizedX, 0.5);
}

}  // namespace
}  // namespace nappaw
