// The desktop-icon climb's path planner, as tables: a body of 100 pt, a play area 1000 pt
// wide whose floor is at y 800, icons 64 pt square given by centre x and top.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "base/RandomSource.hpp"
#include "desktopplay/MacDesktopIconSteppingPlanner.hpp"

namespace nappaw {
namespace {

constexpr double kB = 100;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
const MacDesktopIconRect kArea{.left = 0, .top = 0, .right = 1000, .bottom = 800};

MacDesktopIconRect icon(double cx, double top, double w = 64, double h = 64) {
    return {.left = cx - w / 2, .top = top, .right = cx + w / 2, .bottom = top + h};
}

// Answers the scripted values in turn, then repeats the last; counts its draws.
class DrawCounter final : public RandomSource {
public:
    explicit DrawCounter(std::deque<double> script = {}) : script_(std::move(script)) {}
    double nextUnit() override {
        ++draws;
        if (script_.empty()) return last_;
        last_ = script_.front();
        script_.pop_front();
        return last_;
    }
    int draws = 0;

private:
    std::deque<double> script_;
    double last_ = 0;
};

std::optional<std::vector<MacIconStepNode>> plan(const std::vector<MacDesktopIconRect>& icons, double startX,
                                                 RandomSource& random, const MacDesktopIconRect& area = kArea,
                                                 double body = kB) {
    return MacIconSteppingPlanner::planSteps(icons, area, body, startX, random);
}

// ---- unusable input ----

struct GuardCase {
    std::string name;
    std::vector<MacDesktopIconRect> icons;
    MacDesktopIconRect area;
    double body;
    double startX;
    friend void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }
};

class IconPlanGuards : public ::testing::TestWithParam<GuardCase> {};

TEST_P(IconPlanGuards, GiveNoPathAndDrawNothing) {
    const GuardCase& c = GetParam();
    DrawCounter random;
    EXPECT_FALSE(MacIconSteppingPlanner::planSteps(c.icons, c.area, c.body, c.startX, random));
    EXPECT_EQ(random.draws, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IconPlanGuards,
    ::testing::Values(
        GuardCase{"noIcons", {}, kArea, kB, 300},
        GuardCase{"zeroBody", {icon(300, 700)}, kArea, 0, 300},
        GuardCase{"nanBody", {icon(300, 700)}, kArea, kNaN, 300},
        GuardCase{"infiniteBody", {icon(300, 700)}, kArea, kInf, 300},
        GuardCase{"nanAreaEdge", {icon(300, 700)}, {.left = 0, .top = kNaN, .right = 1000, .bottom = 800}, kB, 300},
        GuardCase{"infiniteStartX", {icon(300, 700)}, kArea, kB, kInf},
        GuardCase{"areaNarrowerThanABody", {icon(50, 700)}, {.left = 0, .top = 0, .right = 99, .bottom = 800}, kB, 50},
        GuardCase{"floorNotBelowTop", {icon(300, 700)}, {.left = 0, .top = 800, .right = 1000, .bottom = 800}, kB, 300}),
    [](const auto& info) { return info.param.name; });

// ---- which icon is a foothold, seen through a lone icon's one-step path ----

struct FootholdCase {
    std::string name;
    MacDesktopIconRect icon;
    MacDesktopIconRect area;
    bool usable;
    friend void PrintTo(const FootholdCase& c, std::ostream* os) { *os << c.name; }
};

class IconPlanFootholds : public ::testing::TestWithParam<FootholdCase> {};

TEST_P(IconPlanFootholds, ALoneIconIsOneStepOrNone) {
    const FootholdCase& c = GetParam();
    DrawCounter random;
    const auto path = plan({c.icon}, c.icon.centerX(), random, c.area);
    ASSERT_EQ(path.has_value(), c.usable);
    if (!path) return;
    ASSERT_EQ(path->size(), 1u);
    EXPECT_EQ((*path)[0].icon, c.icon);
    EXPECT_DOUBLE_EQ((*path)[0].landingFootY, c.icon.top + 4) << "the feet 4 pt below the icon's top";
}

const MacDesktopIconRect kLowTopArea{.left = 0, .top = 500, .right = 1000, .bottom = 800};

INSTANTIATE_TEST_SUITE_P(
    Table, IconPlanFootholds,
    ::testing::Values(
        // Room above the icon: 0.85 bodies below the area's top.
        FootholdCase{"headroomShort", icon(300, 584), kLowTopArea, false},
        FootholdCase{"headroomEnough", icon(300, 585), kLowTopArea, true},
        // At least 24 pt each way.
        FootholdCase{"narrow", icon(300, 700, 23, 64), kArea, false},
        FootholdCase{"short", icon(300, 700, 64, 23), kArea, false},
        FootholdCase{"smallest", icon(300, 700, 24, 24), kArea, true},
        // Overhanging the area's sides by 6 pt at most, its floor by 8 pt.
        FootholdCase{"overhangsLeft7", {.left = -7, .top = 700, .right = 57, .bottom = 764}, kArea, false},
        FootholdCase{"overhangsLeft6", {.left = -6, .top = 700, .right = 58, .bottom = 764}, kArea, true},
        FootholdCase{"overhangsRight7", {.left = 943, .top = 700, .right = 1007, .bottom = 764}, kArea, false},
        FootholdCase{"belowFloor9", {.left = 268, .top = 760, .right = 332, .bottom = 809}, kArea, false},
        FootholdCase{"notFinite", {.left = 268, .top = 700, .right = kInf, .bottom = 764}, kArea, false},
        // The first leap rises 12 pt to 2.45 bodies (feet 4 pt below the top).
        FootholdCase{"rise11", {.left = 268, .top = 785, .right = 332, .bottom = 809}, kArea, false},
        FootholdCase{"rise12", {.left = 268, .top = 784, .right = 332, .bottom = 808}, kArea, true},
        FootholdCase{"rise245", icon(300, 551), kArea, true},
        FootholdCase{"rise246", icon(300, 550), kArea, false}),
    [](const auto& info) { return info.param.name; });

// ---- paths ----

struct PathCase {
    std::string name;
    std::vector<MacDesktopIconRect> icons;
    double startX;
    std::deque<double> draws;
    std::vector<int> path;  // indices into icons, in landing order
    int drawsUsed;
    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

class IconPlanPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(IconPlanPaths, LandOnTheIconsInOrderWithOneDrawPerLeapUp) {
    const PathCase& c = GetParam();
    DrawCounter random(c.draws);
    const auto path = plan(c.icons, c.startX, random);
    ASSERT_TRUE(path);
    std::vector<int> got;
    for (const MacIconStepNode& node : *path) {
        int index = -1;
        for (std::size_t i = 0; i < c.icons.size(); ++i)
            if (c.icons[i] == node.icon) index = static_cast<int>(i);
        got.push_back(index);
        EXPECT_DOUBLE_EQ(node.landingFootY, node.icon.top + 4);
        EXPECT_DOUBLE_EQ(node.landingX, node.icon.centerX()) << "well inside the area: the icon's middle";
    }
    EXPECT_EQ(got, c.path);
    EXPECT_EQ(random.draws, c.drawsUsed) << "one draw for the first leap and one per upward step";
}

INSTANTIATE_TEST_SUITE_P(
    Table, IconPlanPaths,
    ::testing::Values(
        PathCase{"loneIcon", {icon(300, 700)}, 200, {0}, {0}, 1},
        // Four icons rising a body each; a fifth is never taken.
        PathCase{"fourAtMost",
                 {icon(300, 700), icon(380, 600), icon(460, 500), icon(540, 400), icon(620, 300)},
                 200, {0}, {0, 1, 2, 3}, 4},
        // No upward step from the first icon: sideways to the neighbour, then up again.
        PathCase{"upSidewaysUp", {icon(300, 700), icon(400, 700), icon(500, 600)}, 300, {0}, {0, 1, 2}, 2},
        // Three steps and nothing higher: the path ends rather than stepping sideways.
        PathCase{"noSidewaysFourth",
                 {icon(300, 700), icon(380, 600), icon(460, 500), icon(560, 500)},
                 300, {0}, {0, 1, 2}, 3},
        // 1.7 bodies up is neither an upward nor a sideways step; 1.6 is an upward one.
        PathCase{"riseOf1_7Bodies", {icon(300, 700), icon(300, 530)}, 300, {0}, {0}, 1},
        PathCase{"riseOf1_6Bodies", {icon(300, 700), icon(300, 540)}, 300, {0}, {0, 1}, 2},
        // Beyond 1.8 bodies sideways nothing is reached.
        PathCase{"sidewaysOutOfReach", {icon(300, 700), icon(481, 700)}, 300, {0}, {0}, 1},
        PathCase{"sidewaysAtReach", {icon(300, 700), icon(480, 700)}, 300, {0}, {0, 1}, 1},
        PathCase{"sidewaysTooNear", {icon(300, 700), icon(344, 700)}, 300, {0}, {0}, 1},
        // Two sideways neighbours as near: the earlier in scan order.
        PathCase{"sidewaysTieKeepsScanOrder", {icon(300, 700), icon(400, 700), icon(200, 700)}, 300, {0}, {0, 1}, 1},
        // The first leap draws among the three icons nearest the pet, never the fourth; the
        // sideways step after it takes the earlier of two neighbours as near.
        PathCase{"firstLeapThirdNearest",
                 {icon(660, 700), icon(540, 700), icon(420, 700), icon(300, 700)},
                 300, {0.99}, {1, 0}, 1},
        // An upward step draws between the two lowest icons in reach, never the third.
        PathCase{"upwardSecondLowest",
                 {icon(300, 700), icon(360, 560), icon(340, 600), icon(320, 640)},
                 300, {0, 0.99}, {0, 2, 1}, 3}),
    [](const auto& info) { return info.param.name; });

TEST(IconPlanLanding, StaysHalfABodyInsideTheAreaForAnIconOverTheEdge) {
    DrawCounter random;
    const MacDesktopIconRect left{.left = -6, .top = 700, .right = 58, .bottom = 764};
    const MacDesktopIconRect right{.left = 942, .top = 700, .right = 1006, .bottom = 764};
    auto path = plan({left}, 0, random);
    ASSERT_TRUE(path);
    EXPECT_DOUBLE_EQ((*path)[0].landingX, 52);
    path = plan({right}, 1000, random);
    ASSERT_TRUE(path);
    EXPECT_DOUBLE_EQ((*path)[0].landingX, 948);
    // An area one body wide has no band inside it: its left end wins.
    path = plan({icon(60, 700)}, 60, random, {.left = 0, .top = 0, .right = 100, .bottom = 800});
    ASSERT_TRUE(path);
    EXPECT_DOUBLE_EQ((*path)[0].landingX, 52);
}

TEST(IconPlanRect, SidesOfAnUpsideDownOrBrokenRectAreZero) {
    const MacDesktopIconRect flipped{.left = 10, .top = 50, .right = 0, .bottom = 20};
    EXPECT_EQ(flipped.width(), 0);
    EXPECT_EQ(flipped.height(), 0);
    EXPECT_EQ((MacDesktopIconRect{.left = kNaN, .top = 0, .right = 5, .bottom = 5}.width()), 0);
    EXPECT_EQ(MacDesktopIconRect::fromMinMax(1, 2, 3, 4), (MacDesktopIconRect{.left = 1, .top = 2, .right = 3, .bottom = 4}));
    EXPECT_EQ(std::hash<MacDesktopIconRect>{}(icon(1, 2)), std::hash<MacDesktopIconRect>{}(icon(1, 2)));
}

}  // namespace
}  // namespace nappaw
