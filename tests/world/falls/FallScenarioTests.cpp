// A carried pet let go, through the real conductor and clip stage on made-up movies in
// virtual time: above the tree top it lands there; beside the tree it falls to the floor,
// lands with "fall.land", pauses and walks back up; a request made during the fall waits for
// the landing and runs after it.
#include <cmath>

#include "world/touch/TouchFixture.hpp"
#include "motion/MotionConductor.hpp"
#include "motion/stage/PlaygroundMotionConductorBox.hpp"
#include "stage/Diz77ClipStage.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using H = MotionHub;
using P = SeamlessInterruptPriority;

class Falls : public TouchTest {
protected:
    void SetUp() override {
        addBundleClips();
        // The bundle's fall: a looping air pose and a landing that settles to a sit.
        addClip("fall.air", 60);
        auto& air = manifest.clipsByID["fall.air"];
        air.isV5 = true;
        air.isLoopClip = true;
        air.holdFrame = 20;
        air.targetRate = 1.0;
        auto& land = manifest.clipsByID["fall.land"];
        land.isV5 = true;
        land.landFrame = 6;
        land.landEndFrame = 50;
        land.endsInSit = true;
        land.targetRate = 1.0;
        buildTouch(false);
        w().petSilhouetteHitTest = [](Point) { return true; };
        const Point home = w().homeSpotPoint();
        w().settleAtSpot(K::perchedTop, false, home.x, home.y);
        w().kickMotionLoop();
    }
    K kind() { return w().activity().value().kind; }
    // Picks the pet up and carries it until it hangs at `at`, still; the button stays down.
    void carryTo(Point at) {
        const Point from = w().petPos().value();
        press(from);
        const double grip = 0.6 * w().petSize();
        dragTo({from.x, from.y - 20});
        ASSERT_EQ(kind(), K::scruffHeld);
        const Point pointer{at.x, at.y - grip};
        dragTo(pointer);
        // Held still until the fling has faded and the swing settled.
        loop.advance(1.0);
        dragTo(pointer);
        loop.advance(1.0);
        ASSERT_EQ(w().petPos().value(), at);
    }
    void letGo() { release({w().petPos().value().x, w().petPos().value().y - 0.6 * w().petSize()}); }
};

TEST_F(Falls, ADropWithinReachOfTheTreeTopLandsOnIt) {
    const Point home = w().homeSpotPoint();
    carryTo({home.x + 40, home.y - 150});
    letGo();
    ASSERT_EQ(kind(), K::falling);
    ASSERT_TRUE(runUntil([&] { return kind() != K::falling; }, 5));
    EXPECT_EQ(kind(), K::perchedTop);
    EXPECT_EQ(w().petPos().value(), home);
    EXPECT_EQ(logCount("起片 locomotion fall.air[0…60]"), 1);
    EXPECT_EQ(logCount("touchdown clip=fall.land"), 1);
    EXPECT_EQ(logCount("起片 locomotion fall.land[6…50]"), 1);
}

TEST_F(Falls, BesideTheTreeThePetFallsToTheFloorLandsPausesAndWalksBack) {
    const Point home = w().homeSpotPoint();
    carryTo({300, 300});
    letGo();
    ASSERT_EQ(kind(), K::falling);
    double lowest = 0;
    std::optional<double> landedAt;
    std::optional<double> pausedAt;
    std::optional<double> returnedAt;
    ASSERT_TRUE(runWatching([&] { return kind() == K::perchedTop; },
                            [&] {
                                lowest = std::max(lowest, w().petPos().value().y);
                                if (!landedAt && w().fall().fallLandUntil) landedAt = loop.uptimeSeconds();
                                if (!pausedAt && kind() == K::groundPaused) pausedAt = loop.uptimeSeconds();
                                if (!returnedAt && kind() == K::returningToTree) returnedAt = loop.uptimeSeconds();
                            },
                            40));
    EXPECT_DOUBLE_EQ(lowest, w().floorY());  // never drawn below the floor
    EXPECT_EQ(logCount("touchdown clip=fall.land foot=(300.0,846.0)"), 1);
    EXPECT_EQ(logCount("起片 locomotion fall.land[6…50]"), 1);
    ASSERT_TRUE(landedAt && pausedAt && returnedAt);
    // The landing clip plays 44 frames at 30 fps before the pause begins.
    EXPECT_GE(*pausedAt - *landedAt, 44.0 / 30 - 0.05);
    EXPECT_GE(*returnedAt - *pausedAt, 1.0);
    EXPECT_EQ(w().petPos().value(), home);
}

TEST_F(Falls, ARequestMadeDuringTheFallWaitsForTheLandingAndRunsAfterIt) {
    carryTo({300, 300});
    letGo();
    ASSERT_EQ(kind(), K::falling);
    loop.advance(0.1);
    ASSERT_EQ(kind(), K::falling);
    std::vector<MotionCompletion> stand;
    const auto result = w().conductorBox().goTo(H::standR, P::user, {}, [&](const MotionCompletion& c) {
        stand.push_back(c);
    });
    EXPECT_EQ(result.status, MotionDispatchResult::Status::deferredUntilLanded);
    EXPECT_TRUE(w().conductorBox().hasHeldRequest());
    std::optional<double> fallEndedAt;
    std::optional<double> standPlayedAt;
    ASSERT_TRUE(runWatching([&] { return !stand.empty(); },
                            [&] {
                                if (!fallEndedAt && kind() != K::falling) fallEndedAt = loop.uptimeSeconds();
                                const auto head = w().clipStage().visiblePlayhead();
                                if (!standPlayedAt && head && head->clipID == "tr.sitToStandR") {
                                    standPlayedAt = loop.uptimeSeconds();
                                }
                            },
                            10));
    EXPECT_EQ(stand, std::vector{MotionCompletion::completed(H::standR)});
    ASSERT_TRUE(fallEndedAt && standPlayedAt);
    EXPECT_GE(*standPlayedAt, *fallEndedAt);  // nothing of it showed in the air
    EXPECT_EQ(logCount("起片 locomotion fall.land[6…50]"), 1);
}

// Clips to move between postures but none to fall with: no pose is held in the air and the
// pet lands at once on the floor.
class ClipLessFalls : public TouchTest {
protected:
    void SetUp() override {
        buildTouch(true);
        w().petSilhouetteHitTest = [](Point) { return true; };
        standOnFloor(300);
    }
    K kind() { return w().activity().value().kind; }
};

TEST_F(ClipLessFalls, TheRequestIsHeldByTheBoxAndRunsOnceThePetLands) {
    const Point p = w().petPos().value();
    press(p);
    dragTo({p.x, p.y - 300});
    release({p.x, p.y - 300});
    ASSERT_EQ(kind(), K::falling);
    // Standing up on the side it faces: one clip once it has landed.
    const H side = w().facingLeft().value() ? H::standL : H::standR;
    std::vector<MotionCompletion> stand;
    EXPECT_EQ(w().conductorBox().goTo(side, P::user, {}, [&](const MotionCompletion& c) { stand.push_back(c); })
                  .status,
              MotionDispatchResult::Status::deferredUntilLanded);
    EXPECT_TRUE(w().conductorBox().hasHeldRequest());
    w().kickMotionLoop();
    ASSERT_TRUE(runUntil([&] { return kind() != K::falling; }, 3));
    EXPECT_EQ(kind(), K::groundPaused);
    EXPECT_FALSE(w().conductorBox().isFalling());
    EXPECT_FALSE(w().conductorBox().hasHeldRequest());
    EXPECT_EQ(logCount("touchdown"), 0);
    ASSERT_TRUE(runUntil([&] { return !stand.empty(); }, 3));
    EXPECT_EQ(stand, std::vector{MotionCompletion::completed(side)});
    EXPECT_EQ(logCount("conductor: play tr.sitToStandR"), 1);
}

}  // namespace
}  // namespace nappaw::test
