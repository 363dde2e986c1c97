/*
 * Checks the arithmetic that places a pet on a window's top edge, using plain values without a
 * tracker or window list. Clamping limits the offset along the window, the usability check accepts
 * or refuses a perch, and the stand point turns window and offset into canvas coordinates. The
 * cases sit close to the limits, so a changed constant or comparison shows up by name.
 */
#include <gtest/gtest.h>

#include "windows/WindowPerchAnchor.hpp"

namespace nappaw {
namespace {

constexpr double kAnchorPet = 80;  // margin 0.6 x 80 + 92 = 140; narrow below 188

struct ClampCase {
    const char* name;
    double width;
    double offset;
    double expected;
};

class AnchorClampTest : public ::testing::TestWithParam<ClampCase> {};

// At width 400 the offset stays between 140 and 352, which is 48 short of the right end. At 188
// both limits meet at 140, so offsets 0 and 180 land on the same spot. Width 40 gives its middle,
// 20.
TEST_P(AnchorClampTest, KeepsThePetClearOfTheWindowEnds) {
    const ClampCase& c = GetParam();
    WindowPerchAnchor anchor{.windowID = 1, .windowRect = {50, 300, c.width, 200}, .anchorOffsetX = c.offset};
    anchor.clampAnchorOffset(kAnchorPet);
    EXPECT_DOUBLE_EQ(anchor.anchorOffsetX, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, AnchorClampTest,
    ::testing::Values(ClampCase{"wideLeftOfMargin", 400, 10, 140}, ClampCase{"wideRightEnd", 400, 390, 352},
                      ClampCase{"wideInside", 400, 200, 200}, ClampCase{"exactlyWide", 188, 0, 140},
                      ClampCase{"exactlyWideRight", 188, 180, 140},
                      // Narrow windows ignore the old offset.
                      ClampCase{"narrow180", 180, 5, 140}, ClampCase{"narrow180FromRight", 180, 175, 140},
                      ClampCase{"narrow40", 40, 39, 20}, ClampCase{"zeroWidth", 0, 12, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct UsableCase {
    const char* name;
    Rect window;
    double offset;
    Size canvas;
    bool usable;
};

class AnchorUsableTest : public ::testing::TestWithParam<UsableCase> {};

TEST_P(AnchorUsableTest, Decides) {
    const UsableCase& c = GetParam();
    const WindowPerchAnchor anchor{.windowID = 1, .windowRect = c.window, .anchorOffsetX = c.offset};
    EXPECT_EQ(anchor.isUsable(kAnchorPet, c.canvas.width, c.canvas.height), c.usable);
}

// Most refusals break one limit. The canvas of width 100 fails though the pet's x of 50 would fit.
// Tops pass from 18 to 952, which is 28 above the canvas bottom. The pet's x is window left plus
// offset: -200 + 236 = 36 is under 36.8, while 237 gives 37 and passes.
INSTANTIATE_TEST_SUITE_P(
    Perches, AnchorUsableTest,
    ::testing::Values(UsableCase{"plain", {100, 300, 400, 300}, 150, {1600, 980}, true},
                      UsableCase{"canvas100x500", {10, 300, 400, 300}, 40, {100, 500}, false},
                      UsableCase{"canvas101", {10, 30, 400, 300}, 30, {101, 500}, true},
                      UsableCase{"width219", {100, 300, 219, 300}, 150, {1600, 980}, false},
                      UsableCase{"height119", {100, 300, 400, 119}, 150, {1600, 980}, false},
                      UsableCase{"top17", {100, 17, 400, 300}, 150, {1600, 980}, false},
                      UsableCase{"top18", {100, 18, 400, 300}, 150, {1600, 980}, true},
                      UsableCase{"topAtBottomRoom", {100, 952, 400, 300}, 150, {1600, 980}, true},
                      UsableCase{"topBelowBottomRoom", {100, 952.5, 400, 300}, 150, {1600, 980}, false},
                      // The pet's x must keep 0.46 x 80 = 36.8 inside the canvas.
                      UsableCase{"petXTooFarLeft", {-200, 300, 400, 300}, 236, {1600, 980}, false},
                      UsableCase{"petXJustInsideLeft", {-200, 300, 400, 300}, 237, {1600, 980}, true},
                      UsableCase{"petXTooFarRight", {1400, 300, 400, 300}, 170, {1600, 980}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The stand point is 0.44 x 80 = 35.2 above the top edge, so y is 264.8.
TEST(WindowPerchAnchorStand, StandsAboveTheTopAndInsideTheCanvas) {
    WindowPerchAnchor anchor{.windowID = 1, .windowRect = {100, 300, 400, 300}, .anchorOffsetX = 150};
    EXPECT_EQ(anchor.petStandPoint(kAnchorPet, 1600), (Point{250, 300 - 0.44 * kAnchorPet}));
    anchor.windowRect.origin.x = -140;  // the pet's x would be 10, outside the inset
    EXPECT_DOUBLE_EQ(anchor.petStandPoint(kAnchorPet, 1600).x, 0.46 * kAnchorPet);
    // Here x would be 1650 and is pulled back to 1563.2. On a canvas 50 wide the right limit,
    // 13.2, falls below the left one, 36.8, and the left one wins.
    anchor.windowRect.origin.x = 1500;
    EXPECT_DOUBLE_EQ(anchor.petStandPoint(kAnchorPet, 1600).x, 1600 - 0.46 * kAnchorPet);
    // A canvas narrower than the two insets keeps the pet at the left inset.
    EXPECT_DOUBLE_EQ(anchor.petStandPoint(kAnchorPet, 50).x, 0.46 * kAnchorPet);
}

}  // namespace
}  // namespace nappaw
