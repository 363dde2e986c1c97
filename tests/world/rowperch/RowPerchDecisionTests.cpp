// What the pet does on a row when a rest runs out: the first rest awake or dozing, the wake
// to sitting, hopping on up, and leaving for its post.
#include <optional>
#include <string>

#include "RowPerchFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "desktopplay/MacAudioReactionPlanner.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/reactions/Reactions.hpp"

namespace nappaw::test {
namespace {

// Idle clips and shifts far away, so only the row perch draws from the random source.
std::string rowPerchParams(const std::string& extra) {
    return R"({"idleMicroMinSeconds": 900, "idleMicroMaxSeconds": 1000, "uiHopRowWalkChance": 0,
               "uiHopRestMinSeconds": 30, "uiHopRestMaxSeconds": 30)" +
           extra + "}";
}

class RowPerchDecisions : public RowPerchTest {};

struct FirstRestCase {
    double dozeChance;
    RowPerchTest::Phase phase;
    double interval;
};

class FirstRest : public RowPerchTest, public ::testing::WithParamInterface<FirstRestCase> {};

TEST_P(FirstRest, TheFirstRestDozesOrStaysAwakeByTheDozeChance) {
    const FirstRestCase c = GetParam();
    paramsJson = rowPerchParams(R"(, "uiHopRestDozeChance": )" + std::to_string(c.dozeChance));
    buildRowPerch(false);
    random.push(0.5);
    perchOnRow(kRow, 600, 0.05);
    EXPECT_FALSE(session().hasCompletedInitialRest);
    loop.advance(0.25);
    ASSERT_TRUE(perched());
    EXPECT_EQ(phase(), c.phase);
    EXPECT_TRUE(session().hasCompletedInitialRest);
    EXPECT_NEAR(session().rowRestUntil - loop.uptimeSeconds(), 30, 0.2);
    EXPECT_TRUE(w().rowPerchFamily().rowPerchWatchRunning());
    EXPECT_DOUBLE_EQ(w().rowPerchFamily().rowPerchWatchInterval(), c.interval);
}

INSTANTIATE_TEST_SUITE_P(RowPerch, FirstRest,
                         ::testing::Values(FirstRestCase{1, RowPerchTest::Phase::rowPerchDozing, 1.0 / 6},
                                           FirstRestCase{0, RowPerchTest::Phase::rowPerchSitting, 0.1}));

TEST_F(RowPerchDecisions, ADozingPetWakesToSittingForTwoSecondsThenLeavesForItsPost) {
    paramsJson = rowPerchParams(R"(, "uiHopRestDozeChance": 1, "uiHopDownChance": 0)");
    buildRowPerch(false);
    perchOnRow(kRow, 600, 0.05);
    loop.advance(5);  // the doze follows the yawn's wait
    ASSERT_TRUE(perched());
    ASSERT_EQ(phase(), Phase::rowPerchDozing);
    EXPECT_EQ(w().director().presence().value(), PelkoPresence::dozing);

    ASSERT_TRUE(runUntil([this] { return !perched() || phase() != Phase::rowPerchDozing; }, 30));
    ASSERT_TRUE(perched());
    EXPECT_EQ(phase(), Phase::rowPerchSitting);
    EXPECT_EQ(w().director().presence().value(), PelkoPresence::awake);
    EXPECT_NEAR(session().rowRestUntil - loop.uptimeSeconds(), 2, 0.2);
    EXPECT_DOUBLE_EQ(w().rowPerchFamily().rowPerchWatchInterval(), 0.1);

    // No stroll, nothing within reach above, no way down asked for: home it goes.
    loop.advance(2.2);
    EXPECT_FALSE(perched());
    EXPECT_FALSE(w().rowPerchFamily().rowPerchWatchRunning());
}

TEST_F(RowPerchDecisions, WithAnElementWithinReachAboveThePetHopsOnUp) {
    paramsJson = rowPerchParams(R"(, "uiHopRestDozeChance": 0, "uiHopStopChance": 0)");
    buildRowPerch(false);
    const MacUiSurfaceRect button{560, 470, 700, 500, MacUiSurfaceKind::button};
    perchOnRow(kRow, 600, 0.05, {button});
    loop.advance(0.25);  // the first rest, awake
    ASSERT_EQ(phase(), Phase::rowPerchSitting);
    loop.advance(30);
    ASSERT_TRUE(w().uiSteppingFamily().uiSteppingSession());
    EXPECT_EQ(phase(), Phase::leapingStep);
    EXPECT_EQ(session().currentStepIndex, 0);
    ASSERT_FALSE(session().steps.empty());
    ASSERT_TRUE(session().steps.front().surface);
    EXPECT_EQ(*session().steps.front().surface, button);
    EXPECT_FALSE(session().hasCompletedInitialRest);
    EXPECT_FALSE(w().rowPerchFamily().rowPerchWatchRunning());
}

TEST_F(RowPerchDecisions, AStaircaseEndingOnARowPerchesThereAndTheNextStaircaseStartsClean) {
    paramsJson = rowPerchParams(R"(, "uiHopRestDozeChance": 0, "uiHopStopChance": 0)");
    buildRowPerch(false);
    const MacUiSurfaceRect button{560, 470, 700, 500, MacUiSurfaceKind::button};
    // The pet stands on the lower row; one hop up lands it on kRow.
    UiStepping::Session s;
    s.anchor = {static_cast<std::uint32_t>(kHost), kHostRect, 300, WindowRestPosture::sitting};
    s.steps = {MacUiHopStep{600, kRow.top, kRow, 2, true}};
    s.allSurfaces = {kRow, button, kLowerRow};
    s.hostOwnerPID = kOtherPID;
    s.hostWindowQuartzRect = kHostRect;
    s.lastHostWindowRect = kHostRect;
    s.hadScannedSurfaces = true;
    s.phase = Phase::leapingStep;
    w().uiSteppingFamily().commitUiSteppingSession(std::move(s));
    w().setPetPos({600, kLowerRow.top - 0.44 * body()});

    ASSERT_TRUE(runUntil([this] { return perched(); }, 5));
    EXPECT_EQ(phase(), Phase::rowPerchSitting);
    EXPECT_FALSE(session().hasCompletedInitialRest);
    EXPECT_NEAR(feetY(), kRow.top, 0.5);
    const double firstRest = session().rowRestUntil - loop.uptimeSeconds();
    EXPECT_GE(firstRest, 2.4);
    EXPECT_LE(firstRest, 4.5);
    EXPECT_TRUE(w().rowPerchFamily().rowPerchWatchRunning());
    // The landing on the row fired its touchdown under index 0.
    EXPECT_EQ(session().touchdownFiredStepIndex, std::optional<int>(0));

    // The first rest (awake, 30 s), then the way up to the button.
    ASSERT_TRUE(
        runUntil([this] { return w().uiSteppingFamily().uiSteppingSession() && phase() == Phase::leapingStep; }, 40));
    ASSERT_TRUE(session().steps.front().surface);
    EXPECT_EQ(*session().steps.front().surface, button);
    // The new first step has not landed: nothing of the old staircase's step 0 is kept.
    EXPECT_FALSE(session().touchdownFiredStepIndex);
    EXPECT_EQ(session().waveElapsed, 0);
    EXPECT_FALSE(session().prefetchedImages.contains(0) &&
                 session().prefetchedImages.at(0).playgroundRect.minY() == kRow.top);
}

// A leap that touches down steps the row perch once when it has no further target: the rest
// that ran out is decided there and then, not on the watch's next tick.
struct TouchdownCase {
    const char* name;
    bool followUpTarget;
    bool stepped;
};

class TouchdownStepsTheRowPerch : public RowPerchTest, public ::testing::WithParamInterface<TouchdownCase> {};

TEST_P(TouchdownStepsTheRowPerch, OnlyALeapWithoutFurtherTargetDecidesTheRunOutRest) {
    const TouchdownCase c = GetParam();
    paramsJson = rowPerchParams(R"(, "uiHopRestDozeChance": 0)");
    buildRowPerch(false);
    perchOnRow(kRow, 600, 0);
    w().rowPerchFamily().stopRowPerchWatch();  // no tick decides it meanwhile; virtual time stands still below
    const double y = w().petPos().value().y;
    ASSERT_TRUE(w().leapsFamily().startJump(false, std::nullopt, [y] { return std::optional<Point>(Point{700, y}); }));
    if (c.followUpTarget) w().locomotion().leapFinalTarget = [y] { return std::optional<Point>(Point{760, y}); };
    ASSERT_FALSE(session().hasCompletedInitialRest);
    const auto landings = [this] { return logCount("跳上 落地") + logCount("跳下 落地"); };
    for (int i = 0; i < 600 && landings() == 0; ++i) w().leapsFamily().stepLeap(1.0 / 60);
    ASSERT_EQ(landings(), 1);
    ASSERT_TRUE(w().uiSteppingFamily().uiSteppingSession());
    EXPECT_EQ(session().hasCompletedInitialRest, c.stepped);
    if (c.stepped) EXPECT_NEAR(session().rowRestUntil - loop.uptimeSeconds(), 30, 0.01);
}

INSTANTIATE_TEST_SUITE_P(RowPerch, TouchdownStepsTheRowPerch,
                         ::testing::Values(TouchdownCase{"lastLeap", false, true},
                                           TouchdownCase{"steppingStone", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nappaw::test

namespace nappaw::test {
namespace {

// Perched on a row the pet rests as on any perch: it blinks, breathes at full weight and
// sways to music.
TEST_F(RowPerchDecisions, ARowPerchedPetRestsBlinksBreathesAndSways) {
    paramsJson = rowPerchParams(R"(, "uiHopRestDozeChance": 0)");
    buildRowPerch(true);
    perchOnRow(kRow, 600, 30);
    loop.advance(0.25);
    ASSERT_TRUE(perched());
    ASSERT_EQ(phase(), Phase::rowPerchSitting);
    ASSERT_EQ(w().clipStage().phase().value(), Diz77ClipStage::Phase::idle);
    EXPECT_TRUE(w().isPerchedAtRest());
    EXPECT_TRUE(w().canIdleBlink());
    EXPECT_DOUBLE_EQ(w().idleBreathWeight(), 1.0);

    w().reactionsFamily().applyAudioReaction({MacAudioReactionKind::rhythmSway, 1.2});
    EXPECT_DOUBLE_EQ(w().directAudioSwayTiltDegrees().value(), 1.2);
}

}  // namespace
}  // namespace nappaw::test
