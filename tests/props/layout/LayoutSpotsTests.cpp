// Tests for the furniture's layout spots: the pure rows and the world's answers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "props/MacFurnitureLayout.hpp"
#include "platform/fake/FakePowerMode.hpp"
#include "props/MacPropCatalog.hpp"
#include "world/WorldFixture.hpp"
#include "world/props/TreeBall.hpp"

namespace nappaw {
namespace {

// Checks where the furniture and the pet's spots on it land, first through MacFurnitureLayout
// alone and then through a built world. The pure tests take canvasInput, change a field or two and
// compare against points worked out by hand; the world tests set the canvas, the horizontal share
// and the tree choice, then read the answers back. In both, y grows downward and a canvas 860 high
// puts the ground at 846. Spots scale with the tree's size and are then raised by a share of the
// pet's size, so expected values carry terms such as 0.28 × 104.
constexpr double kLayoutPet = 104;

// The spots are fractions of the 200 × 300 size: the top perch (0.25, 0.1) lies 50 right of and 30
// below the picture's corner, and scratchU 0.8 puts the post 160 from the left edge. A null
// perchMid stands for a tree with one perch only.
MacTreeStyle layoutTree(std::optional<Point> perchMid) {
    MacTreeStyle tree;
    tree.style.id = "t";
    tree.style.assetName = "T";
    tree.style.size = {200, 300};
    tree.perchTop = {0.25, 0.1};
    tree.perchMid = perchMid;
    tree.scratchU = 0.8;
    return tree;
}

// With the tree left null the layout uses the placeholder for the kind. Tests that want a styled
// tree store the address of a local in the tree field, so that local has to live as long as the
// input is used.
MacFurnitureLayoutInput canvasInput(double nx, MacFurnitureKind kind = MacFurnitureKind::catTree) {
    return {.canvas = {1440, 860}, .normalizedX = nx, .bottomOffsetPt = 0, .petSize = kLayoutPet, .kind = kind, .tree = nullptr};
}

TEST(LayoutSpots, PlaceholderTreeAtEightTenths) {
    const auto in = canvasInput(0.8);
    // 0.8 × 1440 is 1152. Half the placeholder's width of 184 is 92, which gives the left edge
    // 1060, and the ground 846 less the height 340 gives the top 506.
    EXPECT_DOUBLE_EQ(MacFurnitureLayout::centerX(in), 1152);
    EXPECT_EQ(MacFurnitureLayout::rect(in), Rect(1060, 506, 184, 340));
    // The placeholder's middle perch is 132 − 0.02 s below its home spot.
    EXPECT_NEAR(MacFurnitureLayout::midPerch(in).y - MacFurnitureLayout::homeSpot(in).y, 132 - 0.02 * kLayoutPet, 1e-9);
    EXPECT_TRUE(MacFurnitureLayout::hasDistinctMidPerch(in));
}

TEST(LayoutSpots, TreeStyleSetsSizeAndSpots) {
    auto in = canvasInput(0.5);
    const MacTreeStyle tree = layoutTree(Point{0.75, 0.5});
    in.tree = &tree;
    // margin 100 + 36.4; centre 720; ground 846
    EXPECT_EQ(MacFurnitureLayout::size(in), (Size{200, 300}));
    const Rect r = MacFurnitureLayout::rect(in);
    EXPECT_EQ(r, Rect(620, 546, 200, 300));
    // The pet's raise differs by spot: 0.28 of its size on the top perch, 0.3 on the middle one
    // and 0.44 at the post. For a pet of 104 the home spot's y is 546 + 30 − 29.12 = 546.88, and
    // the middle perch's is 664.8.
    EXPECT_EQ(MacFurnitureLayout::homeSpot(in), (Point{620 + 50, 546 + 30 - 0.28 * kLayoutPet}));
    EXPECT_EQ(MacFurnitureLayout::midPerch(in), (Point{620 + 150, 546 + 150 - 0.3 * kLayoutPet}));
    EXPECT_TRUE(MacFurnitureLayout::hasDistinctMidPerch(in));
    EXPECT_EQ(MacFurnitureLayout::postSpot(in), (Point{620 + 160, 846 - 0.44 * kLayoutPet}));
}

// The fallback takes the top perch's point but keeps the middle perch's raise of 0.3. The two
// spots therefore differ by 0.02 × 104 = 2.08 in y, and a caller can't detect a missing perch by
// comparing points; hasDistinctMidPerch has to be asked.
TEST(LayoutSpots, TreeWithoutMiddlePerchUsesItsTopAndIsNotDistinct) {
    auto in = canvasInput(0.5);
    const MacTreeStyle tree = layoutTree(std::nullopt);
    in.tree = &tree;
    const Point home = MacFurnitureLayout::homeSpot(in);
    const Point mid = MacFurnitureLayout::midPerch(in);
    EXPECT_DOUBLE_EQ(mid.x, home.x);
    EXPECT_NEAR(home.y - mid.y, 0.02 * kLayoutPet, 1e-9);
    EXPECT_FALSE(MacFurnitureLayout::hasDistinctMidPerch(in));
}

// The middle perch is 15 points below the top one in the picture, and the unequal raises bring the
// two spots to 12.92 apart. Having a middle perch is thus not enough: it must also be clearly
// lower or higher.
TEST(LayoutSpots, MiddlePerchWithinTwentyPointsIsNotDistinct) {
    auto in = canvasInput(0.5);
    const MacTreeStyle tree = layoutTree(Point{0.75, 0.1 + 15.0 / 300});
    in.tree = &tree;
    EXPECT_FALSE(MacFurnitureLayout::hasDistinctMidPerch(in));
}

TEST(LayoutSpots, SkinsWithoutATreeIgnoreTheTreeStyle) {
    for (auto kind : {MacFurnitureKind::dogBed, MacFurnitureKind::cushion}) {
        auto in = canvasInput(0.5, kind);
        // Taken while the tree is still null, so the comparison after the style is set shows that
        // the style had no effect.
        const auto without = MacFurnitureLayout::rect(in);
        const MacTreeStyle tree = layoutTree(Point{0.75, 0.5});
        in.tree = &tree;
        EXPECT_EQ(MacFurnitureLayout::rect(in), without);
        EXPECT_EQ(MacFurnitureLayout::size(in), MacFurnitureLayout::placeholderSize(kind));
        const double cx = MacFurnitureLayout::centerX(in);
        EXPECT_EQ(MacFurnitureLayout::postSpot(in), (Point{cx - 66, 846 - 0.44 * kLayoutPet}));
        // Here both spots are exactly equal, unlike a tree without a middle perch, where 2.08
        // points remain between them.
        EXPECT_EQ(MacFurnitureLayout::midPerch(in), MacFurnitureLayout::homeSpot(in));
        EXPECT_FALSE(MacFurnitureLayout::hasDistinctMidPerch(in));
    }
    auto bed = canvasInput(0.5, MacFurnitureKind::dogBed);
    EXPECT_EQ(MacFurnitureLayout::homeSpot(bed), (Point{720 - 6, 846 - 46 - 0.3 * kLayoutPet}));
}

struct LayoutLiftCase {
    const char* name;
    double canvasHeight;
    double lift;
    double expectedBottom;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the case type's
// namespace. Without it a failing case would be printed as raw bytes.
void PrintTo(const LayoutLiftCase& c, std::ostream* os) { *os << c.name; }

class LayoutLift : public ::testing::TestWithParam<LayoutLiftCase> {};

// The bottom is the ground less the saved lift: 860 − 14 − 40 = 806. A negative or NaN lift counts
// as none.
TEST_P(LayoutLift, BottomFollowsTheSavedLiftWithinItsRoom) {
    auto in = canvasInput(0.5);
    in.canvas.height = GetParam().canvasHeight;
    in.bottomOffsetPt = GetParam().lift;
    const MacTreeStyle tree = layoutTree(std::nullopt);
    in.tree = &tree;
    EXPECT_DOUBLE_EQ(MacFurnitureLayout::rect(in).maxY(), GetParam().expectedBottom);
}

// The cap keeps 8 points free above the furniture: 846 − 300 − 8 = 538 is the largest lift, which
// leaves the top at 8. On a canvas of 100 the ground would be 86 but is held at 120; a 300-high
// tree then has no room to rise, so a lift of 50 changes nothing.
INSTANTIATE_TEST_SUITE_P(Cases, LayoutLift,
                         ::testing::Values(LayoutLiftCase{"plain", 860, 40, 806},
                                           LayoutLiftCase{"capped", 860, 900, 846 - 538},  // G − h − 8
                                           LayoutLiftCase{"negative", 860, -30, 846},
                                           LayoutLiftCase{"notANumber", 860, std::nan(""), 846},
                                           LayoutLiftCase{"lowCanvasFloor", 100, 0, 120},
                                           LayoutLiftCase{"lowCanvasNoRoom", 100, 50, 120}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CentreCase {
    const char* name;
    double width;
    double nx;
    double expected;
};

void PrintTo(const CentreCase& c, std::ostream* os) { *os << c.name; }

class LayoutCentre : public ::testing::TestWithParam<CentreCase> {};

TEST_P(LayoutCentre, StaysAMarginInside) {
    auto in = canvasInput(GetParam().nx);
    in.canvas.width = GetParam().width;
    const MacTreeStyle tree = layoutTree(std::nullopt);
    in.tree = &tree;  // margin 100 + 36.4
    EXPECT_DOUBLE_EQ(MacFurnitureLayout::centerX(in), GetParam().expected);
}

// The centre stays 136.4 from either side, so share 1 gives 1440 − 136.4 = 1303.6. On a canvas of
// 200 the right bound of 63.6 falls below the left one, and the left one wins. NaN also lands at
// the left margin, not in the middle.
INSTANTIATE_TEST_SUITE_P(Cases, LayoutCentre,
                         ::testing::Values(CentreCase{"left", 1440, 0, 136.4}, CentreCase{"right", 1440, 1, 1303.6},
                                           CentreCase{"middle", 1440, 0.5, 720},
                                           CentreCase{"narrowCanvas", 200, 0.9, 136.4},
                                           CentreCase{"notANumber", 1440, std::nan(""), 136.4}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the world's answers ----

class WorldLayoutSpots : public test::WorldTest {
protected:
    void SetUp() override {
        build();
        w().setCanvasSize({1440, 860});
        w().setFurnitureNormalizedX(0.5);
    }
    // Starts from a copy of the current selection, so the other props keep their choice and only
    // the tree changes.
    MacPropSelection withTree(std::string id) {
        MacPropSelection selection = w().props().value();
        selection.treeID = std::move(id);
        return selection;
    }
};

TEST_F(WorldLayoutSpots, WithoutAPictureCheckThePlaceholderStands) {
    EXPECT_FALSE(w().resolvedTreeFurniture());
    EXPECT_EQ(w().catTreeSize(), (Size{184, 340}));
    EXPECT_EQ(w().catTreeRect().size, (Size{184, 340}));
}

TEST_F(WorldLayoutSpots, ChosenTreeStandsWhenItsPictureShows) {
    std::vector<std::string> asked;
    // The asset name comes as a view, so it is copied into the list before the call ends. The list
    // and the lambda's references belong to this test's scope.
    w().macPropImage = [&](std::string_view asset, const std::optional<std::string>& custom) {
        asked.emplace_back(asset);
        EXPECT_FALSE(custom);
        return true;
    };
    w().setProps(withTree("tree2"));
    const MacTreeStyle tree2 = w().propCatalog().treeStyle("tree2");
    ASSERT_TRUE(w().resolvedTreeFurniture());
    ASSERT_EQ(*w().resolvedTreeFurniture(), tree2);
    EXPECT_EQ(asked.back(), tree2.style.assetName);
    EXPECT_EQ(w().catTreeSize(), tree2.style.size);
    const Rect r = w().catTreeRect();
    EXPECT_EQ(r.size, tree2.style.size);
    EXPECT_DOUBLE_EQ(r.maxY(), 846);
    EXPECT_DOUBLE_EQ(r.midX(), 720);
    const double s = w().petSize();
    EXPECT_EQ(w().homeSpotPoint(), (Point{r.minX() + r.width() * tree2.perchTop.x,
                                          r.minY() + r.height() * tree2.perchTop.y - 0.28 * s}));
    EXPECT_EQ(w().treePostSpotPoint(), (Point{r.minX() + r.width() * tree2.scratchU, 846 - 0.44 * s}));
    // Worked out from the catalog's own entry, so the check holds whether or not tree2 has a
    // middle perch.
    EXPECT_EQ(w().treeHasDistinctMidPerch(), tree2.perchMid.has_value() &&
                                                 std::abs(w().treeMidPerchPoint().y - w().homeSpotPoint().y) > 20);
}

TEST_F(WorldLayoutSpots, UnknownTreeGivesTheDefaultAndAMissingPictureThePlaceholder) {
    bool shows = true;
    w().macPropImage = [&](std::string_view, const std::optional<std::string>&) { return shows; };
    w().setProps(withTree("no-such-tree"));
    ASSERT_TRUE(w().resolvedTreeFurniture());
    EXPECT_EQ(w().resolvedTreeFurniture()->style.id, w().propCatalog().defaultTreeStyle().style.id);
    // The lambda reads this flag by reference. The next query gives the placeholder without
    // another setProps, so the picture check's answer must not be kept from the earlier query.
    shows = false;
    EXPECT_FALSE(w().resolvedTreeFurniture());
    const double s = w().petSize();
    EXPECT_EQ(w().homeSpotPoint(), (Point{720 - 14, 846 - 318 - 0.28 * s}));
}

// With no mode attached the answer is off. Once attached, a change in the mode shows at the next
// read, with no second attach.
TEST_F(WorldLayoutSpots, LowPowerModeFollowsTheAttachedMode) {
    EXPECT_FALSE(w().treeBallFamily().lowPowerMode());  // none attached
    FakePowerMode mode;
    w().treeBallFamily().attachPowerMode(mode);
    EXPECT_FALSE(w().treeBallFamily().lowPowerMode());
    mode.set(true);
    EXPECT_TRUE(w().treeBallFamily().lowPowerMode());
    mode.set(false);
    EXPECT_FALSE(w().treeBallFamily().lowPowerMode());
}

}  // namespace
}  // namespace nappaw
