// Where the idle pet goes for an icon stroll: beside a small desktop-layer window near the
// floor, on a side with room, away from the furniture and clear of ordinary windows.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/RandomSource.hpp"
#include "windows/DesktopIconStrollSession.hpp"

namespace nappaw {
namespace {

constexpr DesktopIconStrollLevels kLevels{-1000, -900};
constexpr int kBelow = -10;  // a window kept below the others
constexpr double kPet = 100;

// A 1440 × 900 canvas under a 30 pt top panel; the furniture stands at the right.
DesktopIconStrollSpace space(Size canvas = {1440, 900}) {
    return {Rect{0, 0, 1440, 930}, Rect{0, 30, canvas.width, canvas.height}, canvas, kPet, Rect{1200, 500, 200, 400}};
}

// A window given in canvas points (the visible frame starts 30 pt down).
DesktopIconStrollWindow window(double x, double y, double w, double h, int layer = kBelow,
                               std::optional<double> alpha = std::nullopt) {
    return {Rect{x, y + 30, w, h}, layer, alpha};
}

struct TargetCase {
    std::string name;
    std::vector<DesktopIconStrollWindow> windows;
    double petX;
    std::optional<DesktopIconStrollTarget> expected;
    Size canvas{1440, 900};
};

// The first draw picks the kind (0.9: rub); the shuffle draws after it.
constexpr auto kRub = DesktopIconInteractionKind::rub;

class IconStrollTargetChoice : public ::testing::TestWithParam<TargetCase> {};

TEST_P(IconStrollTargetChoice, PicksTheExpectedSide) {
    ScriptedRandom random({0.9, 0.0});
    const auto& c = GetParam();
    EXPECT_EQ(chooseDesktopIconStrollTarget(c.windows, kLevels, space(c.canvas), c.petX, random), c.expected);
}

// A 100 × 100 window at (600, 700): right side point 752, left side point 548.
const DesktopIconStrollWindow kIcon = window(600, 700, 100, 100);
const DesktopIconStrollTarget kRightOfIcon{770, 746, true, kRub};
const DesktopIconStrollTarget kLeftOfIcon{530, 554, false, kRub};

INSTANTIATE_TEST_SUITE_P(
    Cases, IconStrollTargetChoice,
    ::testing::Values(
        TargetCase{"rightSideFirst", {kIcon}, 200, kRightOfIcon},
        TargetCase{"canvas479WideHasNone", {kIcon}, 200, std::nullopt, Size{479, 900}},
        TargetCase{"canvas480WideWorks", {window(100, 700, 100, 100)}, 400, DesktopIconStrollTarget{270, 246, true, kRub},
                   Size{480, 900}},
        TargetCase{"canvas319HighHasNone", {window(100, 200, 100, 100)}, 400, std::nullopt, Size{1440, 319}},
        // Bottom edge at 467 < 0.52 × 900 = 468: too high up the screen.
        TargetCase{"bottomAboveLowerPartNever", {window(600, 367, 100, 100)}, 200, std::nullopt},
        TargetCase{"bottomAtLowerPartCounts", {window(600, 368, 100, 100)}, 200, kRightOfIcon},
        // The right side point is 12 pt from the pet: the left side is taken.
        TargetCase{"tooCloseToThePetTriesTheOtherSide", {kIcon}, 740, kLeftOfIcon},
        // A window at the left edge: left point 0.54 × P from the edge, rejected; right taken.
        TargetCase{"leftEdgePointRejected", {window(106, 700, 100, 100)}, 900, DesktopIconStrollTarget{276, 252, true, kRub}},
        // The right point rejected by the pet, the left point at 0.54 × P: nothing.
        TargetCase{"bothSidesRejected", {window(106, 700, 100, 100)}, 258, std::nullopt},
        // An ordinary window reaching down into the floor probe right of the icon blocks that side
        // though it does not touch the icon.
        TargetCase{"normalWindowBlocksFloorProbe", {window(760, 300, 300, 500, 0), kIcon}, 200, kLeftOfIcon},
        TargetCase{"smallNormalWindowIsNoObstacle", {window(760, 760, 79, 100, 0), kIcon}, 200, kRightOfIcon},
        TargetCase{"furnitureZoneBlocks", {window(1040, 700, 100, 100)}, 200, DesktopIconStrollTarget{970, 994, false, kRub}},
        TargetCase{"transparentWindowSkipped", {window(600, 700, 100, 100, kBelow, 0.08)}, 200, std::nullopt},
        TargetCase{"faintWindowKept", {window(600, 700, 100, 100, kBelow, 0.09)}, 200, kRightOfIcon},
        TargetCase{"desktopIconLevelSkipped", {window(600, 700, 100, 100, -900)}, 200, std::nullopt},
        TargetCase{"desktopLevelSkipped", {window(600, 700, 100, 100, -1000)}, 200, std::nullopt},
        TargetCase{"normalLevelIsNoTarget", {window(600, 700, 100, 100, 0)}, 200, std::nullopt},
        TargetCase{"aboveNormalIsNoTarget", {window(600, 700, 100, 100, 3)}, 200, std::nullopt},
        TargetCase{"tooWideSkipped", {window(600, 500, 461, 300)}, 200, std::nullopt},
        TargetCase{"tooSmallSkipped", {window(600, 700, 47, 100)}, 200, std::nullopt},
        // Only 35 pt of it on the screen.
        TargetCase{"mostlyOffScreenSkipped", {DesktopIconStrollWindow{Rect{-65, 730, 100, 100}, kBelow, std::nullopt}},
                   600, std::nullopt}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return info.param.name; });

TEST(IconStrollTarget, KindComesFromTheFirstDraw) {
    ScriptedRandom bump({0.2, 0.0});
    const auto target = chooseDesktopIconStrollTarget({kIcon}, kLevels, space(), 200, bump);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->kind, DesktopIconInteractionKind::bumpAndBounce);
}

TEST(IconStrollTarget, ShuffleDecidesWhichWindowIsTriedFirst) {
    const std::vector<DesktopIconStrollWindow> two{window(300, 700, 100, 100), kIcon};
    // Fisher–Yates over two windows: one draw below 2; 0 swaps them, 1 keeps the order.
    ScriptedRandom swap({0.9, 0.0});
    const auto swapped = chooseDesktopIconStrollTarget(two, kLevels, space(), 100, swap);
    ScriptedRandom keep({0.9, 0.7});
    const auto kept = chooseDesktopIconStrollTarget(two, kLevels, space(), 100, keep);
    ASSERT_TRUE(swapped && kept);
    EXPECT_EQ(*swapped, kRightOfIcon);
    EXPECT_DOUBLE_EQ(kept->approachX, 470);
}

}  // namespace
}  // namespace nappaw
