// The floor spot the pet walks to before it leaps onto the cat tree.
#include <gtest/gtest.h>

#include <optional>

#include "props/MacPropCatalog.hpp"
#include "props/MacPropEntryStand.hpp"

namespace nappaw {
namespace {

struct StandCase {
    const char* name;
    const char* treeID;
    double petX;
    double targetX;
    Rect treeRect;
    double body;
    double canvasWidth;
    std::optional<double> expected;
};

class EntryStand : public ::testing::TestWithParam<StandCase> {};

TEST_P(EntryStand, ChoosesTheSpot) {
    const auto& c = GetParam();
    const MacPropCatalog catalog;
    const auto spot = macPropEntryStandX(catalog.treeStyle(c.treeID), c.petX, c.targetX, c.treeRect, c.body,
                                         c.canvasWidth);
    ASSERT_EQ(spot.has_value(), c.expected.has_value());
    if (spot) {
        EXPECT_NEAR(*spot, *c.expected, 1e-9);
    }
}

// tree2: post at 0.5 of a 211 pt rectangle at x 400 (505.5), right 635, left 376; body 60.
const Rect kTree2Rect{400, 500, 211, 360};

INSTANTIATE_TEST_SUITE_P(
    Table, EntryStand,
    ::testing::Values(
        // Far enough and the post not between with room to spare: leap from here.
        StandCase{"FarEnough", "tree2", 300, 505, kTree2Rect, 60, 1440, std::nullopt},
        // Too near the target: of 635, 574, 436, 635, 376 the nearest to 500 is 436.
        StandCase{"TooNearTakesNearestCandidate", "tree2", 500, 505, kTree2Rect, 60, 1440, 436},
        StandCase{"TinyBody", "tree2", 500, 505, kTree2Rect, 1, 1440, std::nullopt},
        StandCase{"CanvasNotWiderThanBody", "tree2", 20, 25, kTree2Rect, 60, 50, std::nullopt},
        // Standing right on the post, far from a target on the right: the post rule sends
        // the pet to the spot beside the tree (576 lies 69 from the target 645).
        StandCase{"OnThePost", "tree2", 505, 645, kTree2Rect, 60, 1440, 576},
        // The post stands between pet (300) and a target at 700 with room: 505.5 lies
        // inside 312…688, so a spot right of the post is taken (631 = 700 - 69).
        StandCase{"PostInBetween", "tree2", 300, 700, kTree2Rect, 60, 1440, 631},
        // A tree at the left edge: both left candidates clamp to 28.8, and that spot is the
        // only one the post does not block.
        StandCase{"LeftEdgeClamps", "tree2", 60, 90, Rect(0, 500, 211, 360), 60, 1440, 28.8},
        // tree1's post stands at 0.27: targetX - reach (361) lies on it, so 499 is taken.
        StandCase{"SpotOnThePostIsSkipped", "tree1", 420, 430, Rect(300, 500, 247, 320), 60, 1440, 499},
        // Only the post is in the way and every candidate is blocked or too near: leap from
        // here (tree2 at x 0: candidates 235, 129, 28.8, 235, 28.8; pet at 250, target 60).
        // The pet is too near and every candidate is blocked: the nearest that keeps both
        // distances, the post ignored (235; 109 lies on the post, 28.8 too near the target).
        StandCase{"AllBlockedIgnoresThePost", "tree2", 10, 40, Rect(0, 500, 211, 360), 60, 1440, 235},
        StandCase{"OnlyThePostInTheWay", "tree2", 250, 60, Rect(0, 500, 211, 360), 60, 1440, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EntryStandEdges, NeverLeavesTheCanvasMargins) {
    const MacPropCatalog catalog;
    const auto tree = catalog.treeStyle("tree2");
    const double body = 60;
    const double width = 1440;
    for (double treeX : {0.0, 100.0, 600.0, 1229.0, 1300.0}) {
        for (double petX = 0; petX <= width; petX += 37) {
            const Rect rect(treeX, 500, 211, 360);
            const auto spot = macPropEntryStandX(tree, petX, rect.midX(), rect, body, width);
            if (!spot) continue;
            EXPECT_GE(*spot, 0.48 * body - 1e-9) << treeX << " " << petX;
            EXPECT_LE(*spot, width - 0.48 * body + 1e-9) << treeX << " " << petX;
        }
    }
}

TEST(EntryStandEdges, EqualDistanceKeepsTheEarlierCandidate) {
    // tree4 (post 0.5, no middle perch) 100 wide at x 400: post 450, right 516, left 384.
    // A pet at 450 with the target at 450 and body 40: candidates 516, 496, 404, 516, 384
    // all pass; 496 and 404 lie 46 either side of the pet, and the earlier (targetX + reach)
    // wins.
    const MacPropCatalog catalog;
    MacTreeStyle tree = catalog.treeStyle("tree4");
    const auto spot = macPropEntryStandX(tree, 450, 450, Rect(400, 500, 100, 200), 40, 1440);
    ASSERT_TRUE(spot);
    EXPECT_DOUBLE_EQ(*spot, 496);
}

}  // namespace
}  // namespace nappaw
