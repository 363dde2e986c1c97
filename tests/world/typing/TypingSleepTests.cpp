// Sleeping through typing: one wake roll per sleep streak, the stay with its sleepy line, the
// wake into typing with its safety end, and the clip steps both choose.
#include <string>

#include "TypingWorldFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "stage/Diz77ClipStage.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

class TypingSleepTest : public TypingWorldTest {
protected:
    // Fills the scripted random source with one value many times over, so the wake roll gets it
    // even if other draws are taken first. Call it before the keys that should be rolled.
    void rollsWillBe(double unit) {
        for (int i = 0; i < 256; ++i) random.push(unit);
    }
};

// With a chance of 0.50, a draw of 0.99 is a miss. The twelve keys span 3.6 s, well past the 1.5 s
// that make a streak ready, so the count of one shows that later keys of the same streak do not
// roll again.
TEST_F(TypingSleepTest, AStreakWhileThePetSleepsIsRolledOnceAndAMissShowsTheSleepyLine) {
    buildTyping();
    standOnFloor();
    rollsWillBe(0.99);
    dozeOff();
    typeKeys(12);  // one streak, ready after 1.5 s of keys
    EXPECT_EQ(typingLogCount("typing: wakeRoll=miss (roll=0.99 >= chance=0.50)"), 1)
        << ::testing::PrintToString(typingLines);
    EXPECT_EQ(logCount("typing: sleep stay roll=miss -> closed-eye reaction"), 1);
    EXPECT_TRUE(logged("typing: sleep stay bubble shown"));
    EXPECT_EQ(w().spokenLine().value(), std::optional<std::string>("我继续睡了，你先自己打吧"));
    EXPECT_TRUE(w().spokenLineIsSleepy().value());
    // A miss must leave the pet as it was: not typing, and still dozing rather than half awake.
    EXPECT_NE(w().activity().value().kind, K::typingCompanion);
    EXPECT_EQ(w().director().presence().value(), PelkoPresence::dozing);
    // A pause of the sleep streak's gap starts a new streak, rolled again.
    loop.advance(3.5);
    // typeKeys also waits 0.3 s after its last key, so the quiet time before these keys is 3.8 s.
    // Ten keys then span 3 s, enough for the new streak to become ready; the count below includes
    // the first miss.
    typeKeys(10);
    EXPECT_EQ(typingLogCount("typing: wakeRoll=miss"), 2);
}

// The stay only schedules its line, and the presence is looked at again when the wait ends. A pet
// that woke in between says nothing, although the line was pending.
TEST_F(TypingSleepTest, TheSleepyLineWaitsAQuarterSecondAndOnlyForADozingPet) {
    buildTyping();
    dozeOff();
    w().typingCompanionFamily().typingSleepStay();
    EXPECT_TRUE(w().typingCompanionFamily().isTypingSleepStayLinePending());
    w().director().setPresence(PelkoPresence::awake);
    loop.advance(0.3);
    EXPECT_FALSE(logged("typing: sleep stay bubble shown"));
    EXPECT_EQ(w().spokenLine().value(), std::nullopt);
}

// A second stay restarts the wait instead of adding another line. At 0.4 s the first wait would
// have ended, but the second is only 0.2 s old, so nothing shows; at 0.5 s the second has passed
// its quarter second and one line appears.
TEST_F(TypingSleepTest, TwoStaysInARowLeaveOneSleepyLine) {
    buildTyping();
    dozeOff();
    w().typingCompanionFamily().typingSleepStay();
    loop.advance(0.2);
    w().typingCompanionFamily().typingSleepStay();
    loop.advance(0.2);
    EXPECT_FALSE(logged("typing: sleep stay bubble shown"));
    loop.advance(0.1);
    EXPECT_EQ(logCount("typing: sleep stay bubble shown"), 1);
}

// A draw of 0.1 is under the chance of 0.50. With no wake clip in the manifest there is nothing to
// wait for, so the wake begins and ends within the typing and the pet is already at its keys
// afterwards.
TEST_F(TypingSleepTest, AHitWithoutClipsWakesAtOnceAndComesOver) {
    buildTyping();
    standOnFloor();
    rollsWillBe(0.1);
    dozeOff();
    typeKeys(10);
    EXPECT_TRUE(typingLogged("typing: wakeRoll=hit (roll=0.10 < chance=0.50)"))
        << ::testing::PrintToString(typingLines);
    EXPECT_TRUE(logged("typing: sleep wake roll=hit -> zero-flash wake transition"));
    EXPECT_TRUE(logged("typing: sleep wake done -> enter typing"));
    EXPECT_FALSE(w().typingCompanionFamily().isTypingSleepWaking());
    EXPECT_EQ(w().director().presence().value(), PelkoPresence::awake);
    EXPECT_EQ(w().activity().value().kind, K::typingCompanion);
}

// The wake is called directly, without keys or a roll, yet it logs the hit because that line
// belongs to the wake itself. Reduced motion is set beforehand, so the wake completes within the
// call and leaves the companion with a forced come-over.
TEST_F(TypingSleepTest, AWakeWithReduceMotionMarksTheRollAndFinishesAtOnce) {
    buildTyping();
    reduceMotion.set(true);
    dozeOff();
    w().typingCompanionFamily().typingSleepWake();
    EXPECT_TRUE(logged("typing: sleep wake roll=hit -> zero-flash wake transition"));
    EXPECT_TRUE(logged("typing: sleep wake done -> enter typing"));
    EXPECT_FALSE(w().typingCompanionFamily().isTypingSleepWaking());
    EXPECT_TRUE(w().typingCompanionFamily().typingCompanion().forced());
}

struct StirCase {
    std::int64_t frames;
    std::int64_t from;
    std::int64_t to;
};

class TypingStirRange : public ::testing::TestWithParam<StirCase> {};

// Both ends are held to the last frame index. At 200 frames the range 113 to 166 fits; at 100 both
// ends fall back to 99; at 0 frames the result is 0, not -1.
TEST_P(TypingStirRange, CurlStirIsHeldInsideTheClip) {
    const auto range = TypingCompanion::typingSleepStirRange(GetParam().frames);
    EXPECT_EQ(range.from, GetParam().from);
    EXPECT_EQ(range.to, GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(Cases, TypingStirRange,
                         ::testing::Values(StirCase{100, 99, 99}, StirCase{200, 113, 166}, StirCase{1, 0, 0},
                                           StirCase{0, 0, 0}));

// activeStart and activeEnd are written into the clip, the fields from start on are what the step
// should hold. An empty end means that the clip plays to its own end.
struct WakeStepCase {
    const char* name;
    const char* clipID;
    std::optional<std::int64_t> activeStart;
    std::optional<std::int64_t> activeEnd;
    bool isV5;
    std::optional<double> targetRate;
    std::int64_t start;
    std::optional<std::int64_t> end;
    float rate;
};

class TypingWakeStep : public TypingSleepTest, public ::testing::WithParamInterface<WakeStepCase> {};

TEST_P(TypingWakeStep, WakeClipOrItsSubstitutePlaysItsRange) {
    const WakeStepCase& c = GetParam();
    // Only the case's clip is added, which decides the choice: act.yawn is used when tr.curlToSit
    // is absent. Its fields are changed before buildTyping, so the world is built with them.
    addClip(c.clipID, 30);
    Diz77ClipInfo& clip = manifest.clipsByID[c.clipID];
    clip.activeStart = c.activeStart;
    clip.activeEnd = c.activeEnd;
    clip.isV5 = c.isV5;
    clip.targetRate = c.targetRate;
    buildTyping();
    const auto step = w().typingCompanionFamily().typingWakeStep();
    ASSERT_TRUE(step);
    EXPECT_EQ(step->clip, c.clipID);
    EXPECT_EQ(step->startFrame, c.start);
    EXPECT_EQ(step->endFrame, c.end);
    EXPECT_FLOAT_EQ(step->rate, c.rate);
    EXPECT_FALSE(step->loops);
    EXPECT_FALSE(step->reverse);
}

// tr.curlToSit ignores its active range and plays whole. For act.yawn the active end is the last
// frame shown and the step's end lies one past it, so 20 gives 21, while 30 stays 30 in a 30-frame
// clip. The target rate counts only with isV5 and is held between 0.8 and 2.5: 0.5 becomes 0.8 and
// 3.0 becomes 2.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypingWakeStep,
    ::testing::Values(WakeStepCase{"wholeWakeClip", "tr.curlToSit", 4, 20, false, std::nullopt, 0, std::nullopt, 1.0f},
                      WakeStepCase{"yawnActiveRange", "act.yawn", 4, 20, false, std::nullopt, 4, 21, 1.0f},
                      WakeStepCase{"yawnActiveEndAtTheEnd", "act.yawn", 4, 30, false, std::nullopt, 4, 30, 1.0f},
                      WakeStepCase{"yawnWithoutRange", "act.yawn", std::nullopt, std::nullopt, false, std::nullopt, 0,
                                   std::nullopt, 1.0f},
                      WakeStepCase{"newerLibrarySlowRateRaised", "act.yawn", 4, 20, true, 0.5, 4, 21, 0.8f},
                      WakeStepCase{"newerLibraryFastRateHeld", "act.yawn", 4, 20, true, 3.0, 4, 21, 2.5f},
                      WakeStepCase{"olderLibraryAlwaysOne", "act.yawn", 4, 20, false, 3.0, 4, 21, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// While the wake into typing runs, a new pose of the director starts no clip of its own: the
// wake's clips and the typing that follows have the stage.
TEST_F(TypingSleepTest, WhileTheWakeIntoTypingRunsANewPoseStartsNoClip) {
    // Long enough that the wake is still running when the pose changes.
    addClip("tr.curlToSit", 1200);
    addClip("idle.b", 30);
    manifest.v5AvailableIDs.clear();  // without v5 clips the catalog's own roster is used
    // Gives the director a clip it could start for any state; without one, the unchanged count at
    // the end would prove nothing.
    roster.forState = [](CharacterState, std::int64_t) {
        Diz77ClipPlan plan;
        plan.kind = Diz77ClipPlan::Kind::mood;
        plan.steps = {{"idle.b", 0, std::nullopt, false, 1, false}};
        return std::optional<Diz77ClipPlan>(plan);
    };
    buildTyping();
    dozeOff();
    w().typingCompanionFamily().typingSleepWake();
    ASSERT_TRUE(w().typingCompanionFamily().isTypingSleepWaking());
    w().clipStage().stop();
    // Counted after the stage is stopped, so only a start caused by the change of presence could
    // raise it.
    const int before = logCount("打断起片");
    w().director().setPresence(PelkoPresence::awake);
    loop.runPending();
    // Makes sure that the new pose was really taken up, so the missing clip start is due to the
    // wake and not to a state that never changed.
    ASSERT_EQ(w().director().state().value(), CharacterState::idle);
    EXPECT_EQ(logCount("打断起片"), before);
}

// With neither clip there is no step at all, the case in which a wake has to finish without one.
TEST_F(TypingSleepTest, NoWakeOrYawnClipGivesNoStep) {
    buildTyping();
    EXPECT_EQ(w().typingCompanionFamily().typingWakeStep(), std::nullopt);
}

TEST_F(TypingSleepTest, AWakeWhoseClipNeverEndsIsFinishedByTheSafetyTimer) {
    addGraphClips();
    addClip("tr.curlToSit", 1200);  // 40 s: its end never comes in this test
    buildTyping();
    dozeOff();
    w().typingCompanionFamily().typingSleepWake();
    ASSERT_TRUE(logged("typing: wake clip started (tr.curlToSit)"));
    EXPECT_TRUE(w().typingCompanionFamily().isTypingSleepWaking());
    // Checked 0.1 s before the limit and again 0.1 s after it, so the end can be put down to the
    // timer.
    loop.advance(TypingCompanion::kTypingWakeSafetySeconds - 0.1);
    EXPECT_TRUE(w().typingCompanionFamily().isTypingSleepWaking());
    loop.advance(0.2);
    EXPECT_FALSE(w().typingCompanionFamily().isTypingSleepWaking());
    EXPECT_TRUE(logged("typing: sleep wake done -> enter typing"));
}

}  // namespace
}  // namespace nappaw::test
