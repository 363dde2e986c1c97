// The world as the stretch window uses it, through the app's adapter where the window would:
// the pet taken off the desktop for a set, the call and the summon before it, the desktop
// restored after it, the pet put back on its furniture, and the arrival hooks (the stretch
// call's own quiet call and hooks are tested in tests/world/stretch).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/StretchWorldAdapter.hpp"
#include "world/commands/CommandsFixture.hpp"
#include "props/MacPropSelection.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/commands/Commands.hpp"
#include "world/locomotion/Settling.hpp"
#include "world/props/Props.hpp"
#include "world/shadow/ContactShadow.hpp"
#include "world/stretch/StretchCall.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

// The fixture lays a WorldStretchAdapter over the world that CommandsTest builds. Tests act
// through stretch(), as the window would, and read the results from w(), so a call the adapter
// does not pass on shows up as world state that did not change.
class StretchWorldTest : public CommandsTest {
protected:
    // The base start() must run first, because the adapter is built on w(). A test that wants the
    // pet away from the beginning sets `away` before calling this.
    void start(PlaygroundWorldMode mode = PlaygroundWorldMode::normal) {
        CommandsTest::start(mode);
        adapter = std::make_unique<WorldStretchAdapter>(w());
    }
    // Dereferences the adapter, which is null until start() has run.
    MacStretchWorld& stretch() { return *adapter; }
    std::unique_ptr<WorldStretchAdapter> adapter;
};

// MARK: - Taking the pet off the desktop

TEST_F(StretchWorldTest, InterruptingPlayHidesThePlaygroundAndEndsEverythingUnderWay) {
    start();
    // From here one thing of each kind is put under way, because the interrupt has to end them all
    // in a single call. The hot key is asserted now so that its absence afterwards proves
    // something.
    w().commandsFamily().startManualWand(10);
    ASSERT_TRUE(w().commandsFamily().hasManualWandEscapeHotKey());
    w().commandsFamily().openTreeCard();
    w().tutorialFamily().showWandTutorial();
    w().setPetPos({500, 300});
    w().setActivity(K::windowPerched);
    w().setPetPointerDown(true, w().now());
    w().propsFamily().setFurnitureDragStart(0.85);
    w().setManualOverrideFullscreen(true);
    // Read after the setup, so that only a reset made by the interrupt itself can raise the token.
    const auto resets = w().dragResetToken().value();

    stretch().interruptPlayForSession();

    EXPECT_TRUE(stretch().isPlaygroundHidden());
    EXPECT_TRUE(stretch().isManuallyHidden());
    // The override would keep the playground in sight over a full-screen window, so it must not
    // outlive the interrupt. Closing the window sets it again when it is needed.
    EXPECT_FALSE(w().manualOverrideFullscreen().value());
    // Every drag let go: the pet's and the furniture's.
    EXPECT_FALSE(w().isPetPointerDown());
    EXPECT_FALSE(w().propsFamily().furnitureDragStartNormalizedX().has_value());
    EXPECT_GT(w().dragResetToken().value(), resets);
    // Off the window and back on its tree.
    EXPECT_FALSE(w().isWindowMotionActive());
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
    // The manual wand is gone with its Escape key.
    EXPECT_EQ(w().manualWandUntil().value(), std::nullopt);
    EXPECT_FALSE(w().commandsFamily().hasManualWandEscapeHotKey());
    EXPECT_FALSE(pressEscape());
    EXPECT_FALSE(w().tutorialFamily().isShowingWandTutorial().value());
    EXPECT_FALSE(w().isShowingTreeCard().value());
    // With the playground hidden nothing is left to animate, so the driver has to be at rest too.
    EXPECT_FALSE(w().motionDriver().isRunning());
}

// The card and the held pointer are set up first, so the test also catches an interrupt that gives
// up halfway, after letting go of the pet or closing the card.
TEST_F(StretchWorldTest, ABenchWorldIsNotInterrupted) {
    start(PlaygroundWorldMode::bench);
    w().commandsFamily().openTreeCard();
    w().setPetPointerDown(true, w().now());
    stretch().interruptPlayForSession();
    EXPECT_FALSE(stretch().isManuallyHidden());
    EXPECT_TRUE(w().isPetPointerDown());
    EXPECT_TRUE(w().isShowingTreeCard().value());
}

// MARK: - Restoring the desktop

struct RestoreCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // Both the input and the expected answer: whether something is full screen, whether the
    // playground is still hidden once the hand-hide is cleared, and whether the override ends up
    // set.
    bool fullscreen;
};

class StretchRestoreTest : public StretchWorldTest, public ::testing::WithParamInterface<RestoreCase> {};

// The window's closing steps: shown by hand again, the full-screen override when something
// full screen is up, then the skin and the power state.
TEST_P(StretchRestoreTest, ClearingTheHandHideShowsThePlaygroundAgain) {
    start();
    stretch().interruptPlayForSession();
    idleMonitor->setFullscreenOrSharing(GetParam().fullscreen);
    // Hidden by hand in both cases, so at this point the full-screen flag makes no difference yet.
    ASSERT_TRUE(stretch().isPlaygroundHidden());
    EXPECT_EQ(stretch().isFullscreenOrSharing(), GetParam().fullscreen);

    stretch().setManuallyHidden(false);
    // Full screen with auto-hide on: still hidden until the user's override.
    EXPECT_EQ(stretch().isPlaygroundHidden(), GetParam().fullscreen);
    // Runs in the "fullscreen" case only. In "desktop" the override stays false, which is what the
    // later comparison with the parameter expects.
    if (stretch().isFullscreenOrSharing()) stretch().setManualOverrideFullscreen(true);
    stretch().refreshSkinMotionState(false);
    stretch().refreshExecutionPowerState();

    EXPECT_FALSE(stretch().isPlaygroundHidden());
    EXPECT_EQ(w().manualOverrideFullscreen().value(), GetParam().fullscreen);
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
    // Checks that a power state has been recorded, not which one.
    ASSERT_TRUE(w().lastPowerState().has_value());
}

INSTANTIATE_TEST_SUITE_P(Screens, StretchRestoreTest,
                         ::testing::Values(RestoreCase{"desktop", false}, RestoreCase{"fullscreen", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// MARK: - Calling and summoning

TEST_F(StretchWorldTest, APetAtAFriendsSaysSoAndIsNotCalled) {
    away.setLocation(MacPetLocation::iphone);
    away.view = LocalPetView{LocalPetView::VisitingFriend{"阿橘", {}}};
    start();
    ASSERT_TRUE(stretch().isPetVisitingFriend());
    stretch().callPetOver(true);
    EXPECT_EQ(line(), "正在阿橘家串门，等会儿自己回来。");
    // The view changes after start(), so the second line also shows that the name is read at each
    // call. With "阿橘" the line names the friend; with an empty name it falls back to "朋友".
    away.view = LocalPetView{LocalPetView::VisitingFriend{"", {}}};
    stretch().callPetOver(true);
    EXPECT_EQ(line(), "正在朋友家串门，等会儿自己回来。");
    // The refusal stops before presence: neither counter moves, and the world is not left waiting
    // for an arrival that nobody asked for.
    EXPECT_EQ(away.calls, 0);
    EXPECT_EQ(away.summons, 0);
    EXPECT_FALSE(w().isWaitingIncomingBeat().value());
}

TEST_F(StretchWorldTest, OnlyAVisitToAFriendCountsAsVisiting) {
    away.setLocation(MacPetLocation::iphone);
    // The location is the same iPhone as in the visiting test and only the view differs, so it is
    // the view that decides.
    away.view = LocalPetView{LocalPetView::Window{PetDeviceKind::iphone, {}, {}}};
    start();
    EXPECT_FALSE(stretch().isPetVisitingFriend());
}

TEST_F(StretchWorldTest, AnAnnouncedCallPlaysTheCallCue) {
    away.setLocation(MacPetLocation::watch);
    start();
    stretch().callPetOver(true);
    EXPECT_EQ(away.calls, 1);
    EXPECT_TRUE(felt(MacHapticCue::petCalled));
}

TEST_F(StretchWorldTest, SummoningSettlesAnArrivingPetAtHome) {
    start();
    w().commandsFamily().openTreeCard();
    // The arrival is built by hand from its position, activity and waiting flag. The summon has to
    // clear up all three at once instead of letting the walk play out.
    w().setPetPos({40, w().floorY()});
    w().setActivity(PlaygroundActivity::arrivingPawLand(PetDeviceKind::iphone, PetTravelReason::call));
    w().setWaitingIncomingBeat(true);
    stretch().summonForStretch();
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
    EXPECT_FALSE(w().isWaitingIncomingBeat().value());
    EXPECT_FALSE(w().isShowingTreeCard().value());
    EXPECT_EQ(away.summons, 0);  // it is here already
}

TEST_F(StretchWorldTest, SummoningAPetThatIsAwayAsksPresenceToBringIt) {
    away.setLocation(MacPetLocation::otherMac);
    away.view = LocalPetView{LocalPetView::Window{PetDeviceKind::mac, {}, {}}};
    start();
    stretch().summonForStretch();
    // Goes out as a summon and not as a call, though the cue the user feels is the same.
    EXPECT_EQ(away.summons, 1);
    EXPECT_EQ(away.calls, 0);
    EXPECT_TRUE(felt(MacHapticCue::petCalled));
}

// MARK: - Back on the furniture

TEST_F(StretchWorldTest, APetOnItsTreeGoesBackToItsSpotAndTheShadowStartsAfresh) {
    start();
    w().setFurnitureNormalizedX(0.3);
    // An arbitrary point away from the tree, so that ending up on the home spot can only be the
    // refresh's work. The tests below use the same point.
    w().setPetPos({10, 10});
    // Gives the shadow filter something to forget; without it the two shadow checks at the end
    // would prove little.
    w().contactShadowFamily().updateContactShadow();
    w().refreshSkinMotionState(false);
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
    EXPECT_EQ(w().smoothedContactShadow().value(), std::nullopt);
    EXPECT_FALSE(w().contactShadowFamily().contactShadowFilter().hasSample);
}

TEST_F(StretchWorldTest, TheScratchingPostOfACatTreeKeepsItsSpot) {
    start();
    // The expected spot is the tree's post, so the test means nothing with other furniture.
    ASSERT_EQ(w().furnitureKind(), MacFurnitureKind::catTree);
    w().setActivity(K::scratchingPost);
    w().setPetPos({10, 10});
    w().refreshSkinMotionState(false);
    EXPECT_EQ(w().activity().value().kind, K::scratchingPost);
    EXPECT_EQ(w().petPos().value(), w().treePostSpotPoint());
}

TEST_F(StretchWorldTest, AMiddlePerchTheTreeDoesNotOfferBecomesTheTop) {
    start();
    // A tree style without a middle perch, its picture available.
    w().macPropImage = [](std::string_view, const std::optional<std::string>&) { return true; };
    // Copies the current selection and changes the tree alone, leaving the other props as they
    // were.
    MacPropSelection selection = w().props().value();
    selection.treeID = "tree2";
    w().setProps(selection);
    // If this style did have a middle perch, perchedMid would be a valid place and there would be
    // nothing to correct.
    ASSERT_FALSE(w().treeHasDistinctMidPerch());
    w().setActivity(K::perchedMid);
    w().setPetPos({10, 10});
    w().refreshSkinMotionState(false);
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
    // The shadow went along to the new spot.
    EXPECT_NE(w().smoothedContactShadow().value(), std::nullopt);
}

TEST_F(StretchWorldTest, AStretchBeforeTheWalkKeepsItsActivityAndRestsOnItsPreparedSpot) {
    start();
    w().setActivity(K::sedentaryStretchPrep);
    w().setPetPos({10, 10});
    w().refreshSkinMotionState(false);
    EXPECT_EQ(w().activity().value().kind, K::sedentaryStretchPrep);
    // The activity does not say where the pet sits, so the place comes from the prepared spot.
    // Here that is the top perch, hence the home spot.
    EXPECT_EQ(w().sedentaryPrepSpot().kind, K::perchedTop);
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
}

TEST_F(StretchWorldTest, APetAwayFromItsFurnitureStaysWhereItIs) {
    start();
    w().settlingFamily().setDownOnFloor(30);
    // The spot and activity are recorded, not written out, because the settling code chooses them.
    // The assertion then rules out a pet that landed back on its top perch.
    const Point at = w().petPos().value();
    const K kind = w().activity().value().kind;
    ASSERT_NE(kind, K::perchedTop);
    w().refreshSkinMotionState(true);
    EXPECT_EQ(w().activity().value().kind, kind);
    EXPECT_EQ(w().petPos().value(), at);
}

// MARK: - Arrival hooks

TEST_F(StretchWorldTest, ASettledArrivalRunsTheHookUntilTheWindowClearsIt) {
    start();
    int settled = 0;
    w().stretchCallFamily().onArrivalSettled = [&] { ++settled; };
    w().stretchCallFamily().arrivalDidSettle();
    EXPECT_EQ(settled, 1);
    stretch().clearArrivalSettled();
    // The second arrival finds no hook, so the count goes 0, 1 and stays at 1.
    w().stretchCallFamily().arrivalDidSettle();
    EXPECT_EQ(settled, 1);
}

TEST_F(StretchWorldTest, APetLeavingEndsTheWaitAndASummonWantsNoWalkInFromTheEdge) {
    start();
    int cancelled = 0;
    w().stretchCallFamily().onStretchArrivalCancelled = [&] { ++cancelled; };
    w().presenceFamily().leaveDesk();
    EXPECT_EQ(cancelled, 1);
    // Leaving marks the next arrival as one to be seen walking in. The summon takes the mark back,
    // so the pet can be there at once.
    EXPECT_TRUE(w().needsVisibleArrival());
    stretch().summonForStretch();
    EXPECT_FALSE(w().needsVisibleArrival());
}

}  // namespace
}  // namespace nappaw::test
