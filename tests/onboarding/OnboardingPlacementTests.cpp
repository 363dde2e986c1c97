#include <gtest/gtest.h>

#include <limits>

#include "onboarding/OnboardingAct.hpp"
#include "onboarding/OnboardingPlacement.hpp"

namespace nappaw {
namespace {

struct PlacementCase {
    const char* name;
    Rect frame;
    Size size;
    double margin;
    Point expected;
};

// Desktop coordinates, y down: the frame's top is minY.
TEST(OnboardingPlacementTest, PlacesTheWindowByTheTable) {
    const PlacementCase cases[] = {
        // Centred; centre 54 % of 900 below the top: round(486 − 300) = 186.
        {"fits with margins", {0, 0, 1440, 900}, {800, 600}, 16, {320, 186}},
        {"wider than the frame stays centred", {0, 0, 1440, 900}, {1600, 600}, 16, {-80, 186}},
        // Margins do not fit vertically (hi = 4 < lo = 16) but the window does: centred.
        {"margins given up", {0, 0, 1440, 620}, {800, 600}, 16, {320, 10}},
        {"taller than the frame: tops aligned", {0, 0, 1440, 620}, {800, 700}, 16, {320, 0}},
        // The preferred y would be 486 − 440 = 46; kept 16 pt inside the bottom: 900 − 16 − 880 = 4 < 16,
        // so the margins are given up and the window is centred: round(450 − 440) = 10.
        {"tall window near the bottom", {0, 0, 1440, 900}, {800, 880}, 16, {320, 10}},
        // A second screen to the right, below a 30 pt top panel.
        {"second screen origin", {1920, 30, 1280, 994}, {780, 680}, 16, {2170, 227}},
        // Left dock, and the preferred y clamped to the top margin.
        {"clamped to the top margin", {64, 0, 1000, 700}, {780, 668}, 16, {174, 16}},
        // Horizontally the window fits without both margins: clamped to the frame.
        {"fits without side margins", {100, 0, 800, 900}, {790, 600}, 16, {105, 186}},
        // With margin 0 the margins fit (hi = 10): round(334.8 − 305) = 30, clamped to 10.
        {"negative margin is zero", {0, 0, 1440, 620}, {800, 610}, -5, {320, 10}},
        {"the same window with margins", {0, 0, 1440, 620}, {800, 610}, 16, {320, 5}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(onboardingWindowOrigin(c.size, c.frame, c.margin), c.expected) << c.name;
    }
}

TEST(OnboardingPlacementTest, NegativeAndNanMarginsBehaveLikeZero) {
    const Rect frame{0, 0, 1000, 700};
    for (const Size size : {Size{800, 600}, Size{990, 690}, Size{1200, 800}}) {
        const Point zero = onboardingWindowOrigin(size, frame, 0);
        EXPECT_EQ(onboardingWindowOrigin(size, frame, -5), zero);
        EXPECT_EQ(onboardingWindowOrigin(size, frame, std::numeric_limits<double>::quiet_NaN()), zero);
    }
}

TEST(OnboardingPlacementTest, RoundsHalvesAwayFromZero) {
    // midX − w/2 = 500.5 − 100 = 400.5 → 401; 0.54 × 1001 − 100 = 440.54 → 441.
    EXPECT_EQ(onboardingWindowOrigin({200, 200}, {0, 0, 1001, 1001}, 16), (Point{401, 441}));
    // A frame left of the origin: −500.5 − 100 = −600.5 → −601.
    EXPECT_EQ(onboardingWindowOrigin({200, 200}, {-1001, 0, 1001, 1001}, 16).x, -601);
}

TEST(OnboardingPlacementTest, ContentSizeFollowsTheVisibleFrame) {
    struct Case {
        Rect frame;
        Size expected;
    };
    const Case cases[] = {
        {{0, 0, 1440, 900}, {780, 680}},
        {{0, 0, 1000, 700}, {780, 636}},
        {{0, 0, 600, 580}, {620, 560}},
        {{0, 0, 764.4, 900}, {700, 680}},
        {{0, 0, 764.5, 900}, {701, 680}},
        {{0, 0, std::numeric_limits<double>::quiet_NaN(), 900}, {620, 680}},
    };
    for (const auto& c : cases) EXPECT_EQ(onboardingContentSize(c.frame), c.expected);
}

TEST(OnboardingActTest, StepsNamesAndTitlesFollowTheOrder) {
    struct Case {
        OnboardingAct act;
        int step;
        const char* metrics;
        const char* title;
    };
    const Case cases[] = {
        {OnboardingAct::unbox, 1, "unbox", "快递到了"},
        {OnboardingAct::petTest, 2, "pet", "安检 1 · 验手劲"},
        {OnboardingAct::windowHang, 3, "window", "安检 2 · 试跳窗口"},
        {OnboardingAct::typing, 4, "typing", "顺便 · 陪你打字"},
        {OnboardingAct::sedentaryQA, 5, "habit", "安检 3 · 站立提醒"},
        {OnboardingAct::futureAndCustom, 6, "custom", "彩蛋 · 新动作与定制"},
        {OnboardingAct::sitOnButton, 7, "button", "最后一步 · 放 ta 去桌面"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(onboardingStepNumber(c.act), c.step);
        EXPECT_EQ(onboardingMetricsStepName(c.act), c.metrics);
        EXPECT_EQ(onboardingActTitle(c.act), c.title);
    }
    EXPECT_EQ(onboardingStepNumber(static_cast<OnboardingAct>(42)), 1);
}

}  // namespace
}  // namespace nappaw
