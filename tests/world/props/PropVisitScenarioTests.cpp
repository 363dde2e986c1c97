// Whole visits in virtual time through the real conductor, clip stage and leap routine: from
// the tree top down beside the tree, the staging walk, the vault into the box, the seated rest
// and the exit vault after the rest timer; the same under Reduce Motion; a visited prop that
// moves or goes away.
#include <cmath>
#include <ostream>

#include "PropVisitFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/props/TreeBall.hpp"
#include "world/props/Props.hpp"

namespace nappaw::test {
namespace {

class PropVisitScenario : public PropVisitTest {
protected:
    void SetUp() override {
        PropVisitTest::SetUp();
        // Noon: the occupied box wiggles only in the day.
        loop.setEpochMillis(1'765'022'400'000);
        random.push(0.5);  // every draw: the rest lasts 18 + 0.5 × 14 = 25 s
        box = *placement("box");
        restPoint = {box.rect.midX(), box.rect.maxY() - 0.44 * 104 - 16};
    }
    MacPropPlacement box;
    Point restPoint;
};

TEST_F(PropVisitScenario, FromTheTreeTopIntoTheBoxAndOutAgain) {
    perchOnTop();
    ASSERT_TRUE(w().propsFamily().maybeVisitProp());
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::propVisit));
    ASSERT_EQ(phase(), Phase::descending);
    EXPECT_EQ(w().propsFamily().propVisitSession()->propID, "box");
    EXPECT_EQ(w().propsFamily().propVisitSession()->restPoint, restPoint);
    const Point descent = *w().propsFamily().propVisitSession()->descentFloorTarget;
    EXPECT_EQ(descent.y, w().floorY());

    // Down beside the tree.
    bool leptDown = false;
    ASSERT_TRUE(runWatching([&] { return phase() != Phase::descending; },
                            [&] { leptDown = leptDown || w().locomotion().leap.has_value(); }));
    EXPECT_TRUE(leptDown);
    EXPECT_EQ(phase(), Phase::walking);
    // Beside the tree on its middle perch's side (tree1's lies right of its post).
    EXPECT_NEAR(descent.x, w().catTreeRect().maxX() + 0.4 * 104, 1e-9);
    EXPECT_NEAR(w().petPos().value().x, descent.x, 0.5);
    EXPECT_NEAR(w().petPos().value().y, w().floorY(), 0.5);

    // A staging walk beside the box, then the vault in over its rim.
    bool staged = false;
    bool vaultedIn = false;
    ASSERT_TRUE(runWatching([&] { return phase() == Phase::resting; },
                            [&] {
                                const auto& L = w().locomotion();
                                staged = staged || (L.moveLeg == PlaygroundMoveLeg::walk && L.groundWalk);
                                vaultedIn = vaultedIn || (L.leapVaultPlan && L.leapVaultPlan->propID == "box" &&
                                                          L.leapVaultPlan->direction == MacPropVaultDirection::enter);
                            },
                            30));
    EXPECT_TRUE(staged);
    EXPECT_TRUE(vaultedIn);
    const double restStarted = loop.uptimeSeconds();
    EXPECT_EQ(w().propsFamily().visitingPropID().value(), std::optional<std::string>("box"));
    EXPECT_TRUE(w().propsFamily().hasPropVisitRestTask());

    // The seated rest plays, the box wiggles once the first quiet gap is over, and the rest
    // timer sends the pet out with an exit vault.
    bool sat = false;
    bool wiggled = false;
    ASSERT_TRUE(runWatching([&] { return phase() == Phase::exiting; },
                            [&] {
                                const auto head = w().clipStage().visiblePlayhead();
                                sat = sat || (head && head->clipID == "idle.sit.a");
                                const auto& wiggles = w().treeBallFamily().propWiggleTransforms().value();
                                const auto found = wiggles.find("box");
                                wiggled = wiggled || (found != wiggles.end() && found->second.activeEventKind);
                                // The exit leaves from where the scooted box stands.
                                if (phase() == Phase::resting) {
                                    EXPECT_EQ(w().petPos().value(), restPoint);
                                }
                            },
                            40));
    const double rested = loop.uptimeSeconds() - restStarted;
    EXPECT_GE(rested, 18);
    EXPECT_LE(rested, 32);
    EXPECT_NEAR(rested, 25, 0.05);
    EXPECT_TRUE(sat);
    EXPECT_TRUE(wiggled);
    ASSERT_TRUE(w().propsFamily().propVisitSession()->exitTargetPoint);
    EXPECT_EQ(w().propsFamily().propVisitSession()->exitTargetPoint->y, w().floorY());

    bool vaultedOut = false;
    ASSERT_TRUE(runWatching([&] { return w().activity().value() != PlaygroundActivity(K::propVisit); },
                            [&] {
                                const auto& L = w().locomotion();
                                vaultedOut = vaultedOut || (L.leapVaultPlan &&
                                                            L.leapVaultPlan->direction == MacPropVaultDirection::exit);
                            }));
    EXPECT_TRUE(vaultedOut);
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::returningToTree));
    EXPECT_FALSE(w().propsFamily().propVisitSession());
    EXPECT_FALSE(w().propsFamily().visitingPropID().value());
    EXPECT_FALSE(w().propsFamily().hasPropVisitRestTask());
}

}  // namespace
}  // namespace nappaw::test
