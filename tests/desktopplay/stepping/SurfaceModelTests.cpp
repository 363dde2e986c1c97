// The surface kinds with their stored names and per-kind rules, the surface and hop values,
// and how deep an element sinks under the pet.
#include <gtest/gtest.h>

#include <unordered_map>

#include "desktopplay/MacUiSteppingPlanner.hpp"
#include "desktopplay/MacUiSurfaceModel.hpp"
#include "desktopplay/stepping/SteppingTestSupport.hpp"

namespace nappaw {
namespace {

using stepping_test::kInf;
using stepping_test::kNaN;
using K = MacUiSurfaceKind;

TEST(SurfaceModel, EveryKindRoundTripsThroughItsStoredNameAndOnlyExactNamesMatch) {
    // A new kind must be added to this list, or the loop below would pass without ever testing its
    // name.
    ASSERT_EQ(kAllMacUiSurfaceKinds.size(), 10u);
    EXPECT_EQ(kAllMacUiSurfaceKinds.front(), K::textLine);
    EXPECT_EQ(kAllMacUiSurfaceKinds.back(), K::desktopIcon);
    for (K kind : kAllMacUiSurfaceKinds) {
        EXPECT_EQ(macUiSurfaceKindFromRaw(rawValue(kind)), kind) << rawValue(kind);
    }
    EXPECT_EQ(rawValue(K::mediaFrame), "mediaFrame");
    // Wrong case, a trailing space and partial names all give no kind; nothing is trimmed or
    // folded before matching.
    for (const char* bad : {"TextLine", "textline", "button ", "", "desktop", "Dock"}) {
        EXPECT_EQ(macUiSurfaceKindFromRaw(bad), std::nullopt) << '"' << bad << '"';
    }
}

TEST(SurfaceModel, PerKindRules) {
    struct Row {
        K kind;
        bool desktop;
        double minWidth;
        int priority;
        double weight;
    };
    // Columns: desktop item, minimum width in bodies, duplicate priority, choice weight. At body
    // 100 a text line needs 60 pt and a button 35. A higher priority wins when two surfaces merge,
    // so a button replaces the card around it.
    const Row rows[] = {
        {K::textLine, false, 0.6, 1, 1.0},     {K::tab, false, 0.35, 4, 1.45},
        {K::button, false, 0.35, 4, 1.45},     {K::toolbar, false, 0.45, 2, 1.45},
        {K::card, false, 0.45, 2, 1.45},       {K::mediaFrame, false, 0.45, 3, 1.45},
        {K::inputBox, false, 0.45, 3, 1.45},   {K::dockIcon, false, 0.35, 4, 1.45},
        {K::desktopFolder, true, 0.35, 3, 1.45}, {K::desktopIcon, true, 0.35, 3, 1.45},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(rawValue(r.kind));
        EXPECT_EQ(isDesktopItem(r.kind), r.desktop);
        EXPECT_DOUBLE_EQ(minimumWidthBodies(r.kind), r.minWidth);
        EXPECT_EQ(duplicatePriority(r.kind), r.priority);
        EXPECT_DOUBLE_EQ(choiceWeight(r.kind), r.weight);
        EXPECT_EQ(usesStripWave(r.kind), r.kind == K::textLine);
    }
}

TEST(SurfaceModel, DepressDepthFollowsTheKindsRuleWithItsLowerBound) {
    struct Row {
        K kind;
        double height;
        double depth;
    };
    // Depth is a share of the height held between two bounds. A button of 20 gives 0.18 × 20 =
    // 3.6; at 10 the share of 1.8 is raised to 3.5, and at 50 the share of 9 is cut to 6.5.
    // Negative and non-finite heights give the lower bound, so an infinite text line sinks 4.0,
    // not the upper 11.0.
    const Row rows[] = {
        {K::button, 20, 3.6},   {K::button, 10, 3.5},      {K::button, 50, 6.5},
        {K::card, 40, 5.5},     {K::card, 10, 3.0},        {K::textLine, 24, 7.2},
        {K::textLine, 60, 11.0}, {K::button, -5, 3.5},     {K::card, kNaN, 3.0},
        {K::textLine, kInf, 4.0}, {K::desktopIcon, 30, 5.4}, {K::inputBox, 30, 4.2},
    };
    for (const Row& r : rows) {
        EXPECT_NEAR(MacUiSteppingPlanner::depressPt(r.kind, r.height), r.depth, 1e-9)
            << rawValue(r.kind) << " " << r.height;
    }
}

TEST(SurfaceModel, SignedZerosAreEqualAndHashAlike) {
    // The two zeros compare equal but differ in their bits. A hash over the raw bits would put
    // equal rectangles in different buckets, and the map lookup below would miss.
    const MacUiSurfaceRect a{0.0, -0.0, 10, 20, K::button};
    const MacUiSurfaceRect b{-0.0, 0.0, 10, 20, K::button};
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<MacUiSurfaceRect>{}(a), std::hash<MacUiSurfaceRect>{}(b));
    std::unordered_map<MacUiSurfaceRect, int> byRect{{a, 7}};
    EXPECT_EQ(byRect.count(b), 1u);
    EXPECT_NE(a, (MacUiSurfaceRect{0, 0, 10, 20, K::tab}));
    const MacUiExclusionRect e1{-0.0, 0, 5, 5};
    const MacUiExclusionRect e2{0.0, 0, 5, 5};
    EXPECT_EQ(e1, e2);
    EXPECT_EQ(std::hash<MacUiExclusionRect>{}(e1), std::hash<MacUiExclusionRect>{}(e2));
}

TEST(SurfaceModel, RectangleConstructionAndMeasures) {
    // Rect takes origin and size, while the surface stores edges: 10 + 30 = 40 and 20 + 8 = 28.
    const MacUiSurfaceRect r = MacUiSurfaceRect::fromRect(Rect(10, 20, 30, 8), K::tab);
    EXPECT_EQ(r, (MacUiSurfaceRect{10, 20, 40, 28, K::tab}));
    EXPECT_DOUBLE_EQ(r.midX(), 25);
    EXPECT_DOUBLE_EQ(r.midY(), 24);
    // A rectangle with a negative size still gives its minimum and maximum edges.
    EXPECT_EQ(MacUiSurfaceRect::fromRect(Rect(10, 20, -4, -6), K::card), (MacUiSurfaceRect{6, 14, 10, 20, K::card}));
    // Inverted edges are kept as given, but the measures never go negative. The middle is the left
    // edge plus half the width, so it is 50 here, not the average of 40.
    const MacUiSurfaceRect inverted{50, 40, 30, 10, K::card};
    EXPECT_EQ(inverted.width(), 0);
    EXPECT_EQ(inverted.height(), 0);
    EXPECT_DOUBLE_EQ(inverted.midX(), 50);
}

TEST(SurfaceModel, AFinalStepHasNoSurfaceNoDepthAndNoWave) {
    const MacUiHopStep last{120, 40, std::nullopt, 0, false};
    EXPECT_FALSE(last.surface.has_value());
    const MacUiSurfaceRect row = stepping_test::line(0, 100, 300, 24);
    // The foot height comes from the surface's top and x is kept as passed. The depth is compared
    // with itself in the next check because 0.3 × 24 may not be exactly 7.2; the check after it
    // allows for rounding.
    const MacUiHopStep on = MacUiSteppingPlanner::stepOn(row, 150);
    EXPECT_EQ(on, (MacUiHopStep{150, 100, row, on.depressPt, true}));
    EXPECT_NEAR(on.depressPt, 7.2, 1e-9);
    EXPECT_NE(on, last);
    const MacUiHopStep onButton = MacUiSteppingPlanner::stepOn(stepping_test::surf(K::button, 0, 100, 60, 20), 30);
    EXPECT_FALSE(onButton.useStripWave);
    EXPECT_NEAR(onButton.depressPt, 3.6, 1e-9);
}

}  // namespace
}  // namespace nappaw
