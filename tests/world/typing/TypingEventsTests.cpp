// The companion's events on the stage: marks, the fallbacks when a segment cannot play, the
// abort's teardown and the sedentary reminder held back during a session.
#include <string>
#include <vector>

#include "TypingWorldFixture.hpp"
#include "world/reactions/Reactions.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using StagePhase = TypingCompanion::Phase;

class TypingEventsTest : public TypingWorldTest {
protected:
    // The pet came over on the floor and sits at its props, the companion in settle.
    void comeOver() {
        buildTyping();
        standOnFloor();
        typeKeys(10);
        ASSERT_EQ(w().activity().value().kind, K::typingCompanion);
    }
    void handle(std::vector<MacTypingEvent> events) { w().typingCompanionFamily().handleTypingEvents(events, loop.uptimeSeconds()); }
};

TEST_F(TypingEventsTest, PawsOnMarksTheThemeAndShowsTheProps) {
    comeOver();
    handle({MacTypingEvent::pawsOn});
    EXPECT_TRUE(logged("typing: pawsOn (theme=o)"));
    EXPECT_EQ(w().typingCompanionFamily().typingPropsOpacity().value(), 1.0);
    EXPECT_NE(w().typingCompanionFamily().typingStepPhase(), StagePhase::fadingInProps);
}

// At the keys the pet breathes: deeply while its paws hover waiting, lightly while it types.
TEST_F(TypingEventsTest, AtTheKeysThePetBreathesDeeplyHoveringAndLightlyTyping) {
    comeOver();
    handle({MacTypingEvent::pawsOn});
    ASSERT_TRUE(runUntil([&] { return w().typingCompanionFamily().typingStepPhase() == StagePhase::active; }, 3));
    const bool hovering = w().typingCompanionFamily().typingCompanion().loopPhase() == MacTypingLoopPhase::hoverWait;
    EXPECT_DOUBLE_EQ(w().idleBreathWeight(), hovering ? 0.95 : 0.4);
}

TEST_F(TypingEventsTest, SwitchToTheMouseMarksIt) {
    comeOver();
    handle({MacTypingEvent::toMouse});
    EXPECT_TRUE(logged("typing: mode -> mouse (theme=o)"));
    EXPECT_TRUE(w().typingCompanionFamily().typingStepPhase() == StagePhase::switchingMode || w().typingCompanionFamily().typingStepPhase() == StagePhase::active);
}

TEST_F(TypingEventsTest, RetractIsLoggedWithTheNaturalCooldown) {
    comeOver();
    handle({MacTypingEvent::retract});
    EXPECT_TRUE(typingLogged("typing: retract (naturalCooldown=0s)")) << ::testing::PrintToString(typingLines);
}

TEST_F(TypingEventsTest, AbortWhileFallingTearsDownAndLeavesTheFallAlone) {
    comeOver();
    w().setActivity(K::falling);  // the world ends the companion's session for the fall
    handle({MacTypingEvent::aborted});
    EXPECT_GE(typingLogCount("typing: aborted (reason="), 1) << ::testing::PrintToString(typingLines);
    EXPECT_EQ(w().activity().value().kind, K::falling);
    EXPECT_EQ(w().typingCompanionFamily().typingStepPhase(), StagePhase::none);
}

TEST_F(TypingEventsTest, AbortAtThePropsPutsThePetBackToWhatItDid) {
    comeOver();
    const auto events = w().typingCompanionFamily().typingCompanion().abort("row-window-lost", loop.uptimeSeconds());
    w().typingCompanionFamily().handleTypingEvents(events, loop.uptimeSeconds());
    EXPECT_EQ(w().activity().value().kind, K::groundPaused);
}

TEST_F(TypingEventsTest, ReminderNowDeliversOnlyAHeldBackReminder) {
    comeOver();
    handle({MacTypingEvent::reminderNow});
    EXPECT_EQ(w().pendingTypingDeferredSedentaryMinutes(), std::nullopt);
    // A reminder during the session waits for its end.
    MacTypingCompanion& c = w().typingCompanionFamily().typingCompanion();
    loop.advance(0.3);
    w().typingCompanionFamily().pollTypingInputForFrame();  // settle -> session
    ASSERT_TRUE(c.deferReminder(loop.uptimeSeconds()));
    EXPECT_TRUE(w().reactionsFamily().handleSedentaryReached(45));
    EXPECT_EQ(w().pendingTypingDeferredSedentaryMinutes(), 45);
    c.reset();
    handle({MacTypingEvent::reminderNow});
    EXPECT_EQ(w().pendingTypingDeferredSedentaryMinutes(), std::nullopt);
}

}  // namespace
}  // namespace nappaw::test
