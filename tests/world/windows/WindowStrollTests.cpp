// Window strolls: the range on the perched window's free top, the legs back and forth, the
// frame step that follows the window (or lets go of it), and the sit at the end.
#include <optional>
#include <utility>

#include "world/falls/Falls.hpp"
#include "world/windows/StrollFixture.hpp"
#include "world/windows/WindowStroll.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

// Window 1: 900 × 400 at (200, 400). Its free top for the pet's centre: [354.4, 1052]; the
// stroll's range keeps 0.3 bodies inside the free stretch: [385.6, 1020.8].
constexpr Rect kWide{200, 400, 900, 400};
constexpr double kLo = 385.6;
constexpr double kHi = 1020.8;

class WindowStroll : public StrollTest {
protected:
    void SetUp() override {
        StrollTest::SetUp();
        addWindow(1, kWide);
    }
    // Runs the world's motion frames until the stroll is over; the pet's x range on the way.
    bool strollToTheEnd(double& minX, double& maxX, double seconds = 30) {
        minX = maxX = w().petPos().value().x;
        return runUntil(
            [&] {
                const Point p = w().petPos().value();
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                EXPECT_DOUBLE_EQ(p.y, 400 - 0.44 * w().petSize());
                return w().activity().value().kind != K::windowStrolling;
            },
            seconds);
    }
};

TEST_F(WindowStroll, BoundsKeepTheAnchorMarginsAndTheFreeStretch) {
    perchOn(1, 400);
    random.push(0.5);
    ASSERT_TRUE(w().windowStrollFamily().startWindowStroll(1));
    const auto bounds = w().windowStrollFamily().windowStrollBounds();
    ASSERT_TRUE(bounds);
    EXPECT_NEAR(bounds->first, kLo, 1e-9);
    EXPECT_NEAR(bounds->second, kHi, 1e-9);
    ASSERT_TRUE(w().windowStrollFamily().windowStrollSpan());
    EXPECT_NEAR(w().windowStrollFamily().windowStrollSpan()->first, 354.4, 1e-9);
    EXPECT_NEAR(w().windowStrollFamily().windowStrollSpan()->second, 1052, 1e-9);
}

TEST_F(WindowStroll, AnotherWindowAcrossTheTopLeavesOnlyTheUncoveredSpan) {
    // In front, across the right part of window 1's top: cut [800 − 28, 1200 + 28].
    addWindow(2, {800, 300, 400, 300});
    perchOn(1, 300);  // the pet at 500
    random.push(0.99);  // the longest leg each time
    ASSERT_TRUE(w().windowStrollFamily().startWindowStroll(3));
    ASSERT_TRUE(w().windowStrollFamily().windowStrollSpan());
    EXPECT_NEAR(w().windowStrollFamily().windowStrollSpan()->second, 772, 1e-9);
    const auto bounds = w().windowStrollFamily().windowStrollBounds();
    ASSERT_TRUE(bounds);
    EXPECT_NEAR(bounds->second, 772 - 0.3 * kP, 1e-9);

    double minX = 0;
    double maxX = 0;
    ASSERT_TRUE(strollToTheEnd(minX, maxX));
    EXPECT_EQ(w().activity().value().kind, K::windowPerched);
    EXPECT_LE(maxX, 772 - 0.3 * kP + 0.5);  // never under the covering window
    EXPECT_GE(minX, kLo - 0.5);
    EXPECT_GT(maxX - minX, 1.2 * kP);  // it did walk
}

// An 80 pt pet, so the range's ends are exact: [364, 1028] on window 1, middle 696.
class WindowStrollSmallPet : public WindowStroll {
protected:
    void SetUp() override {
        paramsJson = R"({"petSizePt": 80})";
        WindowStroll::SetUp();
    }
};

TEST_F(WindowStrollSmallPet, AStrollWalksItsLegsAndSitsAgainOnTheWindow) {
    perchOn(1, 496);  // exactly mid-range: equal room both ways
    random.push(0.5);
    ASSERT_TRUE(w().windowStrollFamily().startWindowStroll(2));
    EXPECT_EQ(w().activity().value().kind, K::windowStrolling);
    // Equal room both ways: the first leg goes right; the last leg alone sits down.
    EXPECT_EQ(w().windowStrollFamily().windowStrollLastLeftward(), std::optional<bool>(false));
    ASSERT_TRUE(w().locomotion().groundWalk);
    EXPECT_FALSE(w().locomotion().groundWalk->leftward);
    EXPECT_FALSE(w().locomotion().groundWalk->sitsAtEnd);
    EXPECT_TRUE(w().locomotion().groundWalk->keepsY);
    EXPECT_EQ(w().windowStrollFamily().windowStrollLegsLeft(), 1);

    double minX = 0;
    double maxX = 0;
    ASSERT_TRUE(strollToTheEnd(minX, maxX));
    EXPECT_EQ(w().activity().value().kind, K::windowPerched);
    EXPECT_EQ(w().windowStrollFamily().windowStrollLegsLeft(), 0);
    EXPECT_EQ(w().windowStrollFamily().windowStrollLastLeftward(), std::optional<bool>(true));  // the second leg came back
    ASSERT_TRUE(w().activeWindowPerch());
    EXPECT_NEAR(w().activeWindowPerch()->anchorOffsetX, w().petPos().value().x - 200, 1e-9);
    EXPECT_GE(minX, 364 - 0.5);
    EXPECT_LE(maxX, 1028 + 0.5);
}

TEST_F(WindowStroll, TheLastLegSitsDown) {
    perchOn(1, 300);
    random.push(0.5);
    ASSERT_TRUE(w().windowStrollFamily().startWindowStroll(1));
    ASSERT_TRUE(w().locomotion().groundWalk);
    EXPECT_TRUE(w().locomotion().groundWalk->sitsAtEnd);
}

struct NoStrollCase {
    std::string name;
    Rect window;
    double offsetX;
    WindowRestPosture posture;
};

class WindowStrollRefused : public StrollTest, public ::testing::WithParamInterface<NoStrollCase> {};

TEST_P(WindowStrollRefused, TheStrollDoesNotStartAndThePetKeepsSitting) {
    const auto& c = GetParam();
    addWindow(1, c.window);
    perchOn(1, c.offsetX, c.posture);
    const Point before = w().petPos().value();
    random.push(0.5);
    EXPECT_FALSE(w().windowStrollFamily().startWindowStroll(2));
    EXPECT_EQ(w().activity().value().kind, K::windowPerched);
    EXPECT_EQ(w().windowStrollFamily().windowStrollLegsLeft(), 0);
    EXPECT_FALSE(w().locomotion().groundWalk);
    EXPECT_EQ(w().petPos().value(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowStrollRefused,
    ::testing::Values(
        // 300 wide: lo = minX + 154.4, hi = maxX − 62.4: 83.2 pt, under 1.2 bodies.
        NoStrollCase{"tooNarrowForTheRange", {200, 400, 300, 400}, 200, WindowRestPosture::sitting},
        // A range of 2 bodies with the pet in its middle: 1 body of room each way, under the
        // shortest leg of 1.2 bodies: the stroll finishes at once.
        NoStrollCase{"noRoomForALeg", {200, 400, 472.8, 400}, 289.6, WindowRestPosture::sitting},
        NoStrollCase{"lyingPetDoesNotStroll", {200, 400, 900, 400}, 400, WindowRestPosture::lying}),
    [](const ::testing::TestParamInfo<NoStrollCase>& info) { return info.param.name; });

TEST_F(WindowStroll, OnlyAPerchedPetStrolls) {
    perchOn(1, 400);
    w().setActivity(K::windowPawingEdge);
    EXPECT_FALSE(w().windowStrollFamily().startWindowStroll(2));
    EXPECT_FALSE(w().windowStrollFamily().windowStrollSpan());
}

TEST_F(WindowStroll, AWindowMovingUnderTheStrollEndsItInAHang) {
    perchOn(1, 400);
    random.push(0.5);
    ASSERT_TRUE(w().windowStrollFamily().startWindowStroll(2));
    const Point at = w().petPos().value();
    findWindow(1)->bounds = kWide.offsetBy(20, 0);
    w().windowStrollFamily().stepWindowStroll(1.0 / 60);
    EXPECT_EQ(w().windowStrollFamily().windowStrollLegsLeft(), 0);
    EXPECT_FALSE(w().locomotion().groundWalk);
    EXPECT_EQ(w().windowPlaysFamily().preHangOriginSpot(), std::optional<Point>(at));
    ASSERT_TRUE(w().activeWindowPerch());
    EXPECT_EQ(w().activeWindowPerch()->windowRect, kWide.offsetBy(20, 0));
    EXPECT_NE(w().activity().value().kind, K::windowStrolling);
}

TEST_F(WindowStroll, AWindowShrinkingInPlaceReperchesThePet) {
    perchOn(1, 400);
    random.push(0.5);
    ASSERT_TRUE(w().windowStrollFamily().startWindowStroll(2));
    const double x = w().petPos().value().x;
    const Rect shrunk{200, 400, 880, 400};
    findWindow(1)->bounds = shrunk;
    w().windowStrollFamily().stepWindowStroll(1.0 / 60);
    EXPECT_EQ(w().activity().value().kind, K::windowPerched);
    EXPECT_EQ(w().windowStrollFamily().windowStrollLegsLeft(), 0);
    ASSERT_TRUE(w().activeWindowPerch());
    EXPECT_EQ(w().activeWindowPerch()->windowRect, shrunk);
    EXPECT_NEAR(w().petPos().value().x, x, 1e-9);
}

TEST_F(WindowStroll, AWindowReplacedByASmallerOneThrowsThePetIntoTheStartledPause) {
    perchOn(1, 400);
    random.push(0.5);
    ASSERT_TRUE(w().windowStrollFamily().startWindowStroll(2));
    // 50 pt narrower and 50 pt further left: no in-place shrink, no drag.
    findWindow(1)->bounds = {150, 400, 850, 400};
    w().windowStrollFamily().stepWindowStroll(1.0 / 60);
    EXPECT_TRUE(w().fallsFamily().isMinimizePauseRunning());
    EXPECT_EQ(w().windowStrollFamily().windowStrollLegsLeft(), 0);
    EXPECT_FALSE(w().windowPlaysFamily().preHangOriginSpot());
}

TEST_F(WindowStroll, AMinimisedWindowGivesTheStartledPause) {
    perchOn(1, 400);
    random.push(0.5);
    ASSERT_TRUE(w().windowStrollFamily().startWindowStroll(2));
    findWindow(1)->isOnscreen = false;
    w().windowStrollFamily().stepWindowStroll(1.0 / 60);
    EXPECT_TRUE(w().fallsFamily().isMinimizePauseRunning());
    EXPECT_EQ(w().windowStrollFamily().windowStrollLegsLeft(), 0);
}

TEST_F(WindowStroll, AClosedWindowDropsThePet) {
    perchOn(1, 400);
    random.push(0.5);
    ASSERT_TRUE(w().windowStrollFamily().startWindowStroll(2));
    windows.stack.clear();
    w().windowStrollFamily().stepWindowStroll(1.0 / 60);
    EXPECT_FALSE(w().activeWindowPerch());
    EXPECT_NE(w().activity().value().kind, K::windowStrolling);
    EXPECT_FALSE(w().fallsFamily().isMinimizePauseRunning());
}

TEST_F(WindowStroll, ASmallWobbleKeepsTheStrollAndFollowsTheTop) {
    perchOn(1, 400);
    random.push(0.5);
    ASSERT_TRUE(w().windowStrollFamily().startWindowStroll(2));
    findWindow(1)->bounds = kWide.offsetBy(1, 1);
    w().windowStrollFamily().stepWindowStroll(1.0 / 60);
    EXPECT_EQ(w().activity().value().kind, K::windowStrolling);
    ASSERT_TRUE(w().activeWindowPerch());
    EXPECT_EQ(w().activeWindowPerch()->windowRect, kWide.offsetBy(1, 1));
    EXPECT_DOUBLE_EQ(w().petPos().value().y, standY(401));
}

}  // namespace
}  // namespace nappaw::test
