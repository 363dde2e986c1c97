// Calling the pet over, summoning it for a stretch, sending it to the phone and replaying the
// wand tip: what the commands ask of the shared pet and what the pet says.
#include "CommandsFixture.hpp"
#include "world/presence/Presence.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/commands/Commands.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using CallTest = CommandsTest;

TEST_F(CallTest, CallingAPetThatIsHereSaysSoAndCallsNobody) {
    start();
    w().commandsFamily().openTreeCard();
    // Cleared so that cuesFelt() counts what callPetOver() plays and nothing from opening the
    // card.
    trackpad.taps.clear();
    // False means that the pet is not on its way. It answers with a spoken line instead, and the
    // card opened above closes.
    EXPECT_FALSE(w().commandsFamily().callPetOver());
    EXPECT_EQ(line(), "我就在猫爬架上。");
    EXPECT_FALSE(w().isShowingTreeCard().value());
    EXPECT_EQ(away.calls, 0);
    EXPECT_EQ(cuesFelt(), 0u);
}

TEST_F(CallTest, CallingRevealsAHiddenPlayground) {
    start();
    w().commandsFamily().hideFromDesktop();
    ASSERT_TRUE(w().isPlaygroundHidden());
    // The pet is on this computer, so there is nobody to call, yet the playground still has to
    // open. Both the overall hidden state and the user's own hiding must be lifted.
    w().commandsFamily().callPetOver();
    EXPECT_FALSE(w().isPlaygroundHidden());
    EXPECT_FALSE(w().isManuallyHidden().value());
}

// location, view and destination script the presence; expectedSource is the device the pet should
// be coming from, and it also selects the expected length of the beat.
struct CallCase {
    const char* name;
    MacPetLocation location;
    // When empty, the scripted presence falls back to PlaygroundPresence::localView(). Each row
    // here sets it.
    std::optional<LocalPetView> view;
    MacPetLocation destination;
    PetDeviceKind expectedSource;
};

class CallFromElsewhereTest : public CommandsTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(CallFromElsewhereTest, TheBeatLastsOneAndAHalfSecondsPlusTheWalkInFromAnotherComputer) {
    const CallCase& c = GetParam();
    // The presence is scripted before start(), so the world already starts with the pet away.
    away.setLocation(c.location);
    away.view = c.view;
    away.destination = c.destination;
    start();
    EXPECT_EQ(w().commandsFamily().callSourceDevice(), c.expectedSource);
    // No clips in this world: the walk-in takes its fixed time.
    EXPECT_DOUBLE_EQ(w().presenceFamily().walkInDuration(), 1.6);
    // A pet from the phone or the watch gives a beat of 1.2 s. One from another computer adds the
    // 1.6 s walk-in, which makes 2.8 s.
    const double beat = c.expectedSource == PetDeviceKind::mac ? 1.2 + 1.6 : 1.2;

    EXPECT_TRUE(w().commandsFamily().callPetOver());
    // The call reaches the presence at once, without a turn of the loop, unlike the incoming
    // summon and the bring-home further down, which wait for runPending().
    EXPECT_EQ(away.calls, 1);
    EXPECT_TRUE(felt(MacHapticCue::petCalled));
    EXPECT_TRUE(w().isWaitingIncomingBeat().value());
    EXPECT_TRUE(w().presenceFamily().isPetComingHere());
    // The two steps straddle the end of the beat. For 2.8 s the clock stops at 2.75, where the
    // beat is still awaited, and then at 2.85, where it is over.
    loop.advance(beat - 0.05);
    EXPECT_TRUE(w().isWaitingIncomingBeat().value());
    loop.advance(0.1);
    EXPECT_FALSE(w().isWaitingIncomingBeat().value());
}

// In the first three rows view and destination name the same device. The last two have the view
// Here, so the destination has to settle it; in destinationElsewhere that is traveling, which
// names no device, and the phone is the fallback. The row names become part of the test names, so
// they must be unique and keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Places, CallFromElsewhereTest,
    ::testing::Values(
        CallCase{"phone", MacPetLocation::iphone, LocalPetView{LocalPetView::Window{PetDeviceKind::iphone, {}, {}}},
                 MacPetLocation::iphone, PetDeviceKind::iphone},
        CallCase{"watch", MacPetLocation::watch, LocalPetView{LocalPetView::Window{PetDeviceKind::watch, {}, {}}},
                 MacPetLocation::watch, PetDeviceKind::watch},
        CallCase{"otherComputer", MacPetLocation::otherMac,
                 LocalPetView{LocalPetView::Window{PetDeviceKind::mac, {}, {}}}, MacPetLocation::otherMac,
                 PetDeviceKind::mac},
        // A trip this computer only watches: the pet comes from where it is heading.
        CallCase{"inTransit", MacPetLocation::watch,
                 LocalPetView{LocalPetView::InTransitElsewhere{PetDeviceKind::iphone, PetDeviceKind::watch, {}, {}, {}}},
                 MacPetLocation::watch, PetDeviceKind::watch},
        // Otherwise the store's destination decides: another computer, else the phone.
        CallCase{"destinationOtherComputer", MacPetLocation::otherMac, LocalPetView{LocalPetView::Here{}},
                 MacPetLocation::otherMac, PetDeviceKind::mac},
        CallCase{"destinationElsewhere", MacPetLocation::iphone, LocalPetView{LocalPetView::Here{}},
                 MacPetLocation::traveling, PetDeviceKind::iphone}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CallTest, APetAlreadyOnItsWayIsNotCalledTwice) {
    away.setLocation(MacPetLocation::iphone);
    away.view = LocalPetView{LocalPetView::Window{PetDeviceKind::iphone, {}, {}}};
    start();
    // ASSERT, because the second call only means something while the beat from this one is still
    // awaited.
    ASSERT_TRUE(w().commandsFamily().callPetOver());
    trackpad.taps.clear();
    // The result tells whether the pet is coming, not whether a call was sent: it is true again
    // while the call count stays at 1 and no cue is played.
    EXPECT_TRUE(w().commandsFamily().callPetOver());  // the beat is still awaited
    EXPECT_EQ(away.calls, 1);
    EXPECT_EQ(cuesFelt(), 0u);
}

// During a trip no call is sent in either direction. The view alone changes the answer: Incoming
// gives true, Leaving gives false.
TEST_F(CallTest, ATravellingPetAnswersWhetherItIsComingHere) {
    away.setLocation(MacPetLocation::traveling);
    away.view = LocalPetView{LocalPetView::Incoming{PetDeviceKind::iphone, PetTravelReason::call, {}}};
    start();
    EXPECT_TRUE(w().commandsFamily().callPetOver());
    away.view = LocalPetView{LocalPetView::Leaving{PetDeviceKind::watch, PetTravelReason::follow, {}}};
    // The scripted presence does not derive isLeavingThisDevice() from the view, so a departure
    // has to be set in both places to be consistent.
    away.leaving = true;
    EXPECT_FALSE(w().commandsFamily().callPetOver());
    EXPECT_EQ(away.calls, 0);
    EXPECT_FALSE(w().isWaitingIncomingBeat().value());
}

TEST_F(CallTest, SummonForStretchCallsAnAbsentPetAndRecordsTheSummonOfAnIncomingOne) {
    away.setLocation(MacPetLocation::watch);
    start();
    w().commandsFamily().summonForStretch();
    // A summon is counted apart from an ordinary call, though it plays the same petCalled cue.
    EXPECT_EQ(away.summons, 1);
    EXPECT_TRUE(felt(MacHapticCue::petCalled));

    // Now the pet is heading here: the location is already this computer while the view is still
    // Incoming.
    away.setLocation(MacPetLocation::mac);
    away.view = LocalPetView{LocalPetView::Incoming{PetDeviceKind::watch, PetTravelReason::call, {}}};
    // Set by hand to give the summon a pending beat to end.
    w().setWaitingIncomingBeat(true);
    w().commandsFamily().summonForStretch();
    EXPECT_FALSE(w().isWaitingIncomingBeat().value());
    EXPECT_EQ(away.incomingSummons, 0);  // in a task of its own
    loop.runPending();
    EXPECT_EQ(away.incomingSummons, 1);
    // Still 1 from the first half: an incoming pet has its summon recorded and is not summoned a
    // second time.
    EXPECT_EQ(away.summons, 1);
}

TEST_F(CallTest, SummonForStretchSettlesAnArrivingPetOnItsHomeSpot) {
    start();
    // Floor level at x 40 is away from the home spot, so the final position shows that the pet was
    // really moved and not just given a new activity.
    w().setPetPos({40, w().floorY()});
    w().setActivity(PlaygroundActivity::arrivingClimb(PetDeviceKind::iphone, PetTravelReason::call));
    w().commandsFamily().summonForStretch();
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
}

// sends is expected of both canSendPetToPhone() and the command itself, so the two cannot drift
// apart.
struct PhoneCase {
    MacPetLocation location;
    bool followYou;
    bool otherDevice;
    bool sends;
};

class SendToPhoneTest : public CommandsTest, public ::testing::WithParamInterface<PhoneCase> {};

TEST_P(SendToPhoneTest, OnlyAPetHereWithFollowYouAndAnotherDeviceIsSent) {
    const PhoneCase& c = GetParam();
    away.setLocation(c.location);
    away.followYou = c.followYou;
    away.otherDevice = c.otherDevice;
    start();
    EXPECT_EQ(w().commandsFamily().canSendPetToPhone(), c.sends);
    // Called even where sending is not allowed: the command has to check the conditions itself and
    // cannot rely on the caller having asked canSendPetToPhone().
    w().commandsFamily().sendPetToPhone();
    EXPECT_EQ(away.sends, c.sends ? 1 : 0);
}

// The first row meets all three conditions, and each other row breaks exactly one of them.
INSTANTIATE_TEST_SUITE_P(Conditions, SendToPhoneTest,
                         ::testing::Values(PhoneCase{MacPetLocation::mac, true, true, true},
                                           PhoneCase{MacPetLocation::mac, false, true, false},
                                           PhoneCase{MacPetLocation::mac, true, false, false},
                                           // Chosen after the pet already left.
                                           PhoneCase{MacPetLocation::iphone, true, true, false},
                                           PhoneCase{MacPetLocation::traveling, true, true, false}));

TEST_F(CallTest, ReplayingTheTipBringsAnAbsentPetHomeAndShowsTheSlip) {
    away.setLocation(MacPetLocation::iphone);
    start();
    // Gives the replay a pending beat that it has to end.
    w().setWaitingIncomingBeat(true);
    w().tutorialFamily().replayWandTutorial();
    EXPECT_FALSE(w().isWaitingIncomingBeat().value());
    EXPECT_TRUE(w().tutorialFamily().isShowingWandTutorial().value());
    // The pet is shown on its top spot at once, although the presence still reports the phone. The
    // tip does not wait for the trip home.
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
    EXPECT_EQ(away.bringHomes, 0);  // in a task of its own
    loop.runPending();
    EXPECT_EQ(away.bringHomes, 1);
}

TEST_F(CallTest, ReplayingTheTipPutsAPetOffItsTopSpotBackHome) {
    start();
    // The pet is on this computer but off its spot. The world puts it back within the same call,
    // changing both activity and position.
    w().setPetPos({300, w().floorY()});
    w().setActivity(K::groundPaused);
    w().tutorialFamily().replayWandTutorial();
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
    EXPECT_TRUE(w().tutorialFamily().isShowingWandTutorial().value());
    EXPECT_EQ(away.bringHomes, 0);
}

}  // namespace
}  // namespace nappaw::test
