// The wand tutorial's first showing after the start, in a headless world.
#include "world/WorldFixture.hpp"
#include "presence/MacPetLocation.hpp"
#include "world/tutorial/WandTutorial.hpp"

namespace nappaw::test {
namespace {

// The removed key makes this a first run. The tutorial appears between 0.8 and 0.9 s after the
// start, records that it was shown, and is gone again within the next 14 s without any input.
TEST_F(WorldTest, FirstRunShowsTheWandTutorialAfterADelayOnce) {
    defaults.remove("mac.wand.tutorialCompleted.v1");
    build();
    w().start();
    loop.advance(0.8);
    EXPECT_FALSE(w().tutorialFamily().isShowingWandTutorial().value());
    loop.advance(0.1);
    EXPECT_TRUE(w().tutorialFamily().isShowingWandTutorial().value());
    EXPECT_EQ(defaults.boolValue("mac.wand.tutorialFirstShown.v1"), true);
    EXPECT_EQ(w().motionDriver().mode(), MotionClockMode::full);
    loop.advance(14);
    EXPECT_FALSE(w().tutorialFamily().isShowingWandTutorial().value());
}

// The pet leaves after the wait has begun, so its location must be looked at when the wait ends.
// The first-shown mark stays unset, so the showing is not used up.
TEST_F(WorldTest, APetThatLeavesDuringTheWaitSeesNoTutorial) {
    defaults.remove("mac.wand.tutorialCompleted.v1");
    build();
    w().start();
    presence.setLocation(MacPetLocation::iphone);
    loop.advance(1.0);
    EXPECT_FALSE(w().tutorialFamily().isShowingWandTutorial().value());
    EXPECT_FALSE(w().tutorialFamily().tutorialFirstShown());
}

}  // namespace
}  // namespace nappaw::test
