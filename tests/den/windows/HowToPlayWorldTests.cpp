// The how-to-play window's actions reach the real world and the onboarding's
// replay.
#include <gtest/gtest.h>

#include <vector>

#include "den/windows/MacHowToPlay.hpp"
#include "world/WorldFixture.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/commands/Commands.hpp"

namespace nappaw {
namespace {

class HowToPlayWorldTest : public test::WorldTest {};

TEST_F(HowToPlayWorldTest, ActionsReachTheWorld) {
    build();
    int dismissed = 0;
    std::vector<int> replaysAfterDismissals;  // how many dismissals preceded each replay
    PlaygroundHowToPlayWorld adapter(w(), [&] { replaysAfterDismissals.push_back(dismissed); });
    MacHowToPlay model(adapter, [&] { ++dismissed; });

    EXPECT_EQ(&adapter.modifierKey(), &w().wandInput().modifierKey());
    EXPECT_EQ(adapter.petName(), w().presence().petName());

    model.toggleManualWand();
    EXPECT_TRUE(w().commandsFamily().isManualWandActive());
    EXPECT_EQ(model.wandButtonTitle(), "停止 (Esc)");
    // The play ends by itself after 10 s.
    loop.advance(10.5);
    EXPECT_FALSE(w().commandsFamily().isManualWandActive());

    model.toggleManualWand();
    model.toggleManualWand();
    EXPECT_FALSE(w().commandsFamily().isManualWandActive()) << "stopped at once";

    const int dismissedBefore = dismissed;
    model.replayOnboarding();
    // The window dismisses itself before the onboarding shows.
    EXPECT_EQ(replaysAfterDismissals, std::vector<int>{dismissedBefore + 1});

    model.showTutorialAgain();
    EXPECT_TRUE(w().tutorialFamily().isShowingWandTutorial().value());
    EXPECT_EQ(dismissed, 5);
}

}  // namespace
}  // namespace nappaw
