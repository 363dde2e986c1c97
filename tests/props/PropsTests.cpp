// Saved prop positions, the chosen furniture and the placeholder furniture layout.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "props/MacFurnitureKind.hpp"
#include "props/MacFurnitureLayout.hpp"
#include "props/MacPropCatalog.hpp"
#include "props/MacPropPosition2D.hpp"
#include "props/MacPropSelection.hpp"

namespace nappaw {
namespace {

// Whole-object equality catches extra keys too: an unset optional written as null would fail here
// just like a wrong value.
TEST(MacPropPosition2D, RoundTripsAndLeavesEmptyOptionalsOut) {
    MacPropPosition2D p;
    p.normalizedX = 0.4;
    p.bottomOffsetPt = 12;
    p.surfaceKind = MacPropSupportKind::windowTop;
    p.screenID = "s1";
    const auto json = p.toJson();
    EXPECT_EQ(json, nlohmann::json::parse(R"({"normalizedX":0.4,"bottomOffsetPt":12,"surfaceKind":"windowTop",
                                              "screenID":"s1"})"));
    EXPECT_EQ(MacPropPosition2D::fromJson(json), p);
}

class BadPosition : public ::testing::TestWithParam<const char*> {};

// Each row is valid JSON, so parse succeeds and the refusal has to come from fromJson.
TEST_P(BadPosition, DoesNotDecode) {
    EXPECT_FALSE(MacPropPosition2D::fromJson(nlohmann::json::parse(GetParam())));
}

// One defect a row: the three required fields missing in turn, a number given as text, an unknown
// surface, a screenID of the wrong type, then two values that are no object. The screenID row
// shows that a bad optional field rejects the whole position instead of being dropped.
INSTANTIATE_TEST_SUITE_P(Table, BadPosition,
                         ::testing::Values(R"({"bottomOffsetPt":0,"surfaceKind":"floor"})",
                                           R"({"normalizedX":0.5,"surfaceKind":"floor"})",
                                           R"({"normalizedX":0.5,"bottomOffsetPt":0})",
                                           R"({"normalizedX":"0.5","bottomOffsetPt":0,"surfaceKind":"floor"})",
                                           R"({"normalizedX":0.5,"bottomOffsetPt":0,"surfaceKind":"roof"})",
                                           R"({"normalizedX":0.5,"bottomOffsetPt":0,"surfaceKind":"floor","screenID":3})",
                                           R"([1,2])", R"("floor")"));

// Bad values are handled key by key: the number 7 gives way to tree1 and the text "0.3" to 0.58,
// while the accessory list keeps its usable strings in order and loses 3, the empty string and
// null.
TEST(MacPropSelection, HostileStoredValuesReadAsTheBuiltInSelection) {
    MemoryDefaults d;
    d.set("mac.props.tree.v1", 7);
    d.set("mac.props.accessories.v1", nlohmann::json::parse(R"(["box", 3, "", null, "yarn"])"));
    d.setString("mac.props.matX.v1", "0.3");
    d.setString("mac.props.mat.v1", "none");
    const MacPropCatalog catalog;
    const auto s = MacPropSelection::load(d, catalog);
    EXPECT_EQ(s.treeID, "tree1");
    EXPECT_EQ(s.accessoryIDs, (std::vector<std::string>{"box", "yarn"}));
    EXPECT_DOUBLE_EQ(s.matX, 0.58);
    // The stored word "none" is a choice, not a bad value, so it reads as no mat.
    EXPECT_FALSE(s.matID);
    MemoryDefaults out;
    s.save(out);
    // Having no mat must be written out as "none" again, so that the reload below gives an equal
    // selection.
    EXPECT_EQ(out.string("mac.props.mat.v1"), "none");
    EXPECT_EQ(MacPropSelection::load(out, catalog), s);
}

struct KindCase {
    const char* skin;
    MacFurnitureKind kind;
};

class FurnitureKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(FurnitureKind, FollowsTheSkinID) { EXPECT_EQ(MacFurniture::forSkin(GetParam().skin), GetParam().kind); }

// Two built-in skins share the cushion, and a custom skin gets the cat tree.
INSTANTIATE_TEST_SUITE_P(Table, FurnitureKind,
                         ::testing::Values(KindCase{"builtin.77art", MacFurnitureKind::catTree},
                                           KindCase{"builtin.zodu", MacFurnitureKind::dogBed},
                                           KindCase{"builtin.pelko", MacFurnitureKind::cushion},
                                           KindCase{"builtin.emoji", MacFurnitureKind::cushion},
                                           KindCase{"custom.abc", MacFurnitureKind::catTree}));

// Worked through: the ground is 860 - 14 = 846 and the centre 1440 * 0.85 = 1224. The 184 by 340
// rectangle is centred there and stands on the ground, so it starts at 1224 - 92 = 1132 and 846 -
// 340 = 506. Spots are offsets from that centre and ground, less a share of the pet size: home is
// at 1224 - 14 = 1210 and 846 - 318 - 29.12 = 498.88.
TEST(MacFurnitureLayout, PlaceholderTreeRowsOnADefaultCanvas) {
    MacFurnitureLayoutInput in{.canvas = {1440, 860}, .normalizedX = 0.85, .bottomOffsetPt = 0, .petSize = 104};
    EXPECT_DOUBLE_EQ(MacFurnitureLayout::groundY(860), 846);
    EXPECT_DOUBLE_EQ(MacFurnitureLayout::centerX(in), 1224);
    EXPECT_EQ(MacFurnitureLayout::rect(in), Rect(1132, 506, 184, 340));
    EXPECT_EQ(MacFurnitureLayout::homeSpot(in), (Point{1210, 846 - 318 - 104 * 0.28}));
    EXPECT_EQ(MacFurnitureLayout::midPerch(in), (Point{1258, 846 - 186 - 0.3 * 104}));
    EXPECT_TRUE(MacFurnitureLayout::hasDistinctMidPerch(in));
    EXPECT_EQ(MacFurnitureLayout::postSpot(in), (Point{1158, 846 - 0.44 * 104}));
}

// Both inputs ask for more than the canvas allows. The wanted centre, 200 * 0.9 = 180, is pulled
// back to the margin; the same margin on the right would give 200 - 128.4 = 71.6, so the limits
// cross and the left one wins. The requested lift of 500 has no effect.
TEST(MacFurnitureLayout, NarrowCanvasKeepsTheFurnitureAtItsMarginAndLiftsAreCapped) {
    MacFurnitureLayoutInput in{.canvas = {200, 100}, .normalizedX = 0.9, .bottomOffsetPt = 500, .petSize = 104};
    // margin 92 + 36.4; the floor line never rises above 120
    EXPECT_DOUBLE_EQ(MacFurnitureLayout::centerX(in), 128.4);
    EXPECT_DOUBLE_EQ(MacFurnitureLayout::rect(in).maxY(), 120);  // max lift 0 on so low a canvas
    in.kind = MacFurnitureKind::dogBed;
    // A dog bed has a single resting place, yet midPerch still returns a usable point, the home
    // spot.
    EXPECT_FALSE(MacFurnitureLayout::hasDistinctMidPerch(in));
    EXPECT_EQ(MacFurnitureLayout::midPerch(in), MacFurnitureLayout::homeSpot(in));
}

}  // namespace
}  // namespace nappaw
