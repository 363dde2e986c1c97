// Pets crossing between the screens: walking out and the handoff, arrivals landing beside
// the pet already there, failed crossings, recalls by hand and from the peer, the automatic
// return after a separation, and a third pet refused.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BumpSessionTestSupport.hpp"

namespace nappaw {
namespace {

using bumptest::envelopeFrom;
using bumptest::linesOf;
using bumptest::petOf;
using bumptest::SessionUnderTest;
using bumptest::sentOf;
using bumptest::sentPayloads;
using Motion = BumpPetMotion::Case;

// The constructor gets an ordinary height and the field is overwritten afterwards, so extreme
// values such as 1e300 reach the receiver exactly as passed.
BumpHandoffPayload handoffOf(const std::string& handoffId, const BumpPetSnapshot& pet, BumpEdge entryEdge,
                             double entryY = 0.52) {
    BumpHandoffPayload payload(handoffId, pet, entryEdge, 0.52, BumpCrossStyle::walk);
    payload.entryY = entryY;  // as a peer may send it: unclamped
    return payload;
}

// Ticks until the home pet's handoff went out; returns the handoff sent.
std::optional<BumpHandoffPayload> walkOut(SessionUnderTest& session, double& now) {
    // Gives up after 100 ticks, ten seconds of session time, so a pet that never reaches the edge
    // yields nullopt instead of an endless loop. The time advances in the caller's variable, which
    // lets the test go on from the moment of the handoff.
    for (int i = 0; i < 100; ++i) {
        now += 0.1;
        const auto handoffs = sentPayloads<BumpHandoffPayload>(session.tick(0.1, now));
        if (!handoffs.empty()) return handoffs.front();
    }
    return std::nullopt;
}

TEST(BumpCrossingTest, TheHomePetWalksOutSaysItsLineOnceAndIsHandedOverAtTheEdge) {
    SessionUnderTest session;
    bumptest::greetAndLink(session);
    const auto effects = session.sendPetAcross(std::nullopt, std::nullopt, 0);
    EXPECT_EQ(linesOf(effects), std::vector<std::string>{"我过去看看！"});
    EXPECT_EQ(session.localPets()[0].motion, BumpPetMotion::exiting(BumpEdge::right));
    // The stage runs from 0 to 1 across. The target lies past the edge, and beyond the 1.04 that
    // the pet must have reached once its handoff is out.
    EXPECT_EQ(session.localPets()[0].targetX, 1.06);
    // A second request for the same pet changes nothing.
    const auto pets = session.localPets();
    // The first call passed no id and meant the home pet; this one names the same pet. Comparing
    // the whole pet list shows that the walk is neither restarted nor redirected.
    EXPECT_TRUE(session.sendPetAcross("pet-a", std::nullopt, 0.05).empty());
    EXPECT_EQ(session.localPets(), pets);

    double now = 0;
    const auto handoff = walkOut(session, now);
    ASSERT_TRUE(handoff.has_value());
    EXPECT_EQ(handoff->handoffId, "handoff-a-1");
    // Edges are mirrored between the screens: a pet that leaves on the right here comes in on the
    // left over there.
    EXPECT_EQ(handoff->entryEdge, BumpEdge::left);
    EXPECT_EQ(handoff->entryY, 0.52);
    EXPECT_EQ(handoff->pet, session.homePet());
    // Still on the stage, beyond the edge, until the peer acknowledges.
    ASSERT_EQ(session.localPets().size(), 1U);
    EXPECT_GE(session.localPets()[0].x, 1.04);

    // An acknowledgement of something never sent changes nothing; the right one confirms.
    EXPECT_TRUE(session.receive(envelopeFrom("b", BumpAckPayload{"handoff-a-99"}, 5), now).empty());
    EXPECT_TRUE(session.receive(envelopeFrom("b", BumpAckPayload{"handoff-a-1"}, 6), now).empty());
    EXPECT_TRUE(session.localPets().empty());
    EXPECT_TRUE(session.isHomePetAway());
    // A repeated acknowledgement finds no open handoff and has no effect, so a peer may send it
    // twice.
    EXPECT_TRUE(session.receive(envelopeFrom("b", BumpAckPayload{"handoff-a-1"}, 7), now).empty());
}

TEST(BumpCrossingTest, AGuestSentBackSaysNothing) {
    SessionUnderTest session;
    bumptest::greetAndLink(session);
    session.receive(envelopeFrom("b", handoffOf("h-1", petOf("pet-b", "b"), BumpEdge::right), 3), 0);
    // The guest is the second entry in the pet list, after the home pet. It leaves like any other
    // pet, but the departure line belongs to the home pet alone.
    const auto effects = session.sendPetAcross("pet-b", std::nullopt, 1);
    EXPECT_TRUE(linesOf(effects).empty());
    EXPECT_EQ(session.localPets()[1].motion, BumpPetMotion::exiting(BumpEdge::right));
}

TEST(BumpCrossingTest, SendingThroughAnotherEdgeReportsTheNewEdgeFirst) {
    SessionUnderTest session;
    bumptest::greetAndLink(session);
    // After linking, the session's edge is the right one. Sending through the left moves the link
    // first, so the peer learns of the new edge before a pet arrives there.
    const auto effects = session.sendPetAcross(std::nullopt, BumpEdge::left, 0);
    ASSERT_FALSE(effects.empty());
    EXPECT_EQ(effects[0].as<BumpSessionEffect::Send>()->envelope.message,
              BumpMessage(BumpLinkPayload{BumpEdge::left, BumpLinkState::linked}));
    EXPECT_EQ(session.localEdge(), BumpEdge::left);
    EXPECT_EQ(session.localPets()[0].targetX, -0.06);
}

TEST(BumpCrossingTest, AGuestLandsBesideTheHomePetAndPushesItAside) {
    struct Case {
        BumpEdge entry;
        double landing;
        double pushedTo;
    };
    // The two spots mirror each other around the middle: 0.5 - 0.212992 = 0.287008 and 0.5 +
    // 0.212992 = 0.712992. The guest takes the half it enters from, and the home pet is pushed
    // into the other.
    for (const auto& c : {Case{BumpEdge::left, 0.287008, 0.712992}, Case{BumpEdge::right, 0.712992, 0.287008}}) {
        SessionUnderTest session;
        bumptest::greetAndLink(session);
        // Linking leaves the home pet in a motion of its own. Setting it to idle makes the walking
        // state checked below a result of the push.
        session.localPets_.front().motion = BumpPetMotion::idle();
        const auto effects =
            session.receive(envelopeFrom("b", handoffOf("h-1", petOf("pet-b", "b"), c.entry, 0.5), 3), 1);
        ASSERT_EQ(session.localPets().size(), 2U);
        const BumpStagePet& home = session.localPets()[0];
        const BumpStagePet& guest = session.localPets()[1];
        EXPECT_NEAR(guest.targetX, c.landing, 1e-12);
        // The guest starts just off the stage on its entry side, so it is seen walking in.
        EXPECT_EQ(guest.x, c.entry == BumpEdge::left ? -0.04 : 1.04);
        EXPECT_EQ(guest.motion, BumpPetMotion::entering(c.entry));
        EXPECT_EQ(guest.motionUntil, 1.4);
        EXPECT_NEAR(home.targetX, c.pushedTo, 1e-12);
        EXPECT_EQ(home.targetY, 0.5);
        EXPECT_EQ(home.motion, BumpPetMotion::walking());
        // The acknowledgement first, then the landing with the guest's name strip.
        ASSERT_GE(effects.size(), 4U);
        EXPECT_EQ(sentPayloads<BumpAckPayload>(effects), std::vector<BumpAckPayload>{{"h-1"}});
        EXPECT_EQ(effects[1], BumpSessionEffect::haptic(BumpHapticEvent::crossLand));
        EXPECT_EQ(effects[2], BumpSessionEffect::nameStrip("小林家的 团子"));
        EXPECT_EQ(effects[3], BumpSessionEffect::paperLine("ta 过来了！"));
    }
}

// The handoff carries the home pet's own snapshot. The session recognises it, clears the away flag
// and lets it say the return line, without the name strip that a guest gets. With nobody to share
// the stage, it lands in the middle.
TEST(BumpCrossingTest, AnArrivalOnAnEmptyStageLandsInTheMiddleAndTheHomePetSaysItIsBack) {
    SessionUnderTest session;
    bumptest::greetAndLink(session);
    // An away home pet is absent from the list and has its flag set, the same pair that a
    // confirmed handoff leaves behind. Both are set by hand here to skip the walk.
    session.localPets_.clear();
    session.isHomePetAway_ = true;
    const auto effects =
        session.receive(envelopeFrom("b", handoffOf("h-1", session.homePet(), BumpEdge::right), 3), 1);
    ASSERT_EQ(session.localPets().size(), 1U);
    EXPECT_EQ(session.localPets()[0].targetX, 0.5);
    EXPECT_FALSE(session.isHomePetAway());
    EXPECT_FALSE(bumptest::hasNameStrip(effects));
    EXPECT_EQ(linesOf(effects), std::vector<std::string>{"回来了。"});
}

TEST(BumpCrossingTest, AnArrivalOutsideTheWalkingBandStillSettles) {
    // A peer may hand a pet over at any height up to 0.85 (or anything, if it misbehaves);
    // the pet must still reach its spot instead of entering for good.
    for (const double entryY : {0.85, 0.2, 1e300, -5.0}) {
        SessionUnderTest session;
        bumptest::greetAndLink(session);
        session.localPets_.clear();
        session.receive(envelopeFrom("b", handoffOf("h-1", petOf("pet-b", "b"), BumpEdge::left, entryY), 3), 1);
        double now = 1;
        // Sixty ticks are six seconds, enough for an arrival to finish and turn idle if its target
        // can be reached at all.
        for (int i = 0; i < 60; ++i) session.tick(0.1, now += 0.1);
        ASSERT_EQ(session.localPets().size(), 1U);
        EXPECT_EQ(session.localPets()[0].motion, BumpPetMotion::idle()) << entryY;
        EXPECT_GE(session.localPets()[0].y, BumpStage::walkMinY);
        EXPECT_LE(session.localPets()[0].y, BumpStage::walkMaxY);
    }
}

// Two pets fill the stage. Silence is the refusal: the sender keeps its pet on its own stage until
// an acknowledgement comes, so answering here would make the pet vanish from both screens.
TEST(BumpCrossingTest, AThirdPetIsNeitherShownNorAcknowledged) {
    SessionUnderTest session;
    bumptest::greetAndLink(session);
    session.receive(envelopeFrom("b", handoffOf("h-1", petOf("pet-b", "b"), BumpEdge::right), 3), 1);
    ASSERT_EQ(session.localPets().size(), 2U);
    const auto effects = session.receive(envelopeFrom("b", handoffOf("h-2", petOf("pet-c", "b"), BumpEdge::right), 4), 2);
    EXPECT_TRUE(effects.empty());
    EXPECT_EQ(session.localPets().size(), 2U);
    // Only h-1 is on record. An accepted id is acknowledged again when it is re-sent, so h-2 must
    // not be stored for a pet that was never shown.
    EXPECT_EQ(session.handoffMachine().acceptedHandoffIds.size(), 1U);
    // A re-send of the guest already here is still acknowledged.
    EXPECT_EQ(sentPayloads<BumpAckPayload>(session.receive(
                  envelopeFrom("b", handoffOf("h-1", petOf("pet-b", "b"), BumpEdge::right), 5), 3)),
              std::vector<BumpAckPayload>{{"h-1"}});
}

// Between handoff and acknowledgement the session cannot know whether the peer has the pet yet.
// The recall is therefore kept as a flag, and goes out as a message once the acknowledgement has
// settled where the pet is.
TEST(BumpCrossingTest, ARecallWhileTheHandoffAwaitsItsAckCallsThePetBackAfterIt) {
    SessionUnderTest session;
    bumptest::greetAndLink(session);
    session.sendPetAcross(std::nullopt, std::nullopt, 0);
    double now = 0;
    ASSERT_TRUE(walkOut(session, now).has_value());

    // The whole effect list is compared, so this also shows that nothing is sent to the peer yet.
    EXPECT_EQ(session.recallHomePet(now), BumpSessionEffects{BumpSessionEffect::haptic(BumpHapticEvent::recall)});
    EXPECT_TRUE(session.pendingRecallAfterAck());
    // The order counts: the pet is first confirmed as away, then the stored recall is sent and its
    // flag cleared, so it cannot go out a second time.
    const auto effects = session.receive(envelopeFrom("b", BumpAckPayload{"handoff-a-1"}, 5), now);
    EXPECT_TRUE(session.localPets().empty());
    EXPECT_TRUE(session.isHomePetAway());
    EXPECT_FALSE(session.pendingRecallAfterAck());
    const auto recalls = sentPayloads<BumpBeatPayload>(effects);
    ASSERT_EQ(recalls.size(), 1U);
    EXPECT_EQ(recalls[0].kind, BumpBeatKind::recall);
    EXPECT_EQ(recalls[0].petId, "pet-a");
}

// A single tick leaves the pet short of the edge with no handoff sent, so the recall is settled on
// this device. Removing the exit entry matters, as it marks the pet as on its way to the peer. It
// was heading right and now walks back to 0.5, facing left.
TEST(BumpCrossingTest, ARecallBeforeTheEdgeTurnsThePetBack) {
    SessionUnderTest session;
    bumptest::greetAndLink(session);
    session.sendPetAcross(std::nullopt, std::nullopt, 0);
    session.tick(0.1, 0.1);
    const auto effects = session.recallHomePet(0.2);
    EXPECT_EQ(linesOf(effects), std::vector<std::string>{"回来了。"});
    EXPECT_TRUE(session.handoffMachine().exitingByPetId.empty());
    EXPECT_EQ(session.localPets()[0].motion, BumpPetMotion::walking());
    EXPECT_EQ(session.localPets()[0].targetX, 0.5);
    EXPECT_FALSE(session.localPets()[0].facingRight);
}

// The sender of the recall is compared with the home recorded in the pet's snapshot. Device b may
// fetch the pet whose home is b, but not one from z, although b handed over both.
TEST(BumpCrossingTest, OnlyAPetsOwnHomeMayCallItBack) {
    struct Case {
        std::string sender;
        std::string guestHome;
        bool leaves;
    };
    for (const auto& c : {Case{"b", "b", true}, Case{"b", "z", false}}) {
        SessionUnderTest session;
        bumptest::greetAndLink(session);
        session.receive(envelopeFrom("b", handoffOf("h-1", petOf("pet-b", c.guestHome), BumpEdge::right), 3), 0);
        const auto effects = session.receive(
            envelopeFrom(c.sender, BumpBeatPayload{"recall-b-1", BumpBeatKind::recall, "pet-b", std::nullopt}, 4), 1);
        EXPECT_EQ(session.localPets()[1].motion == BumpPetMotion::exiting(BumpEdge::right), c.leaves) << c.guestHome;
        EXPECT_TRUE(linesOf(effects).empty());
    }
    // Nor may the peer call this device's own pet away.
    SessionUnderTest session;
    bumptest::greetAndLink(session);
    session.receive(envelopeFrom("b", BumpBeatPayload{"recall-b-1", BumpBeatKind::recall, "pet-a", std::nullopt}, 3), 1);
    // Only the kind is compared, because leaving through either edge would be wrong.
    EXPECT_NE(session.localPets()[0].motion.kind, Motion::exiting);
}

// A recall can overtake the crossing it refers to. The session remembers it, here for two seconds,
// and when the pet arrives it goes straight back without being put on the stage.
TEST(BumpCrossingTest, ARecallForAPetNotYetHereBouncesItsCrossing) {
    SessionUnderTest session;
    bumptest::greetAndLink(session);
    session.receive(envelopeFrom("b", BumpBeatPayload{"recall-b-1", BumpBeatKind::recall, "pet-b", std::nullopt}, 3), 10);
    const auto effects =
        session.receive(envelopeFrom("b", handoffOf("h-1", petOf("pet-b", "b"), BumpEdge::right, 0.95), 4), 12);
    EXPECT_EQ(session.localPets().size(), 1U);
    const auto handoffs = sentPayloads<BumpHandoffPayload>(effects);
    ASSERT_EQ(handoffs.size(), 1U);
    EXPECT_EQ(handoffs[0].handoffId, "bounce-a-1");
    // The pet came in at the right edge here, so it returns through the same border and enters the
    // peer's screen on the left.
    EXPECT_EQ(handoffs[0].entryEdge, BumpEdge::left);
    // The peer sent 0.95; the returned handoff holds the height to at most 0.85.
    EXPECT_EQ(handoffs[0].entryY, 0.85);
    // The peer's own handoff is still acknowledged, which closes that crossing before the returned
    // one is a new crossing with its own id.
    EXPECT_EQ(sentPayloads<BumpAckPayload>(effects).size(), 1U);
}

TEST(BumpCrossingTest, AfterASeparationTheAwayHomePetComesBackOnceFromTheBrokenEdge) {
    SessionUnderTest session;
    bumptest::greetAndLink(session);
    session.localPets_.clear();
    session.isHomePetAway_ = true;
    // The peer names its own left edge, which is the right edge of this screen. That edge is kept
    // as the broken one, and the pet later comes back through it.
    session.receive(envelopeFrom("b", BumpLinkPayload{BumpEdge::left, BumpLinkState::unlinked}, 3), 10);
    EXPECT_EQ(session.lastBrokenEdge(), BumpEdge::right);

    // The link broke at 10 and the return is due two seconds later: 11.9 is too early, 12.0 is on
    // time. The tick at 14.5 shows that it happens once.
    EXPECT_TRUE(linesOf(session.tick(0.1, 11.9)).empty());
    const auto effects = session.tick(0.1, 12.0);
    EXPECT_EQ(bumptest::hapticsOf(effects), std::vector<BumpHapticEvent>{BumpHapticEvent::recall});
    EXPECT_EQ(linesOf(effects), std::vector<std::string>{"回小窝了。"});
    ASSERT_EQ(session.localPets().size(), 1U);
    EXPECT_EQ(session.localPets()[0].motion.kind, Motion::entering);
    EXPECT_EQ(session.localPets()[0].motion.edge, BumpEdge::right);
    EXPECT_FALSE(session.isHomePetAway());
    EXPECT_TRUE(linesOf(session.tick(0.1, 14.5)).empty());
}

// Without a link there is nobody to ask, so the session puts the pet back itself and sends
// nothing. It enters from just beyond the right edge, and its entry is timed to 1 + 0.65 = 1.65.
TEST(BumpCrossingTest, ARecallWhileNotLinkedBringsThePetHomeAtOnce) {
    SessionUnderTest session;
    session.localPets_.clear();
    session.isHomePetAway_ = true;
    const auto effects = session.recallHomePet(1);
    EXPECT_EQ(linesOf(effects), std::vector<std::string>{"回小窝了。"});
    EXPECT_TRUE(sentOf(effects).empty());
    ASSERT_EQ(session.localPets().size(), 1U);
    EXPECT_EQ(session.localPets()[0].x, 1.04);
    EXPECT_EQ(session.localPets()[0].motionUntil, 1.65);
}

// The link returns after half a second, before the two-second automatic return is due. With no
// handoff open, nothing else would bring the pet back, so linking does it.
TEST(BumpCrossingTest, LinkingAgainWithNoCrossingOpenPutsTheAwayHomePetBack) {
    SessionUnderTest session;
    bumptest::greetAndLink(session);
    session.localPets_.clear();
    session.isHomePetAway_ = true;
    session.receive(envelopeFrom("b", BumpLinkPayload{BumpEdge::left, BumpLinkState::unlinked}, 3), 1);
    session.receive(envelopeFrom("b", BumpLinkPayload{BumpEdge::right, BumpLinkState::linked}, 4), 1.5);
    EXPECT_FALSE(session.isHomePetAway());
    ASSERT_EQ(session.localPets().size(), 1U);
    // Put back at this screen's left (the peer's right) and, in its link pose, drawn just
    // inside the edge and walking in.
    EXPECT_EQ(session.localPets()[0].x, 0.02);
    EXPECT_EQ(session.localPets()[0].motion, BumpPetMotion::walking());
    EXPECT_EQ(session.localPets()[0].targetX, 0.24);
}

// A sleeping pet cannot set off directly. The wake-up carries what comes next, so the exit and its
// edge survive until the animation ends.
TEST(BumpCrossingTest, ARecalledGuestAsleepWakesAndLeavesWhenTheWakeUpEnds) {
    SessionUnderTest session;
    bumptest::greetAndLink(session);
    session.receive(envelopeFrom("b", handoffOf("h-1", petOf("pet-b", "b"), BumpEdge::right), 3), 0);
    // Both pets are put to sleep by hand, since waking the guest must also wake its partner. The
    // home pet gets idle as its next step and stays.
    session.localPets_[0].motion = BumpPetMotion::snuggleSleep(true);
    session.localPets_[0].sleepStartedAt = 0;
    session.localPets_[1].motion = BumpPetMotion::snuggleSleep(false);
    session.localPets_[1].sleepStartedAt = 0;
    session.receive(envelopeFrom("b", BumpBeatPayload{"recall-b-1", BumpBeatKind::recall, "pet-b", std::nullopt}, 4), 5);
    EXPECT_EQ(session.localPets()[1].motion, BumpPetMotion::wakingUp(false, BumpWakeFollowUp::exit(BumpEdge::right)));
    EXPECT_EQ(session.localPets()[0].motion, BumpPetMotion::wakingUp(false, BumpWakeFollowUp::idle()));
    // The host reports the wake-up played: the guest sets off for the peer.
    session.wakeAnimationFinished("pet-b", 6);
    EXPECT_EQ(session.localPets()[1].motion, BumpPetMotion::exiting(BumpEdge::right));
    // The motion alone would only move the pet. The handoff machine must also list it as in flight
    // for the crossing to be tracked.
    EXPECT_TRUE(session.handoffMachine().isPetInFlight("pet-b"));
}

}  // namespace
}  // namespace nappaw
