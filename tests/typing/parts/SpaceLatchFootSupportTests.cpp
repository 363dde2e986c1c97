// The typing companion's desktop-switch latch (a window that vanishes right around a desktop
// change is on another desktop; the latched window coming to the front lets go) and its
// footing rule.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "typing/MacTypingFootSupport.hpp"
#include "typing/MacTypingSpaceLatch.hpp"

namespace nappaw::test {
namespace {

using Disposition = MacTypingSpaceLatch::MinimizedDisposition;

// A negative time means that the window's report came before the desktop change was recorded,
// which can happen because the two arrive separately.
struct VanishCase {
    const char* name;
    double reportAfterSwitch;  // seconds after the desktop change was recorded
    Disposition expected;
};

class LatchVanish : public ::testing::TestWithParam<VanishCase> {};

// Both the answer and the latch's state are checked, because disposition() is not a plain query:
// answering latchedOffSpace also sets the latch.
TEST_P(LatchVanish, TheReportTimeAgainstTheSwitchDecides) {
    MacTypingSpaceLatch latch;
    latch.pendingSpaceSwitchAt = 100;
    EXPECT_EQ(latch.disposition(7, 100 + GetParam().reportAfterSwitch), GetParam().expected);
    EXPECT_EQ(latch.isLatchedOffSpace, GetParam().expected == Disposition::latchedOffSpace);
}

// The allowance is lopsided: a report may come about a twentieth of a second before the switch but
// a full 2 seconds after it, that limit included. The rows before the switch keep to 0.04 and
// 0.06, clear of the limit, where rounding of 100 plus a fraction could tip the result.
INSTANTIATE_TEST_SUITE_P(Table, LatchVanish,
                         ::testing::Values(VanishCase{"JustBeforeTheSwitch", -0.04, Disposition::latchedOffSpace},
                                           VanishCase{"TooLongBefore", -0.06, Disposition::genuineMinimize},
                                           VanishCase{"AtTheEndOfTheGrace", 2.0, Disposition::latchedOffSpace},
                                           VanishCase{"ThreeSecondsAfter", 3.0, Disposition::genuineMinimize}),
                         [](const auto& info) { return info.param.name; });

TEST(MacTypingSpaceLatch, WithoutASwitchEveryVanishingIsAMinimize) {
    MacTypingSpaceLatch latch;
    EXPECT_EQ(latch.disposition(7, 5), Disposition::genuineMinimize);
    EXPECT_FALSE(latch.isLatchedOffSpace);
}

TEST(MacTypingSpaceLatch, ASecondReportForTheLatchedWindowNeedsNoTime) {
    MacTypingSpaceLatch latch;
    latch.pendingSpaceSwitchAt = 10;
    ASSERT_EQ(latch.disposition(7, 10.5), Disposition::latchedOffSpace);
    // 490 seconds after the switch the grace is long over, so the answer comes from the remembered
    // window. Window 8 at the same moment has no such memory and is a real minimize.
    EXPECT_EQ(latch.disposition(7, 500), Disposition::latchedOffSpace);
    EXPECT_EQ(latch.disposition(8, 500), Disposition::genuineMinimize);
}

TEST(MacTypingSpaceLatch, TheLatchedWindowInFrontLetsGo) {
    MacTypingSpaceLatch latch;
    latch.pendingSpaceSwitchAt = 10;
    ASSERT_EQ(latch.disposition(7, 10.5), Disposition::latchedOffSpace);
    latch.windowBecameFront(7, 11);
    EXPECT_FALSE(latch.isLatchedOffSpace);
    EXPECT_FALSE(latch.latchedWindowID);
    // A time that is not finite means that no switch is pending. It has to go along with the
    // latch: with the switch at 10 still recorded, a real minimize at 11.5 would fall inside the
    // 2-second grace and latch again.
    EXPECT_FALSE(std::isfinite(latch.pendingSpaceSwitchAt));
}

TEST(MacTypingSpaceLatch, AnotherWindowInFrontAgesThePendingSwitch) {
    MacTypingSpaceLatch latch;
    latch.pendingSpaceSwitchAt = 10;
    // Window 9 is not the latched one, so its coming forward says only that time has passed. 0.1 s
    // after the switch a late report may still be due and the switch is kept; at 0.2 s it is
    // dropped.
    latch.windowBecameFront(9, 10.1);
    EXPECT_EQ(latch.pendingSpaceSwitchAt, 10);
    latch.windowBecameFront(9, 10.2);
    EXPECT_FALSE(std::isfinite(latch.pendingSpaceSwitchAt));
}

TEST(MacTypingSpaceLatch, ReleaseLetsGoOnlyOfItsOwnWindow) {
    MacTypingSpaceLatch latch;
    latch.pendingSpaceSwitchAt = 10;
    ASSERT_EQ(latch.disposition(7, 10.5), Disposition::latchedOffSpace);
    // A release for another window must change nothing, since the latch belongs to window 7.
    latch.release(8);
    EXPECT_TRUE(latch.isLatchedOffSpace);
    latch.release(7);
    EXPECT_FALSE(latch.isLatchedOffSpace);
}


using F = MacTypingFootSupport::Footing;
using S = MacTypingFootSupport::Supports;

// The clip name and the two flags can each put the pet in the air; the supports are what it could
// stand on otherwise.
struct FootCase {
    const char* name;
    bool inMotion;
    bool airborneByActivity;
    const char* clip;
    S supports;
    bool grounded;
};

class FootSupport : public ::testing::TestWithParam<FootCase> {};

TEST_P(FootSupport, InTheAirOrOnSomething) {
    const FootCase& c = GetParam();
    const F f = MacTypingFootSupport::footSupport(c.inMotion, c.airborneByActivity, c.clip, c.supports);
    EXPECT_EQ(f.grounded, c.grounded);
    // The label has to follow the flag, so it is derived from the same expected value and needs no
    // column of its own.
    EXPECT_EQ(f.label, c.grounded ? "grounded" : "airborne");
}

// One support is enough to be grounded, but motion, an airborne activity or an airborne clip
// overrules them all: the jump clip has both floor and prop and is still in the air. Clip families
// match by prefix with the dot, so "jump.up.l" counts and "jump" does not. Single clips match by
// their whole name, so "j0" is not taken for "j06f".
INSTANTIATE_TEST_SUITE_P(
    Table, FootSupport,
    ::testing::Values(FootCase{"OnTheFloor", false, false, "idle.sit", {.floor = true}, true},
                      FootCase{"OnTheTree", false, false, "", {.treeOrBed = true}, true},
                      FootCase{"OnAProp", false, false, "", {.prop = true}, true},
                      FootCase{"OnAWindow", false, false, "", {.windowPerch = true}, true},
                      FootCase{"OnATextRow", false, false, "k1", {.textRow = true}, true},
                      FootCase{"OnNothing", false, false, "", {}, false},
                      FootCase{"MovingOverTheFloor", true, false, "", {.floor = true}, false},
                      FootCase{"FallingOntoTheFloor", false, true, "", {.floor = true}, false},
                      FootCase{"AJumpClip", false, false, "jump.up.l", {.floor = true, .prop = true}, false},
                      FootCase{"AHangClip", false, false, "hang.idle", {.windowPerch = true}, false},
                      FootCase{"AFallClip", false, false, "fall.loop", {.floor = true}, false},
                      FootCase{"ANamedAirborneClip", false, false, "j06f", {.floor = true}, false},
                      FootCase{"TheLedgeKick", false, false, "31-ledge-hang-kick", {.floor = true}, false},
                      FootCase{"APrefixWithoutItsDot", false, false, "jump", {.floor = true}, true},
                      FootCase{"NotANamedClip", false, false, "j0", {.floor = true}, true}),
    [](const auto& info) { return info.param.name; });

TEST(MacTypingFootSupport, AirborneClips) {
    // An empty clip name must not count as airborne, or the rows above that leave it empty could
    // never be grounded.
    EXPECT_FALSE(MacTypingFootSupport::isAirborneClip(""));
    EXPECT_TRUE(MacTypingFootSupport::isAirborneClip("jump.up.l"));
    EXPECT_TRUE(MacTypingFootSupport::isAirborneClip("wc"));
    // Names are compared with their case.
    EXPECT_FALSE(MacTypingFootSupport::isAirborneClip("WC"));
    EXPECT_FALSE(MacTypingFootSupport::isAirborneClip("k2"));
}

}  // namespace
}  // namespace nappaw::test
