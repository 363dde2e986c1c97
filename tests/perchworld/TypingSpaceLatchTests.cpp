// The typing companion's desktop-switch latch: a window that vanishes right around a desktop
// change is on another desktop; the latched window coming to the front lets go.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "typing/MacTypingSpaceLatch.hpp"

namespace nappaw::test {
namespace {

using D = MacTypingSpaceLatch::MinimizedDisposition;

struct VanishCase {
    const char* name;
    double reportAfterSwitch;  // seconds after the desktop change was recorded
    D expected;
};

class LatchVanish : public ::testing::TestWithParam<VanishCase> {};

// Window 7 vanishes at 100 plus the offset. The flag has to agree with the answer: a genuine
// minimize must leave nothing latched.
TEST_P(LatchVanish, TheReportTimeAgainstTheSwitchDecides) {
    MacTypingSpaceLatch latch;
    latch.pendingSpaceSwitchAt = 100;
    EXPECT_EQ(latch.disposition(7, 100 + GetParam().reportAfterSwitch), GetParam().expected);
    EXPECT_EQ(latch.isLatchedOffSpace, GetParam().expected == D::latchedOffSpace);
}

// The report may come slightly ahead of the switch: 99.96 still latches, 99.94 does not.
// Afterwards 102 is still inside the grace and 103 is outside.
INSTANTIATE_TEST_SUITE_P(Table, LatchVanish,
                         ::testing::Values(VanishCase{"JustBeforeTheSwitch", -0.04, D::latchedOffSpace},
                                           VanishCase{"TooLongBefore", -0.06, D::genuineMinimize},
                                           VanishCase{"AtTheEndOfTheGrace", 2.0, D::latchedOffSpace},
                                           VanishCase{"ThreeSecondsAfter", 3.0, D::genuineMinimize}),
                         [](const auto& info) { return info.param.name; });

TEST(MacTypingSpaceLatch, WithoutASwitchEveryVanishingIsAMinimize) {
    MacTypingSpaceLatch latch;
    EXPECT_EQ(latch.disposition(7, 5), D::genuineMinimize);
    EXPECT_FALSE(latch.isLatchedOffSpace);
}

TEST(MacTypingSpaceLatch, ASecondReportForTheLatchedWindowNeedsNoTime) {
    MacTypingSpaceLatch latch;
    latch.pendingSpaceSwitchAt = 10;
    ASSERT_EQ(latch.disposition(7, 10.5), D::latchedOffSpace);
    // 490 seconds after the switch the grace is long over, so only the latched window's ID can
    // give this answer; window 8, asked at the same moment, counts as minimized.
    EXPECT_EQ(latch.disposition(7, 500), D::latchedOffSpace);
    EXPECT_EQ(latch.disposition(8, 500), D::genuineMinimize);
}

TEST(MacTypingSpaceLatch, TheLatchedWindowInFrontLetsGo) {
    MacTypingSpaceLatch latch;
    latch.pendingSpaceSwitchAt = 10;
    // An assertion, since the checks below would pass without testing anything if the latch had
    // never been set.
    ASSERT_EQ(latch.disposition(7, 10.5), D::latchedOffSpace);
    latch.windowBecameFront(7, 11);
    EXPECT_FALSE(latch.isLatchedOffSpace);
    EXPECT_FALSE(latch.latchedWindowID);
    // A time that is not finite means no switch is pending. Were it left at 10, window 7 minimized
    // at 11.5 would fall within the grace and latch again.
    EXPECT_FALSE(std::isfinite(latch.pendingSpaceSwitchAt));
}

TEST(MacTypingSpaceLatch, AnotherWindowInFrontAgesThePendingSwitch) {
    MacTypingSpaceLatch latch;
    latch.pendingSpaceSwitchAt = 10;
    // Nothing is latched here, only a switch is pending. A window in front 0.1 seconds after it
    // leaves the time alone; at 0.2 seconds the time is dropped, well before the two-second grace
    // would end.
    latch.windowBecameFront(9, 10.1);
    EXPECT_EQ(latch.pendingSpaceSwitchAt, 10);
    latch.windowBecameFront(9, 10.2);
    EXPECT_FALSE(std::isfinite(latch.pendingSpaceSwitchAt));
}

TEST(MacTypingSpaceLatch, ReleaseLetsGoOnlyOfItsOwnWindow) {
    MacTypingSpaceLatch latch;
    latch.pendingSpaceSwitchAt = 10;
    ASSERT_EQ(latch.disposition(7, 10.5), D::latchedOffSpace);
    // Window 8 does not hold the latch, so its release must not free window 7.
    latch.release(8);
    EXPECT_TRUE(latch.isLatchedOffSpace);
    latch.release(7);
    EXPECT_FALSE(latch.isLatchedOffSpace);
}

}  // namespace
}  // namespace nappaw::test
