// The how-to-play window's actions reach the real world and the onboarding
// controller.
#include <gtest/gtest.h>

#include "den/windows/MacHowToPlay.hpp"
#include "menubar/interim/MacOnboardingWindowController.hpp"
#include "world/WorldFixture.hpp"

namespace nappaw {
namespace {

class HowToPlayWorldTest : public test::WorldTest {};

TEST_F(HowToPlayWorldTest, ActionsReachTheWorld) {
    build();
    MacOnboardingWindowController onboarding;
    PlaygroundHowToPlayWorld adapter(w(), onboarding);
    int dismissed = 0;
    MacHowToPlay model(adapter, [&] { ++dismissed; });

    // Compares addresses: the adapter must pass on the world's own modifier key object, not a copy
    // that would miss later changes.
    EXPECT_EQ(&adapter.modifierKey(), &w().wandInput().modifierKey());
    EXPECT_EQ(adapter.petName(), w().presence().petName());

    model.toggleManualWand();
    EXPECT_TRUE(w().isManualWandActive());
    EXPECT_EQ(model.wandButtonTitle(), "停止 (Esc)");
    // The play ends by itself after 10 s.
    loop.advance(10.5);
    EXPECT_FALSE(w().isManualWandActive());

    model.toggleManualWand();
    // Stops the play with no loop time in between, so the ten-second limit plays no part here.
    model.toggleManualWand();
    EXPECT_FALSE(w().isManualWandActive()) << "stopped at once";

    model.replayOnboarding();
    EXPECT_EQ(onboarding.requests(), 1);
    EXPECT_EQ(onboarding.lastRun(), MacOnboardingWindowController::Run::replay);

    model.showTutorialAgain();
    EXPECT_TRUE(w().isShowingWandTutorial().value());
    // One for each action: three wand toggles, the one that stops the play included, then the
    // replay and the tutorial. The play that ended by itself added none.
    EXPECT_EQ(dismissed, 5);
}

}  // namespace
}  // namespace nappaw
