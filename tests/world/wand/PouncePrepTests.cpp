// The wand pounce's wind-up: the crouch before the first pounce, a step of the per-frame step
// without a session of its own.
#include "world/touch/TouchFixture.hpp"
#include "world/wand/WandChase.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

// The touch tests' world, a press anywhere on the pet counting as on it; the motion loop's
// frames are stepped by hand.
class InlineSteps : public TouchTest {
protected:
    void SetUp() override {
        buildTouch(false);
        w().petSilhouetteHitTest = [](Point) { return true; };
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) w().stepMotion(1.0 / 60, std::nullopt);
    }
};

TEST_F(InlineSteps, ThePounceWindUpFacesTheWandAndEndsInTheChase) {
    w().setPetPos({700, w().floorY()});
    w().wandChaseFamily().setPouncePrepRemaining(0.1);
    w().setActivity(K::wandPouncePrep);
    w().setSwingTilt(5);
    frames(1);
    EXPECT_EQ(w().swingTilt().value(), 0);
    EXPECT_EQ(w().facingLeft().value(), 700 > w().wandWindowPoint().value().x);
    frames(6);
    EXPECT_EQ(w().activity().value().kind, K::wandChasing);
}

}  // namespace
}  // namespace nappaw::test
