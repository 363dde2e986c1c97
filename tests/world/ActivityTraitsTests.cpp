// The activity traits table answers every family's constant questions exactly as the switches
// it replaced did: each row below was written out from those switches, one character a column.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "WorldFixture.hpp"
#include "world/PlaygroundActivity.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

struct ExpectedTraits {
    K kind;
    // windowMotion, gazeFree, proceduralPose, typingComeOver, floorLineWhileMoving, hittable,
    // busyMoving, loopBusy, movesItself: '1' yes, '0' no, 'D' depends on live state.
    std::string_view answers;
};

constexpr std::array<ExpectedTraits, PlaygroundActivity::kCaseCount> kExpected{{
        {K::arrivingPawLand,       "000001010"},
        {K::arrivingClimb,         "000001111"},
        {K::departingHopDown,      "000001111"},
        {K::departingRunOff,       "000001111"},
        {K::returnFailedClimb,     "000001010"},
        {K::perchedTop,            "000001000"},
        {K::perchedMid,            "000001000"},
        {K::scratchingPost,        "000001000"},
        {K::jumpingToWindow,       "110000111"},
        {K::windowPerched,         "100001000"},
        {K::windowPawingEdge,      "101100010"},
        {K::windowStrolling,       "100100111"},
        {K::windowHanging,         "110000010"},
        {K::windowClimbingUp,      "110000010"},
        {K::desktopIconStroll,     "1011D0111"},
        {K::propVisit,             "1001D1DD1"},
        {K::wandPouncePrep,        "000001110"},
        {K::wandChasing,           "000001111"},
        {K::scruffHeld,            "000001010"},
        {K::falling,               "110001010"},
        {K::returningToTree,       "1001D1111"},
        {K::sedentaryStretchPrep,  "000001100"},
        {K::hopping,               "100000111"},
        {K::waitingForLift,        "100101000"},
        {K::cursorPlay,            "000100011"},
        {K::groundPaused,          "100001000"},
        {K::typingCompanion,       "110001111"},
        {K::uiStepping,            "1010001D1"},
        {K::iconPush,              "101000111"},
        {K::progressWatch,         "101000011"},
        {K::dockPatrol,            "101000111"},
        {K::webPlay,               "110001001"},
}};

char letter(bool answer) { return answer ? '1' : '0'; }

char letter(ActivityAnswer answer) {
    switch (answer) {
        case ActivityAnswer::yes: return '1';
        case ActivityAnswer::no: return '0';
        case ActivityAnswer::depends: return 'D';
    }
    return '?';
}

TEST(ActivityTraitsTest, EveryKindAnswersAsItsSwitchesDid) {
    for (std::size_t i = 0; i < kExpected.size(); ++i) {
        const ExpectedTraits& expected = kExpected[i];
        ASSERT_EQ(static_cast<std::size_t>(expected.kind), i) << "expected rows out of kind order";
        const PlaygroundActivityTraits& t = activityTraits(expected.kind);
        EXPECT_EQ(t.kind, expected.kind);
        const std::string got{letter(t.windowMotion),   letter(t.gazeFree),
                              letter(t.proceduralPose), letter(t.typingComeOver),
                              letter(t.floorLineWhileMoving), letter(t.hittable),
                              letter(t.busyMoving),     letter(t.loopBusy),
                              letter(t.movesItself)};
        EXPECT_EQ(got, expected.answers) << caseName(expected.kind);
    }
}

// In a fresh world no window perch, window hold or icon session runs, so the world's window
// motion answer is the table's for every kind.
TEST_F(WorldTest, WindowMotionGivesTheTableAnswerInAFreshWorld) {
    build();
    for (const ExpectedTraits& expected : kExpected) {
        w().setActivity(expected.kind);
        ASSERT_EQ(w().activity().value().kind, expected.kind);
        EXPECT_EQ(letter(w().isWindowMotionActive()), expected.answers[0]) << caseName(expected.kind);
    }
}

}  // namespace
}  // namespace nappaw::test
