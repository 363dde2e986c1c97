// An in-place conductor action (sitting) ended in favour of the user or the typing
// companion, through the real conductor and clip stage in virtual time.
#include "WorldFixture.hpp"
#include "motion/MotionConductor.hpp"
#include "motion/stage/PlaygroundMotionConductorBox.hpp"
#include "stage/Diz77ClipStage.hpp"

namespace nappaw::test {
namespace {

using P = SeamlessInterruptPriority;
using H = MotionHub;
using Status = MotionDispatchResult::Status;
using TypingYield = PlaygroundWorld::TypingYield;

// Puts one sitting action on the stage, then asks the world to give it up, either to the user or
// to typing, and checks whether it ends. The priorities of the running action and of the request
// decide the answer. A refusal leaves the action performing. An accepted yield ends it early, and
// the pet settles in the sit hub. Completions gather in actionDone, so an empty list means the
// action still runs and one entry means it ended exactly once.
class ConductorYield : public WorldTest {
protected:
    void SetUp() override {
        addGraphClips();
        addClip("act.pat", 45);
        build();
    }
    // A sitting action the conductor performs at `priority`, on screen.
    void performSitAction(P priority) {
        const auto result = w().submitConductorRequest(
            MotionAction({.clipID = "act.pat", .startHub = H::sit}), priority, false, false,
            [this](const MotionCompletion& c) { actionDone.push_back(c); });
        // A failed ASSERT leaves only this helper, not the test that called it, so the calling
        // test would run on without an action on stage.
        ASSERT_EQ(result.status, Status::started);
        // The started status comes back before the video shows, so virtual time has to run on
        // before the phase and step are checked.
        ASSERT_TRUE(runUntil([&] { return w().clipStage().isVideoVisible().value(); }));
        ASSERT_EQ(w().conductor().phase(), MotionConductorPhase::performing);
        ASSERT_EQ(w().conductor().activeStep()->kind, MotionClipStep::Kind::action);
    }
    std::vector<MotionCompletion> actionDone;
};

TEST_F(ConductorYield, WithoutAConductorClipNothingYields) {
    EXPECT_FALSE(w().yieldConductorActionToUser(P::user));
    bool called = false;
    EXPECT_EQ(w().yieldConductorActionForTyping([&](const MotionCompletion&) { called = true; }),
              TypingYield::notHandled);
    // A refused typing request leaves its callback uncalled, so the caller has to act on
    // notHandled itself.
    EXPECT_FALSE(called);
}

TEST_F(ConductorYield, TheUserEndsAnAmbientSittingActionAndThePetSettlesSitting) {
    performSitAction(P::ambient);
    EXPECT_TRUE(w().yieldConductorActionToUser(P::user));
    ASSERT_TRUE(runUntil([&] { return w().conductor().phase() == MotionConductorPhase::idle; }));
    ASSERT_EQ(actionDone.size(), 1u);
    // The comparison is with the value a fully played action would report from the sit hub.
    EXPECT_NE(actionDone[0], MotionCompletion::completed(H::sit));  // cut short, not played out
    EXPECT_EQ(w().conductor().currentHub(), H::sit);
}

TEST_F(ConductorYield, OnlyTheUserPriorityTakesOverAPerformingAction) {
    performSitAction(P::ambient);
    EXPECT_FALSE(w().yieldConductorActionToUser(P::system));
    EXPECT_EQ(w().conductor().phase(), MotionConductorPhase::performing);
    EXPECT_TRUE(actionDone.empty());
}

TEST_F(ConductorYield, AUserActionOnTheStageIsNotTakenOver) {
    performSitAction(P::user);
    EXPECT_FALSE(w().yieldConductorActionToUser(P::user));
    EXPECT_EQ(w().yieldConductorActionForTyping({}), TypingYield::notHandled);
    EXPECT_EQ(w().conductor().phase(), MotionConductorPhase::performing);
}

TEST_F(ConductorYield, TypingTakesOverAnAmbientSittingActionAndItsCompletionReports) {
    performSitAction(P::ambient);
    std::vector<MotionCompletion> sat;
    EXPECT_EQ(w().yieldConductorActionForTyping([&](const MotionCompletion& c) { sat.push_back(c); }),
              TypingYield::accepted);
    // Accepted is only the first answer; the callback reports later that the pet has been taken
    // over for typing.
    ASSERT_TRUE(runUntil([&] { return !sat.empty(); }));
    EXPECT_EQ(sat.size(), 1u);
    // The displaced action still reports to its own callback, once, apart from the typing one.
    EXPECT_EQ(actionDone.size(), 1u);
    EXPECT_EQ(w().conductor().currentHub(), H::sit);
}

}  // namespace
}  // namespace nappaw::test
