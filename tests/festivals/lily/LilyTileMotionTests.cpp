// The tile's vase sway in virtual time: the hover nudge, the idle nudge every 8 s, the
// spring back, and stillness once claimed or under reduce motion.
#include <gtest/gtest.h>

#include "festivals/lily/LilyTileMotion.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw::test {
namespace {

using Stage = LilyEasterEggStage;

TEST(LilyTileMotion, HoverNudgesLeftAndSpringsBack) {
    ManualRunLoop loop;
    LilyTileMotion motion(loop, Stage::initial, false);
    motion.hoverChanged(true);
    // Negative is to the left; the idle nudge uses +3.2, so the sign tells the two apart.
    EXPECT_EQ(motion.tiltDegrees().value(), -3.2);
    EXPECT_EQ(motion.lastAnimation(), LilyAnimation::spring(0.22, 0.58));
    // Brackets the hold: still tilted at 0.23 s, back at 0 by 0.24 s, where the second spring
    // replaces the first.
    loop.advance(0.23);
    EXPECT_EQ(motion.tiltDegrees().value(), -3.2);
    loop.advance(0.01);
    EXPECT_EQ(motion.tiltDegrees().value(), 0);
    EXPECT_EQ(motion.lastAnimation(), LilyAnimation::spring(0.42, 0.65));
}

TEST(LilyTileMotion, IdleNudgeSkippedWhileHovered) {
    ManualRunLoop loop;
    LilyTileMotion motion(loop, Stage::confiscatedFirst, false);
    std::vector<double> tilts;
    auto sub = motion.tiltDegrees().subscribe([&tilts](const double& t) { tilts.push_back(t); });
    // The list holds 3.2 alone, so subscribing does not deliver the starting 0.
    loop.advance(8);
    EXPECT_EQ(tilts, (std::vector<double>{3.2}));
    // Long enough for the idle nudge to spring back, so its 0 is recorded before the hover's -3.2.
    loop.advance(0.5);
    motion.hoverChanged(true);
    // From 8.5 s to 24.5 s, which covers the beats at 16 s and 24 s; neither may add a tilt.
    loop.advance(16);
    EXPECT_EQ(tilts, (std::vector<double>{3.2, 0, -3.2, 0}));  // only the entry's nudge
    motion.hoverChanged(false);
    loop.advance(7.6);  // the next idle beat, at 32 s
    EXPECT_EQ(tilts.back(), 3.2);
}

struct StillCase {
    const char* name;
    Stage stage;
    bool reduceMotion;
};

class LilyTileStill : public ::testing::TestWithParam<StillCase> {};

TEST_P(LilyTileStill, NeverSways) {
    ManualRunLoop loop;
    LilyTileMotion motion(loop, Stage::initial, false);
    // Starts from a tilted tile, so the setters below must bring it back to 0 at once, with no
    // time advanced.
    motion.nudge(3.2);
    motion.setStage(GetParam().stage);
    motion.setReduceMotion(GetParam().reduceMotion);
    EXPECT_EQ(motion.tiltDegrees().value(), 0);
    motion.hoverChanged(true);
    motion.hoverChanged(false);
    EXPECT_EQ(motion.tiltDegrees().value(), 0);
    loop.advance(30);
    EXPECT_EQ(motion.tiltDegrees().value(), 0);
    // The idle repeat and the nudge's pending return must both be cancelled, not merely ignored
    // when they fire.
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, LilyTileStill,
                         ::testing::Values(StillCase{"Claimed", Stage::claimed, false},
                                           StillCase{"ReduceMotion", Stage::offerCatGrass, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LilyTileMotion, SwaysAgainWhenReduceMotionIsOff) {
    ManualRunLoop loop;
    LilyTileMotion motion(loop, Stage::initial, true);
    loop.advance(10);
    EXPECT_EQ(motion.tiltDegrees().value(), 0);
    motion.setReduceMotion(false);
    // The 8 s count from switching motion back on, at 18 s; a beat counted from construction would
    // have come at 16 s.
    loop.advance(8);
    EXPECT_EQ(motion.tiltDegrees().value(), 3.2);
}

}  // namespace
}  // namespace nappaw::test
