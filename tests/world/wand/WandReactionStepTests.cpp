// Which frames a wand reaction plays, how fast, and for how long.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "world/wand/WandReactionStep.hpp"

using namespace nappaw;

namespace {

// Checks which frames a reaction plays, at what rate and for how long, by filling a clip
// description from a row and comparing the result of wandReactionStep. The last four fields of a
// row are the expected answer, those before them the clip. In the older library the kind and its
// range set the rate, and only a pat with a full range trims its frames; in the newer one the
// clip's own range and target rate decide.
struct ReactionCase {
    const char* name;
    const char* kind;
    bool v5;
    std::int64_t frames;
    double fps;
    std::optional<std::int64_t> activeStart, activeEnd;
    std::optional<double> targetRate;
    std::int64_t startFrame;
    // Empty means the step runs to the clip's own end.
    std::optional<std::int64_t> endFrame;
    float rate;
    double seconds;
};

class WandReactionStepTable : public ::testing::TestWithParam<ReactionCase> {};

TEST_P(WandReactionStepTable, PlaysTheFramesAtTheRateForTheLength) {
    const ReactionCase& c = GetParam();
    Diz77ClipInfo clip;
    clip.id = c.kind;
    clip.isV5 = c.v5;
    clip.frames = c.frames;
    clip.fps = c.fps;
    clip.activeStart = c.activeStart;
    clip.activeEnd = c.activeEnd;
    clip.targetRate = c.targetRate;
    const WandReactionStep r = wandReactionStep(clip, c.kind);
    EXPECT_EQ(r.step.clip, c.kind);
    EXPECT_EQ(r.step.startFrame, c.startFrame);
    EXPECT_EQ(r.step.endFrame, c.endFrame);
    EXPECT_FLOAT_EQ(r.step.rate, c.rate);
    EXPECT_FALSE(r.step.loops);
    EXPECT_FALSE(r.step.reverse);
    EXPECT_NEAR(r.durationSeconds, c.seconds, 1e-5);  // the rate is single precision
}

constexpr auto none = std::nullopt;

// The active end is inclusive and the step's end is not: 12 to 40 becomes 12 to 41, so 29 frames
// at 1.2 x 30 a second last about 0.81 s. A target rate is held between 0.8 and 2.5. The row with
// the largest 64-bit end must give 60, the clip's length, where adding one first would overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, WandReactionStepTable,
    ::testing::Values(
        // frames 4 … 10 at 1.5 would last 0.167 s: the minimum holds it to 0.6 s
        ReactionCase{"PatActiveRangeHasTheMinimumLength", "pat", false, 30, 24, 4, 9, none, 4, 10, 1.5f, 0.6},
        ReactionCase{"PatWithoutARangePlaysWhole", "pat", false, 48, 24, none, none, none, 0, none, 1.45f,
                     48 / (1.45 * 24)},
        ReactionCase{"PatWithOnlyAStartPlaysWhole", "pat", false, 48, 24, 4, none, none, 0, none, 1.45f,
                     48 / (1.45 * 24)},
        ReactionCase{"PoIsQuicker", "po", false, 48, 24, 4, 9, none, 0, none, 1.55f, 48 / (1.55 * 24)},
        ReactionCase{"PounceIgnoresItsRange", "wp", false, 60, 30, 10, 20, none, 0, none, 1.45f,
                     60 / (1.45 * 30)},
        ReactionCase{"ASlowClipCountsOneFramePerSecond", "wp", false, 6, 0.5, none, none, none, 0, none, 1.45f,
                     6 / 1.45},
        ReactionCase{"NewerLibraryKeepsItsActiveRange", "pat", true, 60, 30, 12, 40, 1.2, 12, 41, 1.2f,
                     29 / (1.2 * 30)},
        ReactionCase{"NewerLibrarySlowTargetIsRaised", "wp", true, 60, 30, none, none, 0.5, 0, none, 0.8f,
                     60 / (0.8 * 30)},
        ReactionCase{"NewerLibraryFastTargetIsCapped", "wp", true, 90, 30, none, none, 3.0, 0, none, 2.5f,
                     90 / (2.5 * 30)},
        ReactionCase{"NewerLibraryWithoutTargetPlaysAtOne", "po", true, 60, 30, 5, none, none, 5, none, 1.0f,
                     55 / 30.0},
        ReactionCase{"AnActiveEndPastTheClipIsCapped", "pat", true, 60, 30, 10,
                     std::numeric_limits<std::int64_t>::max(), none, 10, 60, 1.0f, 50 / 30.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
