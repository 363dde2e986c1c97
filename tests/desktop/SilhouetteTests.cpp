/*
 * Checks the steps from alpha values to a hit outline: thresholding into cells, growing them,
 * tracing their edges into loops and stretching those loops into a rect. Grids are written as
 * strings with # for a filled cell. Outlines use unit coordinates, where 0 to 1 spans the whole
 * grid on each axis.
 */
#include <gtest/gtest.h>

#include "desktop/BinaryHitSilhouette.hpp"

namespace nappaw {
namespace {

using Cells = std::vector<std::uint8_t>;

Cells grid(const std::vector<std::string>& rows) {
    Cells cells;
    for (const auto& row : rows)
        for (char c : row) cells.push_back(c == '#' ? 1 : 0);
    return cells;
}

// The width is taken from the first row, so there must be at least one row and all must have equal
// length.
HitOutline trace(const std::vector<std::string>& rows) {
    return BinaryHitSilhouette::traceOutline(grid(rows), static_cast<int>(rows[0].size()),
                                             static_cast<int>(rows.size()));
}

TEST(BinaryHitSilhouette, AlphaAbove17FillsACell) {
    EXPECT_EQ(BinaryHitSilhouette::cellsFromAlpha({0, 17, 18, 255}), (Cells{0, 0, 1, 1}));
}

TEST(BinaryHitSilhouette, SingleCellIsOneLoopOfFourBevelledCorners) {
    // The empty border puts the cell's edges at 1/3 and 2/3, inside the unit square.
    const HitOutline outline = trace({"...", ".#.", "..."});
    ASSERT_EQ(outline.size(), 1u);
    ASSERT_EQ(outline[0].size(), 8u);
    // The corner (1/3, 1/3) is cut 0.014 along each adjoining edge.
    const double third = 1.0 / 3;
    // The loop starts on the left edge just below the corner and goes on along the top edge, so
    // each corner contributes two points.
    EXPECT_NEAR(outline[0][0].x, third, 1e-9);
    EXPECT_NEAR(outline[0][0].y, third + 0.014, 1e-9);
    EXPECT_NEAR(outline[0][1].x, third + 0.014, 1e-9);
    EXPECT_NEAR(outline[0][1].y, third, 1e-9);
    for (const Point& p : outline[0]) {
        EXPECT_GE(p.x, third - 1e-9);
        EXPECT_LE(p.x, 2 * third + 1e-9);
    }
}

struct LoopCase {
    const char* name;
    std::vector<std::string> rows;
    std::size_t loops;
};

class OutlineLoops : public ::testing::TestWithParam<LoopCase> {};

TEST_P(OutlineLoops, CountsLoops) { EXPECT_EQ(trace(GetParam().rows).size(), GetParam().loops); }

// Cells touching only at a corner stay separate loops, and a hole adds a loop of its own, so the
// ring counts two.
INSTANTIATE_TEST_SUITE_P(
    Grids, OutlineLoops,
    ::testing::Values(LoopCase{"cornerTouch", {"#.", ".#"}, 2}, LoopCase{"ring", {"###", "#.#", "###"}, 2},
                      LoopCase{"bar", {"####"}, 1}, LoopCase{"lShape", {"#..", "#..", "###"}, 1},
                      LoopCase{"twoApart", {"#.#"}, 2}, LoopCase{"full", {"##", "##"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// With no filled cell the outline is the full square, its four corners left unbevelled, so the
// whole rect counts as the shape.
TEST(BinaryHitSilhouette, EmptyGridIsTheUnitSquare) {
    const HitOutline outline = trace({"..", ".."});
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_EQ(outline[0], (std::vector<Point>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
}

TEST(BinaryHitSilhouette, StraightRunsKeepOnlyTheirCorners) {
    // A 4 × 1 bar has 4 corners, 8 points after bevelling, none in the middle of an edge.
    const HitOutline outline = trace({"####"});
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_EQ(outline[0].size(), 8u);
}

TEST(BinaryHitSilhouette, RingOutlineContainsTheBodyButNotTheHole) {
    const HitOutline outline = trace({"#####", "#...#", "#...#", "#...#", "#####"});
    // The walls are one cell of five, or 0.2 wide, so x = 0.1 is the middle of the left wall. The
    // hole spans 0.2 to 0.8, and 1.2 lies outside the grid.
    EXPECT_TRUE(outlineContains(outline, {0.1, 0.5}));
    EXPECT_FALSE(outlineContains(outline, {0.5, 0.5}));
    EXPECT_FALSE(outlineContains(outline, {1.2, 0.5}));
}

TEST(BinaryHitSilhouette, DilationGrowsExactlyOneRingPerRadius) {
    Cells cells(7 * 7, 0);
    // Row 3, column 3 is the centre, leaving room for two rings on every side.
    cells[3 * 7 + 3] = 1;
    const Cells once = BinaryHitSilhouette::dilated(cells, 7, 7, 1);
    // Diagonal neighbours are filled too, so radius r gives a square of 2r + 1 cells a side: 9 for
    // one ring, 25 for two.
    EXPECT_EQ(std::count(once.begin(), once.end(), 1), 9);
    const Cells twice = BinaryHitSilhouette::dilated(cells, 7, 7, 2);
    EXPECT_EQ(std::count(twice.begin(), twice.end(), 1), 25);
    // Clamped at the edge: a corner cell grows into 4.
    Cells corner(3 * 3, 0);
    corner[0] = 1;
    const Cells grown = BinaryHitSilhouette::dilated(corner, 3, 3, 1);
    EXPECT_EQ(std::count(grown.begin(), grown.end(), 1), 4);
}

TEST(BinaryHitSilhouette, PathStretchesIntoRectsLargerThanHalfAPoint) {
    const HitOutline unit{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    // A width of 0.4 is below the half-point limit, so the path is empty although the height is
    // ample.
    EXPECT_TRUE(silhouettePath(unit, Rect{0, 0, 0.4, 10}).empty());
    const HitOutline placed = silhouettePath(unit, Rect{10, 20, 100, 50});
    ASSERT_EQ(placed.size(), 1u);
    // The unit corner (1, 1) lands at (10 + 100, 20 + 50).
    EXPECT_EQ(placed[0][2], (Point{110, 70}));
}

}  // namespace
}  // namespace nappaw
