/*
 * Checks the numbers worked out from a definition: the span of an anchor, whether a prop can do
 * the box wiggle, and the plan for jumping in or out. The anchors are built in memory instead of
 * decoded, so they can hold NaN and values outside 0 to 1, which decoding would refuse or pull in.
 * The rim fraction is tested by itself first, because the full plans after it place their rim from
 * that fraction. Expected values were worked out by hand and are compared with a small tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "props/MacPropDefinition.hpp"
#include "props/MacPropVaultPlan.hpp"

namespace nappaw {
namespace {

// Every ordered comparison with NaN is false, so a check written as "x <= limit" lets it through.
// Several cases use it to show that no result turns into NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Sets four fields and leaves the others at their defaults; the helpers below add what a case
// needs.
MacPropAnchor anchorOf(MacPropAnchorKind kind, double x, double y, std::string id = "a") {
    MacPropAnchor a;
    a.id = std::move(id);
    a.kind = kind;
    a.x = x;
    a.y = y;
    return a;
}

struct SpanCase {
    const char* name;
    std::optional<std::vector<double>> spanU;
    double x;
    double lower;
    double upper;
};

class HorizontalSpan : public ::testing::TestWithParam<SpanCase> {};

TEST_P(HorizontalSpan, ComesFromSpanUOrAroundX) {
    const auto& c = GetParam();
    MacPropAnchor a = anchorOf(MacPropAnchorKind::surface, c.x, 0.5);
    a.spanU = c.spanU;
    const MacPropSpanU span = a.horizontalSpan();
    EXPECT_NEAR(span.lower, c.lower, 1e-12);
    EXPECT_NEAR(span.upper, c.upper, 1e-12);
    // Also fails if either end is NaN, since the comparison is then false.
    EXPECT_LE(span.lower, span.upper);
}

// Without a usable spanU the span reaches 0.16 to each side of x, so 0.5 gives 0.34 to 0.66. A
// single value, or ends just 0.005 apart, falls back to this. The middle is held to 0 to 1 before
// the reach is applied: x = 1.2 counts as 1 and gives 0.84 to 1, not a span beginning at 1.04. NaN
// counts as 0, both for x and for an end.
INSTANTIATE_TEST_SUITE_P(
    Table, HorizontalSpan,
    ::testing::Values(SpanCase{"reversed", std::vector<double>{0.9, 0.2}, 0.5, 0.2, 0.9},
                      SpanCase{"tooNarrow", std::vector<double>{0.5, 0.505}, 0.5, 0.34, 0.66},
                      SpanCase{"clamped", std::vector<double>{-0.3, 1.4}, 0.5, 0, 1},
                      SpanCase{"single", std::vector<double>{0.3}, 0.5, 0.34, 0.66},
                      SpanCase{"third ignored", std::vector<double>{0.1, 0.3, 0.9}, 0.5, 0.1, 0.3},
                      SpanCase{"notANumberEnd", std::vector<double>{kNaN, 0.4}, 0.5, 0, 0.4},
                      SpanCase{"nearLeft", std::nullopt, 0.1, 0, 0.26},
                      SpanCase{"pastRight", std::nullopt, 1.2, 0.84, 1},
                      SpanCase{"negative", std::nullopt, -1, 0, 0.16},
                      SpanCase{"notANumberX", std::nullopt, kNaN, 0, 0.16}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::erase(name, ' ');
        return name;
    });

MacPropDefinition definitionOf(std::string id, MacPropKind kind, std::vector<MacPropAnchor> anchors) {
    MacPropDefinition d;
    d.id = std::move(id);
    d.kind = kind;
    d.sizePt = {100, 100};
    d.anchors = std::move(anchors);
    return d;
}

// Takes a copy, so kSurface itself stays without the permission. The wiggle unit comes second, so
// a look at the first unit alone would miss it.
MacPropAnchor wiggling(MacPropAnchor a) {
    a.allowedUnits = {"prop.sit", std::string(MacPropDefinition::kBoxWiggleUnit)};
    return a;
}

struct WiggleCase {
    const char* name;
    MacPropDefinition definition;
    bool wiggles;
};

class BoxWiggle : public ::testing::TestWithParam<WiggleCase> {};

TEST_P(BoxWiggle, FollowsTheFirstRuleThatApplies) {
    EXPECT_EQ(GetParam().definition.supportsBoxWiggle(), GetParam().wiggles);
}

const MacPropAnchor kSurface = anchorOf(MacPropAnchorKind::surface, 0.5, 0.8, "rest");
const MacPropAnchor kEntrance = anchorOf(MacPropAnchorKind::entrance, 0.5, 0.3, "door");

// The exact id box is enough without anchors, while Box is not. An anchor that allows the unit is
// enough for any other id, even on a tree. Failing that, an accessory needs both a surface and an
// entrance; a mat with the same two anchors gets nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, BoxWiggle,
    ::testing::Values(WiggleCase{"boxWithoutAnchors", definitionOf("box", MacPropKind::accessory, {}), true},
                      WiggleCase{"surfaceOnly", definitionOf("crate", MacPropKind::accessory, {kSurface}), false},
                      WiggleCase{"surfaceAllowing", definitionOf("crate", MacPropKind::accessory, {wiggling(kSurface)}),
                                 true},
                      WiggleCase{"surfaceAndEntrance",
                                 definitionOf("crate", MacPropKind::accessory, {kSurface, kEntrance}), true},
                      WiggleCase{"matWithBoth", definitionOf("bed", MacPropKind::mat, {kSurface, kEntrance}), false},
                      WiggleCase{"treeAllowing",
                                 definitionOf("tree9", MacPropKind::tree,
                                              {wiggling(anchorOf(MacPropAnchorKind::post, 0.2, 0.5))}),
                                 true},
                      WiggleCase{"caseMatters", definitionOf("Box", MacPropKind::accessory, {}), false}),
    [](const auto& info) { return std::string(info.param.name); });

struct RimCase {
    const char* name;
    std::optional<MacPropAnchor> edge, occluder, entrance;
    double cover;
    double rim;
};

class RimFraction : public ::testing::TestWithParam<RimCase> {};

TEST_P(RimFraction, TakesEdgeThenOccluderThenTopEntranceThenCover) {
    const auto& c = GetParam();
    // Takes the optional by reference, because the pointer must lead to the anchor stored in the
    // case. With a by-value parameter it would dangle as soon as the lambda returned.
    const auto ptr = [](const std::optional<MacPropAnchor>& a) { return a ? &*a : nullptr; };
    EXPECT_NEAR(MacPropVaultPlan::rimFraction(ptr(c.edge), ptr(c.occluder), ptr(c.entrance), c.cover), c.rim, 1e-12);
}

MacPropAnchor edgeOf(double y, std::optional<double> y2) {
    MacPropAnchor a = anchorOf(MacPropAnchorKind::edge, 0.1, y);
    a.y2 = y2;
    return a;
}

MacPropAnchor entranceOf(double y, std::optional<std::string> direction) {
    MacPropAnchor a = anchorOf(MacPropAnchorKind::entrance, 0.5, y);
    a.direction = std::move(direction);
    return a;
}

const MacPropAnchor kOccluder = anchorOf(MacPropAnchorKind::occluder, 0.1, 0.44);

// An edge gives the mean of its two heights, (0.3 + 0.4) / 2 = 0.35, and wins over the occluder at
// 0.44, which wins over a top entrance at 0.2. A side entrance is passed over, leaving 1 - cover,
// here 1 - 0.4 = 0.6. The limits differ by source: the edge mean of 1.095 stops at 0.95, while a
// cover of 0 stops at 0.92 and one of 0.99 at 0.08.
INSTANTIATE_TEST_SUITE_P(
    Table, RimFraction,
    ::testing::Values(RimCase{"edgeMean", edgeOf(0.3, 0.4), kOccluder, std::nullopt, 0.5, 0.35},
                      RimCase{"edgeAlone", edgeOf(0.3, std::nullopt), std::nullopt, std::nullopt, 0, 0.3},
                      RimCase{"edgeClamped", edgeOf(0.99, 1.2), std::nullopt, std::nullopt, 0, 0.95},
                      RimCase{"edgeNotANumber", edgeOf(kNaN, 0.3), std::nullopt, std::nullopt, 0, 0.05},
                      RimCase{"occluder", std::nullopt, kOccluder, entranceOf(0.2, "top"), 0.5, 0.44},
                      RimCase{"topEntrance", std::nullopt, std::nullopt, entranceOf(0.01, "top"), 0.5, 0.05},
                      RimCase{"sideEntrance", std::nullopt, std::nullopt, entranceOf(0.2, "left"), 0.4, 0.6},
                      RimCase{"coverHigh", std::nullopt, std::nullopt, std::nullopt, 0.99, 0.08},
                      RimCase{"coverNone", std::nullopt, std::nullopt, std::nullopt, 0, 0.92},
                      RimCase{"coverNotANumber", std::nullopt, std::nullopt, std::nullopt, kNaN, 0.08}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MacPropVaultPlan, WithoutADefinitionFollowsTheFrontCover) {
    // With neither a definition nor a cover there is nothing to jump behind, so no plan comes
    // back.
    EXPECT_FALSE(MacPropVaultPlan::make("box", nullptr, MacPropVaultDirection::enter, {100, 200, 80, 60}, 0, 60, 12));
    const auto plan =
        MacPropVaultPlan::make("box", nullptr, MacPropVaultDirection::exit, {100, 200, 80, 60}, 0.4, 60, 12);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->propID, "box");
    EXPECT_EQ(plan->direction, MacPropVaultDirection::exit);
    EXPECT_EQ(plan->propRect, (Rect{100, 200, 80, 60}));
    // The rim lies at 1 - 0.4 = 0.6 of the height: 200 + 60 * 0.6 = 236. With no entrance anchor,
    // the entrance point is the middle of the rim.
    EXPECT_NEAR(plan->rimCanvasY, 236, 1e-9);
    EXPECT_NEAR(plan->entranceCanvasPoint.x, 140, 1e-9);
    EXPECT_NEAR(plan->entranceCanvasPoint.y, 236, 1e-9);
    // The feet pass 12 above the rim, 236 - 12 = 224. The pet's centre is 0.44 of its 60 points
    // higher: 224 - 26.4 = 197.6.
    EXPECT_NEAR(plan->apexFootY, 224, 1e-9);
    EXPECT_NEAR(plan->apexPetCenterY, 197.6, 1e-9);
    EXPECT_NEAR(plan->effectiveJumpHeightPt, 39, 1e-9);
    // Both offsets start from half the prop's width, 40. Entering adds 0.36 of the pet's size,
    // 21.6, and leaving adds 0.32 of it, 19.2.
    EXPECT_NEAR(plan->enterStagingOffsetX, 61.6, 1e-9);
    EXPECT_NEAR(plan->exitLandingOffsetX, 59.2, 1e-9);
}

// Exactly 10 is still too small and 10.5 is enough, for the prop's sides as well as for the pet.
// NaN must be refused too, or it would run through the whole plan.
TEST(MacPropVaultPlan, NoPlanForTinyPropsOrPets) {
    const auto make = [](Rect r, double pet) {
        return MacPropVaultPlan::make("box", nullptr, MacPropVaultDirection::enter, r, 0.4, pet, 12);
    };
    EXPECT_FALSE(make({0, 0, 10, 60}, 60));
    EXPECT_FALSE(make({0, 0, 80, 10}, 60));
    EXPECT_FALSE(make({0, 0, 80, 60}, 10));
    EXPECT_FALSE(make({0, 0, kNaN, 60}, 60));
    EXPECT_FALSE(make({0, 0, 80, 60}, kNaN));
    EXPECT_TRUE(make({0, 0, 10.5, 60}, 10.5));
}

// A side entrance does not count as a rim, so a cover of 0 gives no plan. With a cover, the two
// heights come from different sources: the entrance point from the anchor, 200 + 60 * 0.25 = 215,
// and the rim from the cover, 242.
TEST(MacPropVaultPlan, ASideEntranceNeedsACoverAndThenGivesTheEntrancePoint) {
    const MacPropDefinition d = definitionOf("crate", MacPropKind::accessory, {entranceOf(0.25, "left")});
    EXPECT_FALSE(MacPropVaultPlan::make("crate", &d, MacPropVaultDirection::enter, {100, 200, 80, 60}, 0, 60, 12));
    const auto plan = MacPropVaultPlan::make("crate", &d, MacPropVaultDirection::enter, {100, 200, 80, 60}, 0.3, 60, 12);
    ASSERT_TRUE(plan);
    EXPECT_NEAR(plan->entranceCanvasPoint.x, 140, 1e-9);
    EXPECT_NEAR(plan->entranceCanvasPoint.y, 215, 1e-9);
    EXPECT_NEAR(plan->rimCanvasY, 200 + 60 * 0.7, 1e-9);
}

TEST(MacPropVaultPlan, AnEdgeAloneMakesAPlanAndTheApexClearsTheRimAndTheBottom) {
    // The first edge counts, not the later one.
    const MacPropDefinition d = definitionOf("tub", MacPropKind::mat, {edgeOf(0.5, 0.7), edgeOf(0.1, 0.1)});
    const auto plan = MacPropVaultPlan::make("tub", &d, MacPropVaultDirection::enter, {0, 100, 200, 100}, 0, 104, 12);
    ASSERT_TRUE(plan);
    // The first edge has a mean of 0.6, so the rim is at 100 + 100 * 0.6 = 160. The later edge
    // would put it at 110.
    EXPECT_NEAR(plan->rimCanvasY, 160, 1e-9);
    EXPECT_NEAR(plan->entranceCanvasPoint.x, 100, 1e-9);
    // rise 40; apex = min(160, 148, 200 − max(52, 54.08)) = 145.92
    EXPECT_NEAR(plan->apexFootY, 145.92, 1e-9);
    // 0.65 of the pet's 104 points. The offsets below follow the same shares as before: 100 +
    // 37.44 and 100 + 33.28.
    EXPECT_NEAR(plan->effectiveJumpHeightPt, 67.6, 1e-9);
    EXPECT_NEAR(plan->enterStagingOffsetX, 137.44, 1e-9);
    EXPECT_NEAR(plan->exitLandingOffsetX, 133.28, 1e-9);
}

}  // namespace
}  // namespace nappaw
