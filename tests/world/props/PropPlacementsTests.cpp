// The chosen mat and accessories as canvas rectangles, and the jumps into them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "props/MacPropPlacement.hpp"
#include "props/MacPropVaultPlan.hpp"
#include "PropWorldFixture.hpp"
#include "world/props/Props.hpp"

namespace nappaw {
namespace {

using test::PropWorldTest;

MacPropPosition2D placedAt(double normalizedX, double bottomOffsetPt,
                           MacPropSupportKind kind = MacPropSupportKind::floor) {
    // The other fields keep their defaults, so a test states just the position and, when it isn't
    // the floor, the support.
    MacPropPosition2D p;
    p.normalizedX = normalizedX;
    p.bottomOffsetPt = bottomOffsetPt;
    p.surfaceKind = kind;
    return p;
}

std::vector<std::string> placementIDs(const std::vector<MacPropPlacement>& placements) {
    std::vector<std::string> ids;
    for (const auto& p : placements) ids.push_back(p.id);
    return ids;
}

// The missing-picture test passes this rest in by hand: a crate that isn't placed has no placement
// to take a rest from.
MacPropRest coveredRest() {
    MacPropRest rest;
    rest.frontCoverFraction = 0.5;
    return rest;
}

class PropPlacements : public PropWorldTest {};

TEST_F(PropPlacements, CanvasMustBeWiderThanOneHundredPoints) {
    w().setProps(selecting("mat3", {"crate"}));
    // The bound is strict: a width of exactly 100 places nothing, and 101 is the first whole width
    // that shows both props.
    w().setCanvasSize({100, 860});
    EXPECT_TRUE(w().propsFamily().propPlacements().empty());
    w().setCanvasSize({101, 860});
    EXPECT_EQ(placementIDs(w().propsFamily().propPlacements()), (std::vector<std::string>{"mat3", "crate"}));
}

TEST_F(PropPlacements, NoMatAndNoAccessoriesPlaceNothing) {
    w().setProps(selecting(std::nullopt, {}));
    EXPECT_TRUE(w().propsFamily().propPlacements().empty());
}

TEST_F(PropPlacements, UnknownMatPlacesTheDefaultMat) {
    // An id the catalog doesn't know falls back to mat2, unlike an absent id, which in the test
    // above leaves the floor without a mat.
    w().setProps(selecting("no-such-mat", {}));
    const auto placements = w().propsFamily().propPlacements();
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0].id, "mat2");
    EXPECT_TRUE(placements[0].isMat);
    EXPECT_TRUE(placements[0].rest);
}

TEST_F(PropPlacements, MatFirstThenAccessoriesInSelectionOrderWithTheirStyles) {
    // The unknown third accessory is dropped without leaving a gap, so with the mat at index 0 the
    // yarn stays at 1 and the crate at 2.
    MacPropSelection selection = selecting("mat3", {"yarn", "crate", "no-such-thing"});
    selection.accessoryPositions["crate"] = placedAt(0.3, 200, MacPropSupportKind::windowTop);
    w().setProps(selection);
    const auto placements = w().propsFamily().propPlacements();
    ASSERT_EQ(placementIDs(placements), (std::vector<std::string>{"mat3", "yarn", "crate"}));
    const auto yarn = *w().propCatalog().accessoryStyle("yarn");
    EXPECT_EQ(placements[1].assetName, yarn.style.assetName);
    // Style and rest are compared with the catalog's own entry, not with literals, so this test
    // holds when the catalog's yarn changes.
    EXPECT_EQ(placements[1].rest, yarn.rest);
    EXPECT_FALSE(placements[1].isMat);
    EXPECT_EQ(placements[1].supportKind, MacPropSupportKind::floor);
    EXPECT_EQ(placements[2].supportKind, MacPropSupportKind::windowTop);
    // The centre is 0.3 × 1440 = 432, so the left edge is 372. The bottom stands 200 above the
    // ground line, at 646, and the top 90 higher, at 556.
    EXPECT_EQ(placements[2].rect, Rect(0.3 * 1440 - 60, 846 - 200 - 90, 120, 90));
}

TEST_F(PropPlacements, PropWhosePictureIsMissingIsNotPlacedNorSeen) {
    // The picture is listed under its asset name, while placements, surfaces and vault plans are
    // asked for by the prop id "crate". All three must leave the crate out.
    missingPictures.insert("TestCrate");
    w().setProps(selecting("mat3", {"crate"}));
    EXPECT_EQ(placementIDs(w().propsFamily().propPlacements()), std::vector<std::string>{"mat3"});
    for (const auto& s : w().propsFamily().supportSurfaces(""))
        EXPECT_NE(s.ownerPropID, std::optional<std::string>("crate"));
    EXPECT_FALSE(w().propsFamily().propVaultPlan("crate", MacPropVaultDirection::enter, coveredRest()));
}

TEST_F(PropPlacements, WithoutAPictureCheckNothingShows) {
    w().setProps(selecting("mat3", {"crate"}));
    // The check is removed after the selection was set, so the list must follow the callback as it
    // stands when propPlacements is called.
    w().macPropImage = nullptr;
    EXPECT_TRUE(w().propsFamily().propPlacements().empty());
}

TEST_F(PropPlacements, VaultPlanUsesThePlacedRectangleAndTwelvePointsOfClearance) {
    w().setProps(selecting(std::nullopt, {"box"}));
    const auto box = w().propsFamily().propPlacements();
    ASSERT_EQ(box.size(), 1u);
    const MacPropRest rest = *box[0].rest;
    const auto plan = w().propsFamily().propVaultPlan("box", MacPropVaultDirection::exit, rest);
    // The expected plan is made from the placed rectangle, the rest's cover, the pet's size and 12
    // pt, so a different input inside propVaultPlan shows as a mismatch. The check after it is
    // needed because two empty results would also compare equal.
    EXPECT_EQ(plan, MacPropVaultPlan::make("box", nullptr, MacPropVaultDirection::exit, box[0].rect,
                                           rest.frontCoverFraction, w().petSize(), 12));
    EXPECT_TRUE(plan);
    EXPECT_FALSE(w().propsFamily().propVaultPlan("yarn", MacPropVaultDirection::enter, rest));  // not chosen
}

// ---- the rectangle of one prop ----

struct PlacementRectCase {
    const char* name;
    Size canvas;
    double normalizedX;
    double bottomOffsetPt;
    Rect expected;  // the 120 × 90 crate
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const PlacementRectCase& c, std::ostream* os) { *os << c.name; }

class PlacementRect : public PropWorldTest, public ::testing::WithParamInterface<PlacementRectCase> {};

TEST_P(PlacementRect, StandsInsideTheCanvasAtItsSavedHeight) {
    const auto& c = GetParam();
    MacPropSelection selection = selecting(std::nullopt, {"crate"});
    selection.accessoryPositions["crate"] = placedAt(c.normalizedX, c.bottomOffsetPt);
    w().setProps(selection);
    // The canvas changes after the prop is chosen, so the narrow and low cases also show that the
    // saved position is fitted to the current canvas.
    w().setCanvasSize(c.canvas);
    const auto placements = w().propsFamily().propPlacements();
    ASSERT_EQ(placements.size(), 1u);
    // For rightEdge the wanted centre is 0.99 × 1440 = 1425.6, held to 1440 − 68 = 1372. The crate
    // then spans 1312 to 1432 and ends 8 pt before the canvas edge.
    EXPECT_EQ(placements[0].rect, c.expected);
}

// Every ordered comparison with NaN is false, so what a plain clamp makes of it depends on how the
// comparison is written. The two cases pin the outcome: a NaN height means no lift, and a NaN x
// means the left edge.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// 1440 × 860: ground line 846; the centre stays 120/2 + 8 = 68 inside each edge.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementRect,
    ::testing::Values(PlacementRectCase{"rightEdge", {1440, 860}, 0.99, 0, {1372 - 60, 756, 120, 90}},
                      PlacementRectCase{"leftEdge", {1440, 860}, 0.0, 0, {68 - 60, 756, 120, 90}},
                      PlacementRectCase{"middleLifted", {1440, 860}, 0.5, 40, {660, 716, 120, 90}},
                      // 846 − 90 − 8 = 748 at most: the top at 8.
                      PlacementRectCase{"liftCapped", {1440, 860}, 0.5, 2000, {660, 8, 120, 90}},
                      PlacementRectCase{"negativeLiftOnGround", {1440, 860}, 0.5, -5, {660, 756, 120, 90}},
                      PlacementRectCase{"nanLiftOnGround", {1440, 860}, 0.5, kNaN, {660, 756, 120, 90}},
                      PlacementRectCase{"nanXAtLeftEdge", {1440, 860}, kNaN, 0, {8, 756, 120, 90}},
                      // Narrower than two margins: at x = 68.
                      PlacementRectCase{"narrowCanvas", {120, 860}, 0.9, 0, {8, 756, 120, 90}},
                      // Ground line 120 on a low canvas: 120 − 90 − 8 = 22 of lift at most.
                      PlacementRectCase{"lowCanvas", {1440, 100}, 0.5, 50, {660, 8, 120, 90}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nappaw
