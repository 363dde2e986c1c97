// Hiding and showing the playground, taps on the cat tree and its card, the way back to the
// tree and the first-open tip.
#include "CommandsFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "world/locomotion/Settling.hpp"
#include "world/props/PlaygroundTreePhysics.hpp"
#include "world/props/TreeBall.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/commands/Commands.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using HideTest = CommandsTest;

TEST_F(HideTest, HidingClosesEveryPaperAndStopsTheLoop) {
    start();
    // Card and tip are both opened first, so that hiding has something to close.
    w().commandsFamily().openTreeCard();
    w().tutorialFamily().showWandTutorial();
    w().commandsFamily().hideFromDesktop();
    EXPECT_TRUE(w().isManuallyHidden().value());
    EXPECT_TRUE(w().isPlaygroundHidden());
    EXPECT_FALSE(w().manualOverrideFullscreen().value());
    EXPECT_FALSE(w().tutorialFamily().isShowingWandTutorial().value());
    EXPECT_FALSE(w().isShowingTreeCard().value());
    EXPECT_FALSE(w().motionDriver().isRunning());
    w().commandsFamily().revealPlayground();
    EXPECT_FALSE(w().isPlaygroundHidden());
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
}

TEST_F(HideTest, HidingAPetOnAWindowPutsItBackOnItsTree) {
    start();
    // Away from the tree on purpose. Activity and position are both checked at the end, since
    // changing only the activity would leave the pet at this point.
    w().setPetPos({500, 300});
    w().setActivity(K::windowPerched);
    w().commandsFamily().hideFromDesktop();
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
}

TEST_F(HideTest, ABenchWorldIsNeverHidden) {
    start(PlaygroundWorldMode::bench);
    // The open card is the witness: hiding would close it, so finding it still open shows that the
    // command did nothing in a bench world. Opening the card directly works there, while a tap on
    // the tree is ignored.
    w().commandsFamily().openTreeCard();
    w().commandsFamily().hideFromDesktop();
    EXPECT_FALSE(w().isManuallyHidden().value());
    EXPECT_TRUE(w().isShowingTreeCard().value());
}

using TreeTapTest = CommandsTest;

TEST_F(TreeTapTest, ATapWobblesTheTreeAndOpensTheCardASecondTapClosesIt) {
    start();
    w().commandsFamily().handleTreeTap();
    EXPECT_TRUE(w().isShowingTreeCard().value());
    EXPECT_TRUE(felt(MacHapticCue::petCalled));
    const auto& impulse = w().treeBallFamily().treePhysics().treeRecoil.impulse;
    // The impulse is an optional that stays empty until the tree is pushed, so it has to be
    // checked before the reads below.
    ASSERT_TRUE(impulse.has_value());
    // The tree stands right of the middle: it is pushed to the left.
    EXPECT_DOUBLE_EQ(impulse->amplitudeY, 2.3 * 0.42);
    // This comes to about -0.123 degrees, where the minus sign is the push to the left. The 0.42
    // scales the vertical part above as well, which comes to 0.966.
    EXPECT_DOUBLE_EQ(impulse->amplitudeTiltDegrees, 0.65 * -0.45 * 0.42);
    EXPECT_TRUE(w().motionDriver().isRunning());

    // Cleared so that the second tap can be seen to be silent: opening the card plays a cue,
    // closing it does not.
    trackpad.taps.clear();
    w().commandsFamily().handleTreeTap();
    EXPECT_FALSE(w().isShowingTreeCard().value());
    EXPECT_EQ(cuesFelt(), 0u);
}

TEST_F(TreeTapTest, ATapSwingsTheBallOfATreeThatHasOne) {
    start();
    w().commandsFamily().tapTree();
    // With no prop images reported, the tree has no ball to swing. The same tap below sets it
    // going once macPropImage answers true.
    EXPECT_FALSE(w().treeBallFamily().treePhysics().treeBallPendulum.isActive);
    w().macPropImage = [](std::string_view, const std::optional<std::string>&) { return true; };
    w().commandsFamily().tapTree();
    EXPECT_TRUE(w().treeBallFamily().treePhysics().treeBallPendulum.isActive);
    // This is -0.5775, negative like the tilt of a tree that stands right of the middle.
    EXPECT_DOUBLE_EQ(w().treeBallFamily().treePhysics().treeBallPendulum.angularVelocity, -1.65 * 0.35);
}

TEST_F(TreeTapTest, ATreeLeftOfTheMiddleIsPushedRight) {
    start();
    // Moves the tree from its starting place right of the middle to a fifth of the way across.
    w().setFurnitureNormalizedX(0.2);
    w().commandsFamily().tapTree();
    ASSERT_TRUE(w().treeBallFamily().treePhysics().treeRecoil.impulse.has_value());
    // Only the sign matters here: it is the opposite of the negative tilt in the first tap test.
    EXPECT_GT(w().treeBallFamily().treePhysics().treeRecoil.impulse->amplitudeTiltDegrees, 0);
}

TEST_F(TreeTapTest, UnderReduceMotionTheCardOpensWithoutAWobble) {
    reduceMotion.set(true);
    start();
    w().commandsFamily().handleTreeTap();
    EXPECT_TRUE(w().isShowingTreeCard().value());
    // No impulse is created at all, as opposed to one with zero amplitude.
    EXPECT_FALSE(w().treeBallFamily().treePhysics().treeRecoil.impulse.has_value());
}

TEST_F(TreeTapTest, AwayFromTheDeskTheCardOpensWithoutAWobble) {
    away.setLocation(MacPetLocation::iphone);
    start();
    // Confirms that the world takes the scripted location as being away; otherwise the missing
    // wobble below would have no known cause.
    ASSERT_TRUE(w().presenceFamily().isPetAwayFromDesk());
    w().commandsFamily().handleTreeTap();
    EXPECT_TRUE(w().isShowingTreeCard().value());
    EXPECT_FALSE(w().treeBallFamily().treePhysics().treeRecoil.impulse.has_value());
}

TEST_F(TreeTapTest, AHiddenPlaygroundOrABenchWorldIgnoresTheTap) {
    start();
    w().commandsFamily().hideFromDesktop();
    w().commandsFamily().handleTreeTap();
    // The card is also opened directly, because hiding has to block both ways to it and not just
    // the tap.
    w().commandsFamily().openTreeCard();
    EXPECT_FALSE(w().isShowingTreeCard().value());
    // Starts over in bench mode. Only the tap is tried this time, since openTreeCard() does open
    // the card in a bench world.
    start(PlaygroundWorldMode::bench);
    w().commandsFamily().handleTreeTap();
    EXPECT_FALSE(w().isShowingTreeCard().value());
}

using ReturnTest = CommandsTest;

TEST_F(ReturnTest, APetOnTheFloorHeadsHomeAndItsPauseEnds) {
    start();
    w().settlingFamily().setDownOnFloor(30);
    w().commandsFamily().openTreeCard();
    // Without this pause the cue of returnToTree() would come too soon after the one from the card
    // and be lost, and felt() below would find nothing.
    loop.advance(0.1);  // unforced cues closer together are dropped
    trackpad.taps.clear();
    // Gives the return a doze to end; the pet has to be awake again once it sets off.
    w().director().setPresence(PelkoPresence::dozing);
    w().commandsFamily().returnToTree();
    EXPECT_FALSE(w().isShowingTreeCard().value());
    EXPECT_EQ(w().activity().value().kind, K::returningToTree);
    EXPECT_EQ(w().director().presence().value(), PelkoPresence::awake);
    EXPECT_TRUE(felt(MacHapticCue::petCalled));
    // The pet is only on its way at this point, so the motion driver has to be running to carry it
    // home.
    EXPECT_TRUE(w().motionDriver().isRunning());
}

struct NoReturnCase {
    const char* name;
    MacPetLocation location;
    // A plain kind converts to this type. The arriving row uses the factory instead, because that
    // activity also carries a device and a travel reason, and the comparison at the end covers the
    // whole value.
    PlaygroundActivity activity;
    bool hidden;
};

class NoReturnTest : public CommandsTest, public ::testing::WithParamInterface<NoReturnCase> {};

TEST_P(NoReturnTest, ThePetStaysAndNothingIsFelt) {
    const NoReturnCase& c = GetParam();
    away.setLocation(c.location);
    start();
    w().setActivity(c.activity);
    // Hiding acts on what the pet is doing, so it comes after the activity is set. A hidden row
    // needs an activity that hiding leaves alone, or the comparison with c.activity would fail
    // before returnToTree() had any part in it.
    if (c.hidden) w().commandsFamily().hideFromDesktop();
    // Cleared last, so that a cue from hiding is not counted against returnToTree().
    trackpad.taps.clear();
    w().commandsFamily().returnToTree();
    EXPECT_EQ(w().activity().value(), c.activity);
    EXPECT_EQ(cuesFelt(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoReturnTest,
    ::testing::Values(NoReturnCase{"onTheTree", MacPetLocation::mac, K::perchedMid, false},
                      NoReturnCase{"atThePost", MacPetLocation::mac, K::scratchingPost, false},
                      NoReturnCase{"elsewhere", MacPetLocation::watch, K::groundPaused, false},
                      // Hiding brings a pet in motion home (groundPaused counts): one on the middle perch stays.
                      NoReturnCase{"hidden", MacPetLocation::mac, K::perchedMid, true},
                      NoReturnCase{"arriving", MacPetLocation::mac,
                                   PlaygroundActivity::arrivingClimb(PetDeviceKind::iphone, PetTravelReason::call),
                                   false},
                      NoReturnCase{"stretchPrep", MacPetLocation::mac, K::sedentaryStretchPrep, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReturnTest, TheFirstOpenTipPutsThePetOnTheFloorThreeBodiesFromTheTree) {
    start();
    // Hidden first, so that the tip has to reveal the playground by itself.
    w().commandsFamily().hideFromDesktop();
    w().commandsFamily().showFirstOpenTip();
    EXPECT_FALSE(w().isPlaygroundHidden());
    // The distance follows the pet's size: with a body of 100 pt the pet lands 300 pt left of the
    // tree's centre.
    const double body = w().petSize();
    // The tree stands right of the middle: the pet lands on its left.
    EXPECT_DOUBLE_EQ(w().petPos().value().x, w().furnitureCenterX() - 3 * body);
    // 860 is the canvas height set in start(). 860 - 14 = 846 is above the minimum of 120, so the
    // pet's centre lies 0.44 of a body above 846; for a body of 100 pt that is 802.
    EXPECT_DOUBLE_EQ(w().petPos().value().y, std::max(860.0 - 14, 120.0) - 0.44 * body);
    EXPECT_EQ(w().activity().value().kind, K::returningToTree);
    EXPECT_EQ(line(), "顶盘归我了！点剑麻开小窝换家具看今日进度，更多新动作也在路上。");
}

TEST_F(ReturnTest, TheFirstOpenTipKeepsThePetInsideANarrowCanvas) {
    start();
    // On a canvas this narrow, three bodies from the tree may fall outside, so the position has to
    // be limited to the canvas.
    w().setCanvasSize({300, 860});
    w().commandsFamily().showFirstOpenTip();
    const double body = w().petSize();
    const double x = w().petPos().value().x;
    // The pet keeps 0.48 of a body from either edge. With a body of 100 pt, x has to lie between
    // 48 and 252.
    EXPECT_GE(x, 0.48 * body);
    EXPECT_LE(x, 300 - 0.48 * body);
}

}  // namespace
}  // namespace nappaw::test
