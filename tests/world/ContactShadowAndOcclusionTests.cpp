// The contact shadow sample and the two window tests, as tables.
#include <gtest/gtest.h>

#include <cmath>

#include "world/DynamicContactShadow.hpp"
#include "world/MacWindowOcclusion.hpp"

namespace nappaw {
namespace {

// Checks three stateless queries against tables: where a contact shadow falls below a pair of
// feet, whether a window behind a point counts, and whether a window above covers a point. Each
// row carries its inputs and the expected answer, and its name becomes the name of the test case.
// Neighbouring rows mostly differ in one input, so a failing row points at the rule that changed.
// Coordinates grow downward, so a smaller y is higher up.
struct ShadowCase {
    const char* name;
    std::vector<InteractionSurface> surfaces;
    bool enabled;
    double x;
    double footY;
    double size;
    std::optional<DynamicContactShadow::Sample> expected;
};

class ShadowSample : public ::testing::TestWithParam<ShadowCase> {};

TEST_P(ShadowSample, MatchesTheTable) {
    const auto& c = GetParam();
    const auto got = DynamicContactShadow::sample(c.surfaces, c.enabled, c.x, c.footY, c.size);
    // Presence is compared first and fatally, so past the early return both samples hold a value
    // and can be dereferenced.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) return;
    EXPECT_NEAR(got->center.x, c.expected->center.x, 1e-9);
    EXPECT_NEAR(got->center.y, c.expected->center.y, 1e-9);
    EXPECT_NEAR(got->width, c.expected->width, 1e-9);
    EXPECT_NEAR(got->height, c.expected->height, 1e-9);
    EXPECT_NEAR(got->opacity, c.expected->opacity, 1e-9);
    EXPECT_NEAR(got->blurRadius, c.expected->blurRadius, 1e-9);
    EXPECT_EQ(got->surfaceID, c.expected->surfaceID);
}

// The fields are the id, the left and right ends, the y of the top edge and a flag.
const InteractionSurface kFloor{"floor", 0, 2000, 800, false};
// The numbers are centre x and y, width, height, opacity and blur radius, in that order.
DynamicContactShadow::Sample s(double x, double y, double w, double h, double o, double b, std::string id) {
    return {{x, y}, w, h, o, b, std::move(id)};
}

// At contact the width is 0.6 of the size and the height 0.12 of the width: 104 gives 62.4 and
// 7.488. Feet at 696 are one size above the floor at 800, so the shadow is wider, fainter and more
// blurred; at 592, two sizes up, there is none. Feet 5 below the window top still land on the
// window. On the ledge from 100 to 140, x 150 is pulled in to 128, while x 170 is too far out and
// gets nothing. Equal heights go to the earlier surface.
INSTANTIATE_TEST_SUITE_P(
    Table, ShadowSample,
    ::testing::Values(
        ShadowCase{"onTheFloor", {kFloor}, true, 300, 800, 104, s(300, 800, 62.4, 7.488, 0.22, 2, "floor")},
        ShadowCase{"oneBodyUp", {kFloor}, true, 300, 696, 104,
                   s(300, 800, 87.36, 11.648, 0.22 * std::exp(-1.45), 7.5, "floor")},
        ShadowCase{"twoBodiesUp", {kFloor}, true, 300, 592, 104, std::nullopt},
        ShadowCase{"feetJustBelowAWindowTop",
                   {kFloor, {"win", 0, 2000, 500, false}},
                   true, 300, 505, 104, s(300, 500, 62.4, 7.488, 0.22, 2, "win")},
        ShadowCase{"offTheLedge", {{"ledge", 100, 140, 300, true}}, true, 170, 300, 100, std::nullopt},
        ShadowCase{"keptInsideTheLedge", {{"ledge", 100, 140, 300, true}}, true, 150, 300, 100,
                   s(128, 300, 60, 7.2, 0.22, 2, "ledge")},
        ShadowCase{"tieTakesTheFirst", {{"a", 0, 900, 800, false}, {"b", 0, 900, 800, false}}, true, 10, 800, 104,
                   s(10, 800, 62.4, 7.488, 0.22, 2, "a")},
        ShadowCase{"disabled", {kFloor}, false, 300, 800, 104, std::nullopt},
        ShadowCase{"tinyPet", {kFloor}, true, 300, 800, 1, std::nullopt},
        ShadowCase{"noSurfaces", {}, true, 300, 800, 104, std::nullopt},
        ShadowCase{"nothingBelow", {{"high", 0, 900, 100, false}}, true, 300, 800, 104, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The defaults describe a fully opaque window on screen, so a row spells out alpha or visibility
// only when it tests them.
MacBehindWindow behind(std::string owner, std::int32_t pid, int layer, Rect bounds, double alpha = 1, bool on = true) {
    return {std::move(owner), "w", pid, layer, on, alpha, bounds};
}

struct BehindCase {
    const char* name;
    MacBehindWindow window;
    bool counts;
};

class BehindTest : public ::testing::TestWithParam<BehindCase> {};

TEST_P(BehindTest, OnlyOrdinaryWindowsOfOtherProgramsCount) {
    // The last argument is the program's own process id, which is why the row with pid 42 does not
    // count.
    EXPECT_EQ(MacBehindWindow::anyContains({50, 50}, {GetParam().window}, 42), GetParam().counts);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BehindTest,
    ::testing::Values(BehindCase{"ordinary", behind("Editor", 7, 0, Rect(0, 0, 100, 100)), true},
                      BehindCase{"ownWindow", behind("Lumaro", 42, 0, Rect(0, 0, 100, 100)), false},
                      BehindCase{"layer25", behind("Editor", 7, 25, Rect(0, 0, 100, 100)), false},
                      BehindCase{"dock", behind("Dock", 7, 0, Rect(0, 0, 100, 100)), false},
                      BehindCase{"thin", behind("Editor", 7, 0, Rect(30, 0, 30, 100)), false},
                      BehindCase{"faint", behind("Editor", 7, 0, Rect(0, 0, 100, 100), 0.04), false},
                      BehindCase{"justVisible", behind("Editor", 7, 0, Rect(0, 0, 100, 100), 0.05), true},
                      BehindCase{"offscreen", behind("Editor", 7, 0, Rect(0, 0, 100, 100), 1, false), false},
                      BehindCase{"elsewhere", behind("Editor", 7, 0, Rect(200, 200, 100, 100)), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BehindTest, AnEmptyListHasNothingBehind) { EXPECT_FALSE(MacBehindWindow::anyContains({1, 1}, {}, 1)); }

struct CoverCase {
    const char* name;
    MacHoverOcclusionWindow window;
    bool covers;
};

class CoverTest : public ::testing::TestWithParam<CoverCase> {};

TEST_P(CoverTest, WindowsAboveThePanelCoverExceptScreenBackdrops) {
    // The last argument is the screen size, which the two backdrop rows fill exactly.
    EXPECT_EQ(MacHoverOcclusionWindow::anyCovers({50, 50}, {GetParam().window}, {1920, 1080}), GetParam().covers);
}

// The two backdrops differ only in the title, and the empty one is ignored. An untitled Dock
// window of 100 by 100 still covers, so a missing title alone is not enough. The tiny window spans
// x 40 to 59 around the point and fails by its width of 19. Unlike the table above, alpha 0.05 is
// too faint here, and a high layer does not exclude a window.
INSTANTIATE_TEST_SUITE_P(
    Table, CoverTest,
    ::testing::Values(CoverCase{"ordinary", {"Editor", "doc", 3, true, 1, Rect(0, 0, 100, 100)}, true},
                      CoverCase{"transparent", {"Editor", "doc", 3, true, 0.05, Rect(0, 0, 100, 100)}, false},
                      CoverCase{"untitledBackdrop", {"WindowManager", "", 0, true, 1, Rect(0, 0, 1920, 1080)}, false},
                      CoverCase{"titledBackdrop", {"WindowManager", "x", 0, true, 1, Rect(0, 0, 1920, 1080)}, true},
                      CoverCase{"smallDockWindow", {"Dock", "", 0, true, 1, Rect(0, 0, 100, 100)}, true},
                      CoverCase{"tiny", {"Editor", "doc", 0, true, 1, Rect(40, 40, 19, 100)}, false},
                      CoverCase{"highLayer", {"Editor", "doc", 1000, true, 1, Rect(0, 0, 100, 100)}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nappaw
