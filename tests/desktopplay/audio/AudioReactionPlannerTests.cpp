// The audio reaction planner: one step from a given state, and the sway and decay over time.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

#include "desktopplay/MacAudioReactionPlanner.hpp"

namespace nappaw {
namespace {

using Kind = MacAudioReactionKind;
// The planner is a plain struct of state, and update(level, now, dt) advances it by one step and
// answers with a reaction and a tilt. The table tests set that state directly and check a single
// step, which keeps each threshold apart from the others. The later tests play a level over many
// steps to see the music build up, the sway run and the silence clear it. Time is passed in as a
// number, so eighteen seconds of cooldown cost no waiting.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The default of minus infinity for the last startle makes the time since then infinite, so the
// cooldown is over unless a case says otherwise.
MacAudioReactionPlanner plannerWith(double baseline, double lastStartleAt = -kInf, double music = 0,
                                    double silence = 0, double tilt = 0) {
    MacAudioReactionPlanner p;
    p.baseline = baseline;
    p.lastStartleAt = lastStartleAt;
    p.musicAccumSeconds = music;
    p.silenceSeconds = silence;
    p.currentTilt = tilt;
    return p;
}

// The two optional fields are checked when they hold a value; {} leaves that result open.
struct StepCase {
    std::string name;
    MacAudioReactionPlanner before;
    double level;
    double now;
    double dt;
    Kind kind;
    std::optional<double> tilt;           // expected output tilt
    std::optional<double> baselineAfter;  // expected baseline after the step
};

class PlannerStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(PlannerStep, AnswersAndKeeps) {
    const StepCase& c = GetParam();
    // The parameter is const and update changes the planner, so the step runs on a copy.
    MacAudioReactionPlanner p = c.before;
    const auto out = p.update(c.level, c.now, c.dt);
    EXPECT_EQ(out.kind, c.kind) << caseName(out.kind);
    if (c.tilt) {
        EXPECT_NEAR(out.swayTiltDegrees, *c.tilt, 1e-9);
    }
    if (c.baselineAfter) {
        EXPECT_NEAR(p.baseline, *c.baselineAfter, 1e-9);
    }
    // Checked for each case, because a NaN or infinity that got into the tilt or baseline would
    // carry over into later steps.
    EXPECT_TRUE(std::isfinite(out.swayTiltDegrees));
    EXPECT_TRUE(std::isfinite(p.baseline));
}

// The baseline moves towards the level by the gain: 1.4 · 0.1 = 0.14 takes it from 0 to 0.126 at
// level 0.9. A step of 0.001 would give 0.0014 and is raised to 0.02; a step of 5 counts as 1, and
// its 1.4 is cut to 0.25. The cooldown is inclusive: 100 − 82 = 18 startles, 17.9 does not. For
// the decay, 6 · 0.005 = 0.03 is raised to 0.05. Then 0.0105 · 0.95 = 0.009975 falls under the
// rest limit and becomes 0, while 0.011 · 0.95 = 0.01045 stays.
INSTANTIATE_TEST_SUITE_P(
    Steps, PlannerStep,
    ::testing::Values(
        // Startle: loud, well above the previous baseline, out of the cooldown.
        StepCase{"loudSpikeFromSilenceStartles", plannerWith(0), 0.9, 100, 0.1, Kind::startleSpike, 0.0, 0.9 * 0.14},
        StepCase{"justBelowTheLevelDoesNot", plannerWith(0), 0.55, 100, 0.1, Kind::none, 0.0, {}},
        StepCase{"tooLittleAboveTheBaselineDoesNot", plannerWith(0.3), 0.6, 100, 0.1, Kind::none, {}, {}},
        StepCase{"enoughAboveTheBaselineDoes", plannerWith(0.27), 0.6, 100, 0.1, Kind::startleSpike, 0.0, {}},
        StepCase{"insideTheCooldownDoesNot", plannerWith(0, 82.1), 0.9, 100, 0.1, Kind::none, {}, {}},
        StepCase{"atTheCooldownsEndDoes", plannerWith(0, 82), 0.9, 100, 0.1, Kind::startleSpike, 0.0, {}},
        StepCase{"notANumberNowCountsAsZero", plannerWith(0), 0.9, kNaN, 0.1, Kind::startleSpike, 0.0, {}},
        StepCase{"clippedLevelCountsAsFull", plannerWith(0), 7.5, 100, 0.1, Kind::startleSpike, 0.0, 0.14},
        StepCase{"notANumberIsSilence", plannerWith(0.5), kNaN, 100, 0.1, Kind::none, 0.0, 0.5 - 0.5 * 0.14},
        StepCase{"infinityIsSilence", plannerWith(0), kInf, 100, 0.1, Kind::none, 0.0, 0.0},
        StepCase{"negativeLevelIsSilence", plannerWith(0.5), -3, 100, 0.1, Kind::none, {}, 0.5 - 0.5 * 0.14},
        StepCase{"aStartleResetsTheTilt", plannerWith(0, -kInf, 9, 0.5, 1.2), 1.0, 100, 0.1, Kind::startleSpike, 0.0,
                 {}},
        // The baseline's gain: 1.4·dt within 0.02 … 0.25, dt itself within 0 … 1.
        StepCase{"tinyStepFollowsAtTheLeastGain", plannerWith(0), 0.5, 100, 0.001, Kind::none, {}, 0.5 * 0.02},
        StepCase{"longStepFollowsAtTheMostGain", plannerWith(0), 0.5, 100, 5, Kind::none, {}, 0.5 * 0.25},
        StepCase{"notANumberStepFollowsAtTheLeastGain", plannerWith(0), 0.5, 100, kNaN, Kind::none, {}, 0.5 * 0.02},
        // The decay when nothing sways: 1 − 6·dt, 0.95 below 0.05, 0 from 1 on; rest at 0.01.
        StepCase{"decaysByOneMinusSixDt", plannerWith(0, -kInf, 0, 0, 1.0), 0, 100, 0.1, Kind::none, 0.4, {}},
        StepCase{"aTinyStepDecaysByFivePercent", plannerWith(0, -kInf, 0, 0, 1.0), 0, 100, 0.005, Kind::none, 0.95,
                 {}},
        StepCase{"aLongStepStopsTheTilt", plannerWith(0, -kInf, 0, 0, 1.0), 0, 100, 0.2, Kind::none, 0.0, {}},
        StepCase{"aboveTheRestItKeepsDecaying", plannerWith(0, -kInf, 0, 0, 0.011), 0, 100, 0.005, Kind::none,
                 0.011 * 0.95, {}},
        StepCase{"atTheRestItStops", plannerWith(0, -kInf, 0, 0, 0.0105), 0, 100, 0.005, Kind::none, 0.0, {}}),
    [](const auto& info) { return info.param.name; });

// Plays `level` for `seconds` in steps of dt from `start`; the last output.
MacAudioReactionOutput play(MacAudioReactionPlanner& p, double level, double seconds, double& now, double dt = 0.1) {
    MacAudioReactionOutput out;
    // Rounded and not cut off, since a division such as 3.4 / 0.1 can come out just below 34 and
    // would lose a step.
    const int steps = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < steps; ++i) {
        // now is the caller's variable, so several calls in a row form one continuous timeline.
        now += dt;
        out = p.update(level, now, dt);
    }
    return out;
}

TEST(AudioReactionPlanner, MusicSwaysOnlyAfterThreeAndAHalfSeconds) {
    MacAudioReactionPlanner p;
    double now = 100;
    // 34 steps of 0.1 s stay short of the limit; the 35th brings the music to 3.5 s and the sway
    // begins with that step.
    auto out = play(p, 0.3, 3.4, now);
    EXPECT_EQ(out.kind, Kind::none);
    EXPECT_EQ(out.swayTiltDegrees, 0);
    out = play(p, 0.3, 0.1, now);
    EXPECT_EQ(out.kind, Kind::rhythmSway);
    // It keeps swaying both ways, never beyond 1.8 degrees.
    double least = 0, most = 0;
    // Ten more seconds at 5.2 radians per second are 52 radians, about eight full turns, so both
    // extremes are sure to be met.
    for (int i = 0; i < 100; ++i) {
        out = play(p, 0.3, 0.1, now);
        ASSERT_EQ(out.kind, Kind::rhythmSway);
        ASSERT_LE(std::abs(out.swayTiltDegrees), MacAudioReactionPlanner::kMaxTiltDegrees);
        least = std::min(least, out.swayTiltDegrees);
        most = std::max(most, out.swayTiltDegrees);
    }
    EXPECT_LT(least, -0.5);
    EXPECT_GT(most, 0.5);
}

TEST(AudioReactionPlanner, OneSwayStepFollowsItsFormula) {
    // The baseline equals the level, so nothing stands out and no startle can take the place of
    // the sway.
    MacAudioReactionPlanner p = plannerWith(0.52, -kInf, 10, 0, 0.2);
    p.swayPhase = 1.0;
    const auto out = p.update(0.52, 100, 0.1);
    ASSERT_EQ(out.kind, Kind::rhythmSway);
    // Loudness 1 (level at the top of the band), ramp 1 (long music): target sin(phase)·1.8.
    const double phase = 1.0 + 5.2 * 0.1;
    const double target = std::sin(phase) * 1.8;
    EXPECT_NEAR(p.swayPhase, phase, 1e-12);
    // The tilt goes 0.8 of the way to its target in this step: the phase is 1.52, the target about
    // 1.798, and the tilt moves from 0.2 to about 1.478.
    EXPECT_NEAR(out.swayTiltDegrees, 0.2 + (target - 0.2) * 0.8, 1e-12);
    EXPECT_NEAR(p.musicAccumSeconds, 10.1, 1e-12);
}

TEST(AudioReactionPlanner, TheSwayStartsSmallAndGrowsWithTheMusic) {
    // Right at 3.5 s the ramp is a quarter; quiet music sways at 45 % of the loud.
    MacAudioReactionPlanner p = plannerWith(0.07, -kInf, 3.4);
    p.swayPhase = std::numbers::pi / 2 - 5.2 * 0.1;  // lands on the crest
    const auto out = p.update(0.07, 100, 0.1);
    ASSERT_EQ(out.kind, Kind::rhythmSway);
    const double target = 1.8 * 0.45 * 0.25;
    // The target is 1.8 · 0.45 · 0.25 = 0.2025, and starting from a tilt of 0 the step covers 0.8
    // of it, so 0.162.
    EXPECT_NEAR(out.swayTiltDegrees, target * 0.8, 1e-9);
}

TEST(AudioReactionPlanner, ThePhaseWrapsAfterAHundredTurns) {
    MacAudioReactionPlanner p = plannerWith(0.3, -kInf, 10);
    // 200π is a hundred turns. The step adds 0.52, which passes that mark by 0.42, and 0.42 is
    // what remains. Taking off whole turns leaves the sine unchanged, so the tilt does not jump.
    p.swayPhase = 200 * std::numbers::pi - 0.1;
    p.update(0.3, 100, 0.1);
    EXPECT_NEAR(p.swayPhase, 0.52 - 0.1, 1e-9);
}

TEST(AudioReactionPlanner, ShortSilenceKeepsTheMusicAndLongSilenceForgetsIt) {
    MacAudioReactionPlanner p;
    double now = 100;
    play(p, 0.3, 5, now);
    auto out = play(p, 0.0, 1.1, now);
    EXPECT_EQ(out.kind, Kind::rhythmSway) << "a pause in the music keeps the sway";
    EXPECT_GT(p.musicAccumSeconds, 3.5);
    // The silence now totals 1.3 s, which is past the limit, while 1.1 s was not; the music is set
    // to 0 in one go and has to build up again from the start.
    out = play(p, 0.0, 0.2, now);
    EXPECT_EQ(out.kind, Kind::none);
    EXPECT_EQ(p.musicAccumSeconds, 0);
    // The tilt then dies away to rest.
    out = play(p, 0.0, 2, now);
    // Each step of 0.1 s keeps 0.4 of the tilt, so even 1.8 falls below 0.01 after six steps and
    // is set to exactly 0. That is why an exact comparison holds here.
    EXPECT_EQ(out.swayTiltDegrees, 0);
    EXPECT_EQ(p.currentTilt, 0);
}

TEST(AudioReactionPlanner, LoudSoundAboveTheMusicBandNeitherAddsMusicNorSilence) {
    // With the baseline already at 0.7 the loud level is no spike. The 0.4 s of earlier silence is
    // cleared, yet the 2 s of music neither grow nor shrink.
    MacAudioReactionPlanner p = plannerWith(0.7, -kInf, 2, 0.4);
    p.update(0.7, 100, 0.1);
    EXPECT_NEAR(p.musicAccumSeconds, 2, 1e-12);
    EXPECT_EQ(p.silenceSeconds, 0);
}

TEST(AudioReactionPlanner, AStartleThenWaitsEighteenSeconds) {
    MacAudioReactionPlanner p;
    double now = 100;
    EXPECT_EQ(p.update(0.9, now, 0.1).kind, Kind::startleSpike);
    EXPECT_EQ(p.lastStartleAt, 100);
    play(p, 0.0, 10, now);  // the baseline falls back
    // Ten seconds of silence have brought the baseline back to nearly 0, so the cooldown alone
    // holds this spike back.
    EXPECT_EQ(p.update(0.9, now, 0.1).kind, Kind::none);
    play(p, 0.0, 8.1, now);
    // This is 18.1 s after the first startle but 8.1 s after the refused one, so a refused spike
    // must not restart the cooldown.
    EXPECT_EQ(p.update(0.95, now, 0.1).kind, Kind::startleSpike);
}

TEST(AudioReactionPlanner, ANewPlannerStartsAtRest) {
    const MacAudioReactionPlanner p;
    EXPECT_EQ(p.baseline, 0);
    // Minus infinity and not 0, so that a loud sound can startle at once, even when the clock
    // itself starts near 0.
    EXPECT_EQ(p.lastStartleAt, -kInf);
    EXPECT_EQ(p.musicAccumSeconds, 0);
    EXPECT_EQ(p.silenceSeconds, 0);
    EXPECT_EQ(p.swayPhase, 0);
    EXPECT_EQ(p.currentTilt, 0);
}

}  // namespace
}  // namespace nappaw
