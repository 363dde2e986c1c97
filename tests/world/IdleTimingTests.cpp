// Idle timing: the first draws of construction and the schedules the families share, from
// scripted random units on the uptime clock; the idle clips and micro-idles in clips/.
#include "WorldFixture.hpp"
#include "world/ambient/IdleShift.hpp"
#include "world/clips/ClipDirection.hpp"
#include "world/cursorplay/CursorPlay.hpp"

namespace nappaw::test {
namespace {

TEST_F(WorldTest, ConstructionDrawsTheFirstIdleTimesOnTheUptimeClock) {
    // Draws in order: idle clip, micro-idle, cursor-play chance, stillness threshold.
    for (double u : {0.5, 0.25, 0.0, 1.0}) random.push(u);
    build();
    const double t = loop.uptimeSeconds();
    EXPECT_DOUBLE_EQ(w().clipDirectionFamily().nextIdleClipAt(), t + 30);
    EXPECT_DOUBLE_EQ(w().clipDirectionFamily().nextMicroIdleAt(), t + 8 + 0.25 * 12);
    EXPECT_DOUBLE_EQ(w().idleShiftFamily().nextIdleShiftAt(), t + 26);
    EXPECT_DOUBLE_EQ(w().cursorPlayFamily().nextCursorPlayChanceAt(), t + 600);
    EXPECT_DOUBLE_EQ(w().cursorPlayFamily().cursorStillThreshold(), 5.0);
    EXPECT_DOUBLE_EQ(w().lastActivityChangeAt(), t);
}

TEST_F(WorldTest, ReversedMicroIdleBoundsAreExchanged) {
    paramsJson = R"({"idleMicroMinSeconds": 20, "idleMicroMaxSeconds": 8,
                     "cursorPlayStillMinSeconds": 5, "cursorPlayStillMaxSeconds": 3})";
    for (double u : {0.0, 0.0, 0.0, 0.0}) random.push(u);
    build();
    EXPECT_DOUBLE_EQ(w().clipDirectionFamily().nextMicroIdleAt() - loop.uptimeSeconds(), 8);
    EXPECT_DOUBLE_EQ(w().cursorPlayFamily().cursorStillThreshold(), 3);
    random.push(1.0);
    w().clipDirectionFamily().scheduleNextMicroIdle();
    EXPECT_DOUBLE_EQ(w().clipDirectionFamily().nextMicroIdleAt() - loop.uptimeSeconds(), 20);
}

}  // namespace
}  // namespace nappaw::test
