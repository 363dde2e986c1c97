// The popover under (or above) the tray icon, inside the part of its screen no panel covers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "menubar/placement/TrayPopoverPlacement.hpp"

namespace nappaw::test {
namespace {

// Screen A 1920 x 1080 at the origin, screen B 1280 x 1024 right of it.
constexpr Rect kA{0, 0, 1920, 1080};
constexpr Rect kB{1920, 0, 1280, 1024};
constexpr Size kPopover{360, 480};

struct PlacementCase {
    const char* name;
    std::optional<Rect> icon;
    Point pointer;
    std::vector<TrayScreen> screens;
    Size popover;
    Point expected;
};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, OpensWhereTheIconIsInsideTheFreeArea) {
    const PlacementCase& c = GetParam();
    const Point at = placeTrayPopover({.iconGeometry = c.icon, .pointer = c.pointer, .popover = c.popover,
                                       .screens = c.screens});
    EXPECT_DOUBLE_EQ(at.x, c.expected.x);
    EXPECT_DOUBLE_EQ(at.y, c.expected.y);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, Placement,
    ::testing::Values(
        // Under an icon in a top panel, pushed left off the right edge.
        PlacementCase{"topPanel", Rect(1880, 0, 24, 24), {}, {{kA, Rect(0, 28, 1920, 1052)}}, kPopover, {1560, 28}},
        // Above an icon in a bottom panel.
        PlacementCase{"bottomPanel", Rect(1000, 1056, 24, 24), {}, {{kA, Rect(0, 0, 1920, 1052)}}, kPopover,
                      {832, 572}},
        // Beside a left panel, not under it.
        PlacementCase{"leftPanel", Rect(0, 500, 48, 48), {}, {{kA, Rect(48, 0, 1872, 1080)}}, kPopover, {48, 552}},
        // A right panel's icon low on the screen: upward, left of the panel.
        PlacementCase{"rightPanel", Rect(1872, 700, 48, 48), {}, {{kA, Rect(0, 0, 1872, 1080)}}, kPopover,
                      {1512, 216}},
        // The icon on the second screen stays on it.
        PlacementCase{"secondScreen", Rect(3160, 0, 24, 24), {}, {{kA, kA}, {kB, Rect(1920, 28, 1280, 996)}}, kPopover,
                      {2840, 28}},
        // No icon geometry: at the pointer (here low on screen B, no panel): upward.
        PlacementCase{"atThePointer", std::nullopt, {2500, 900}, {{kA, kA}, {kB, Rect()}}, kPopover, {2320, 416}},
        // A pointer off every screen: the nearest one.
        PlacementCase{"offEveryScreen", std::nullopt, {5000, 100}, {{kA, kA}, {kB, kB}}, kPopover, {2840, 104}},
        // Larger than the free area: its top-left corner stays inside.
        PlacementCase{"tooLarge", Rect(1880, 0, 24, 24), {}, {{kA, Rect(0, 28, 1920, 1052)}}, Size{2000, 1200},
                      {0, 28}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlacementWithoutScreens, OpensUnderThePointer) {
    const Point at = placeTrayPopover({.iconGeometry = std::nullopt, .pointer = {400, 300}, .popover = kPopover, .screens = {}});
    EXPECT_DOUBLE_EQ(at.x, 220);
    EXPECT_DOUBLE_EQ(at.y, 304);
}

}  // namespace
}  // namespace nappaw::test
