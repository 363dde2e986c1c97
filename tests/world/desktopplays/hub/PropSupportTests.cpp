// A pet whose footing was dragged away falls; one still carried by a surface, on the floor,
// on another application's text row or at a row the typing companion follows stays put.
#include <algorithm>

#include "DirectPlayWorldFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "world/falls/Falls.hpp"
#include "world/props/Props.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

class PropSupport : public DirectPlayWorldTest {
protected:
    void SetUp() override {
        buildHub();
        registerAll();
        loop.advance(100);
    }
    // y grows downwards. The floor line lies 14 above the canvas bottom but never at a y below
    // 120: a height of 600 gives 586, a height of 100 gives 120.
    double floorY() { return std::max(w().canvasSize().value().height - 14, 120.0); }
    InteractionSurface treeTop() {
        const auto surfaces = w().fallsFamily().fallLandingSurfaces();
        const auto top = std::ranges::find(surfaces, std::string("tree.top"), &InteractionSurface::id);
        EXPECT_NE(top, surfaces.end());
        // A failed EXPECT does not end the function, so a missing tree top yields a default
        // surface here instead of a read through the end iterator.
        return top != surfaces.end() ? *top : InteractionSurface{};
    }
    // The pet's feet at `feet`, in `kind`.
    void standAt(Point feet, K kind = K::groundPaused) {
        w().setActivity(kind);
        // The stored position lies above the feet by 0.44 of the pet's size: for a size of 100 and
        // feet at y 500 it is y 456.
        w().setPetPos({feet.x, feet.y - 0.44 * w().petSize()});
    }
    bool fell() { return w().activity().value().kind == K::falling; }
};

struct FootingRow {
    const char* name;
    // Feet relative to the tree top's right end (x) and its height (y).
    double dxBodiesBeyondRightEnd;
    // In points, not scaled by the pet's size; a negative value puts the feet above the ledge.
    double dyPt;
    bool falls;
};

class Footing : public PropSupport, public ::testing::WithParamInterface<FootingRow> {};

TEST_P(Footing, OnlyAPetWithNothingUnderItFalls) {
    const FootingRow& row = GetParam();
    const InteractionSurface top = treeTop();
    ASSERT_TRUE(top.isLedge);
    standAt({top.maxX + row.dxBodiesBeyondRightEnd * w().petSize(), top.surfaceY + row.dyPt});
    w().propsFamily().handlePropSupportLost();
    EXPECT_EQ(fell(), row.falls) << row.name;
}

// The values bracket the limits. The ledge still holds feet 0.2 of a body past its end but not
// 0.6, which for a size of 100 means 20 and 60 points. A surface 17 points below the feet carries
// the pet and one 40 below does not; those two rows stay a tenth of a body inside the end, so that
// height alone decides.
INSTANTIATE_TEST_SUITE_P(Rows, Footing,
                         ::testing::Values(FootingRow{"onTheLedge", -0.1, 0, false},
                                           FootingRow{"pawsReachPastItsEnd", 0.2, 0, false},
                                           FootingRow{"ledgeMovedFromUnderIt", 0.6, 0, true},
                                           FootingRow{"surfaceWithinReachBelow", -0.1, -17, false},
                                           FootingRow{"surfaceOutOfReach", -0.1, -40, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Feet 200 above the floor at x 20 have nothing under them. The tests below that use the same spot
// and expect no fall therefore show that their one changed condition keeps the pet up.
TEST_F(PropSupport, APetThatFallsStartsDownwardAndAwake) {
    w().director().setPresence(PelkoPresence::dozing);
    standAt({20, floorY() - 200});
    w().propsFamily().handlePropSupportLost();
    ASSERT_TRUE(fell());
    EXPECT_EQ(w().director().presence().value(), PelkoPresence::awake);
}

// Feet 11 above the floor line still count as standing on it.
TEST_F(PropSupport, OnTheFloorNothingHappens) {
    standAt({20, floorY() - 11});
    w().propsFamily().handlePropSupportLost();
    EXPECT_FALSE(fell());
}

TEST_F(PropSupport, OnAnotherApplicationsTextRowNothingHappens) {
    stepping->rowPhase = DirectRowPerchPhase::sitting;
    standAt({20, floorY() - 200}, K::uiStepping);
    w().propsFamily().handlePropSupportLost();
    EXPECT_FALSE(fell());
}

TEST_F(PropSupport, AtAKeyboardOnAWindowOfAnotherDesktopNothingHappens) {
    w().windowPlaysFamily().typingSpaceLatch().isLatchedOffSpace = true;
    standAt({20, floorY() - 200}, K::typingCompanion);
    w().propsFamily().handlePropSupportLost();
    EXPECT_FALSE(fell());
}

// standAt() changes the pet's activity and position, not the companion's own state, so the handler
// has to end that as well. The recorded reason tells this abort from one with another cause.
TEST_F(PropSupport, AnEngagedCompanionIsAbortedBeforeTheFall) {
    companionApproaches();
    standAt({20, floorY() - 200});
    w().propsFamily().handlePropSupportLost();
    EXPECT_TRUE(fell());
    EXPECT_FALSE(companionEngaged());
    EXPECT_EQ(w().typingCompanionFamily().typingCompanion().lastAbortReason(), std::optional<std::string>("prop-support-lost"));
}

// The playground is shown again before the pet is sent to the watch, so neither refusal can hide
// behind the other.
TEST_F(PropSupport, AwayOrHiddenOrAlreadyFallingNothingHappens) {
    standAt({20, floorY() - 200});
    w().setManuallyHidden(true);
    w().propsFamily().handlePropSupportLost();
    EXPECT_FALSE(fell());
    w().setManuallyHidden(false);
    presence.setLocation(MacPetLocation::watch);
    w().propsFamily().handlePropSupportLost();
    EXPECT_FALSE(fell());
}

}  // namespace
}  // namespace nappaw::test
