// One device's side of a visit: the hello and envelope numbering, ignored envelopes, the
// pair-code confirmation, linking, separating, friends, host settings, beat de-duplication
// and its bound, and two sessions wired to each other through the wire format.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BumpSessionTestSupport.hpp"

namespace nappaw {
namespace {

using bumptest::envelopeFrom;
using bumptest::helloFrom;
using bumptest::linesOf;
using bumptest::SessionUnderTest;
using bumptest::sentOf;
using bumptest::sentPayloads;
using Stage = BumpConnectionStage::Case;

// The list to append is taken by value, so a temporary result can be passed directly.
void appendAll(BumpSessionEffects& into, BumpSessionEffects more) { into.insert(into.end(), more.begin(), more.end()); }

// The hello carries the session id, the home pet, the friend id and the ultra-wideband flag given
// to the constructor. Starting also counts as an interaction, so idle time runs from 3.
TEST(BumpVisitSessionTest, StartSaysHelloAsTheFirstEnvelope) {
    SessionUnderTest session("a", bumptest::petOf("pet-a", "a"), "friend-a", false);
    const auto effects = session.start(3);
    ASSERT_EQ(effects.size(), 1U);
    const auto sent = sentOf(effects);
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].seq, 1);
    EXPECT_EQ(sent[0].v, 1);
    EXPECT_EQ(sent[0].senderSessionId, "a");
    EXPECT_EQ(sent[0].message, BumpMessage(BumpHelloPayload{"a", session.homePet(), "friend-a", false}));
    EXPECT_EQ(session.lastInteractionAt(), 3);
    // Whatever the next message, it takes the next number.
    session.receive(envelopeFrom("b", helloFrom("b", "pet-b")), 4);
    // A friend request needs a known peer, which is why the hello from "b" comes first. Number 2
    // also shows that receiving that hello used up no number of its own.
    EXPECT_EQ(sentOf(session.sendFriendRequest("code", 5))[0].seq, 2);
}

// The first envelope carries version 2 and the second this session's own id as its sender. Both
// are dropped before any state is touched: the interaction time stays 0 although they arrive at 7.
TEST(BumpVisitSessionTest, AnotherVersionOrAnEchoChangesNothing) {
    SessionUnderTest session;
    for (const auto& envelope : {BumpEnvelope{2, 1, "b", helloFrom("b", "pet-b")},
                                 BumpEnvelope{1, 1, "a", helloFrom("a", "pet-x")}}) {
        EXPECT_TRUE(session.receive(envelope, 7).empty());
        EXPECT_FALSE(session.hasPeer());
        EXPECT_EQ(session.stage().kind, Stage::searching);
        EXPECT_EQ(session.lastInteractionAt(), 0);
    }
}

TEST(BumpVisitSessionTest, SeveralDevicesNearbyWaitForThePairCodeBeforeLinking) {
    SessionUnderTest session;
    session.setDiscoveredPeerCount(2);
    session.receive(envelopeFrom("b", helloFrom("b", "pet-b")), 1);
    EXPECT_EQ(session.stage(), BumpConnectionStage::confirmingMultiPeer("58", "阿青家的 豆包"));
    EXPECT_EQ(session.pairCode(), "58");

    // The peer's link is remembered but not acted on. Its right edge is stored as left, because
    // touching devices meet at opposite edges.
    EXPECT_TRUE(session.receive(envelopeFrom("b", BumpLinkPayload{BumpEdge::right, BumpLinkState::linked}), 2).empty());
    EXPECT_EQ(session.pendingPeerLinkEdge(), BumpEdge::left);
    EXPECT_EQ(session.stage().kind, Stage::confirmingMultiPeer);
    // Distance samples and manual bumps wait too.
    EXPECT_TRUE(session.manualBump(2.5).empty());

    // The remembered edge wins over the session's own choice: "a" would take the right edge by
    // itself, but links on the left to match what "b" has already announced.
    const auto effects = session.confirmPairCode(3);
    ASSERT_FALSE(effects.empty());
    // This assertion guards the dereference below: as returns a null pointer when the effect is of
    // another kind.
    ASSERT_NE(effects[0].as<BumpSessionEffect::Send>(), nullptr);
    EXPECT_EQ(effects[0].as<BumpSessionEffect::Send>()->envelope.message,
              BumpMessage(BumpLinkPayload{BumpEdge::left, BumpLinkState::linked}));
    EXPECT_EQ(session.stage().kind, Stage::linked);
    EXPECT_EQ(session.localEdge(), BumpEdge::left);
    EXPECT_FALSE(session.pendingPeerLinkEdge().has_value());
    // The confirmation is consumed by the first call, so a second one has no effects and sends no
    // duplicate link.
    EXPECT_TRUE(session.confirmPairCode(4).empty());
}

// A meet is recorded when the peer gives a usable friend id. A missing id and an empty one are
// treated alike, and both still link with the same six effects.
TEST(BumpVisitSessionTest, LinkingShowsThePeerAndRecordsTheMeetOnce) {
    for (const std::optional<std::string>& friendId : {std::optional<std::string>{}, std::optional<std::string>{""},
                                                       std::optional<std::string>{"friend-b"}}) {
        SessionUnderTest session;
        session.receive(envelopeFrom("b", helloFrom("b", "pet-b", friendId)), 0);
        const auto effects = session.manualBump(1);
        const bool expectMeet = friendId && !friendId->empty();

        // The whole list is compared, so the order counts too: the link envelope comes first and
        // the meet, if there is one, last. The session was not started, so the link takes number
        // 1.
        BumpSessionEffects expected{
            BumpSessionEffect::send(BumpEnvelope{1, 1, "a", BumpLinkPayload{BumpEdge::right, BumpLinkState::linked}}),
            BumpSessionEffect::haptic(BumpHapticEvent::linkSnap),
            BumpSessionEffect::doneTag(),
            BumpSessionEffect::noseMark(BumpEdge::right),
            BumpSessionEffect::nameStrip("阿青家的 豆包"),
            BumpSessionEffect::paperLine("咚！鼻子冰冰的。"),
        };
        if (expectMeet) expected.push_back(BumpSessionEffect::friendMeet("friend-b", "bump-a-b"));
        EXPECT_EQ(effects, expected);
        EXPECT_EQ(session.localPets_.front().motion, BumpPetMotion::noseboop());

        // Unlinked and linked again: no second meet.
        session.receive(envelopeFrom("b", BumpLinkPayload{BumpEdge::left, BumpLinkState::unlinked}, 2), 2);
        EXPECT_EQ(session.stage().kind, Stage::separated);
        const auto again = session.manualBump(3);
        // The parameter is generic, so its type is dependent and the template keyword is needed
        // for the call to as to parse.
        EXPECT_EQ(std::ranges::count_if(again, [](const auto& e) { return e.template as<BumpSessionEffect::RecordFriendMeet>() != nullptr; }),
                  0);
    }
}

// Each side works out its edge and the meet id without asking the other. The id puts the two
// session ids in the same order on both devices; otherwise one visit would be recorded as
// "bump-a-b" here and "bump-b-a" there.
TEST(BumpVisitSessionTest, TheTwoSidesChooseOppositeEdgesAndTheSameMeetId) {
    SessionUnderTest a("a");
    SessionUnderTest b("b", "pet-b");
    a.receive(envelopeFrom("b", helloFrom("b", "pet-b")), 0);
    b.receive(envelopeFrom("a", helloFrom("a", "pet-a")), 0);
    EXPECT_EQ(a.coordinatorEdge(), BumpEdge::right);
    EXPECT_EQ(b.coordinatorEdge(), BumpEdge::left);
    EXPECT_EQ(a.meetSessionId("b"), "bump-a-b");
    EXPECT_EQ(b.meetSessionId("a"), "bump-a-b");
}

// A new hello from a linked peer restarts the greeting, so the old link is dropped and has to be
// made again.
TEST(BumpVisitSessionTest, AHelloWhileLinkedGoesBackToApproaching) {
    SessionUnderTest session;
    bumptest::greetAndLink(session);
    ASSERT_TRUE(session.isLinked());
    session.receive(envelopeFrom("b", helloFrom("b", "pet-b"), 3), 1);
    EXPECT_EQ(session.stage().kind, Stage::approaching);
}

TEST(BumpVisitSessionTest, ABeatSeenWithinTheWindowIsDropped) {
    struct Case {
        double gapSeconds;
        bool handledTwice;
    };
    // The repeat has the same beat id but a new envelope number, so duplicates are recognised by
    // the beat id. After 0.6 s the repeat is still dropped; after 0.61 s it is handled as new.
    for (const auto& [gap, twice] : {Case{0.6, false}, Case{0.61, true}}) {
        SessionUnderTest session;
        bumptest::greetAndLink(session);
        const BumpBeatPayload beat{"boop-b-1", BumpBeatKind::noseboop, std::nullopt, std::nullopt};
        EXPECT_FALSE(session.receive(envelopeFrom("b", beat, 3), 10).empty());
        EXPECT_EQ(session.receive(envelopeFrom("b", beat, 4), 10 + gap).empty(), !twice);
    }
}

// The 200 ids arrive within 0.2 s, well inside the 0.6 s window, so forgetting them by age would
// keep them all. A cap on the count is needed as well. The closing check sends flood-199 again as
// a friend acceptance, a kind that has effects when handled, so an empty result shows it was
// dropped.
TEST(BumpVisitSessionTest, SeenBeatIdsStayBoundedWhateverThePeerSends) {
    SessionUnderTest session;
    bumptest::greetAndLink(session);
    for (int i = 0; i < 200; ++i) {
        const BumpBeatPayload beat{"flood-" + std::to_string(i), BumpBeatKind::friendRequest, std::nullopt, "code"};
        session.receive(envelopeFrom("b", beat, 3 + i), 1 + i * 0.001);
        // The bound is checked after each envelope and not just at the end, so the set may not
        // overshoot even for a moment.
        EXPECT_LE(session.seenBeatIds().size(), BumpVisitSession::maxSeenBeatIds);
    }
    // The newest are the ones kept.
    EXPECT_TRUE(session.seenBeatIds().contains("flood-199"));
    EXPECT_FALSE(session.seenBeatIds().contains("flood-0"));
    // The window still drops an immediate repeat of a kept one.
    EXPECT_TRUE(session.receive(envelopeFrom("b", BumpBeatPayload{"flood-199", BumpBeatKind::friendAccept,
                                                                  std::nullopt, std::nullopt}),
                                1.2)
                    .empty());
}

TEST(BumpVisitSessionTest, FriendsAreAddedOnce) {
    SessionUnderTest session;
    EXPECT_TRUE(session.sendFriendRequest("code", 1).empty());  // no peer yet
    bumptest::greetAndLink(session);
    session.receive(envelopeFrom("b", BumpBeatPayload{"friend-b-1", BumpBeatKind::friendRequest, std::nullopt, "inv"}), 2);
    EXPECT_EQ(session.pendingFriendInviteFromPeer(), "inv");
    const auto request = sentPayloads<BumpBeatPayload>(session.sendFriendRequest("mine", 3));
    ASSERT_EQ(request.size(), 1U);
    // The id ends in 1 although an earlier request was tried without a peer: the refused attempt
    // used up no number.
    EXPECT_EQ(request[0], (BumpBeatPayload{"friend-a-1", BumpBeatKind::friendRequest, std::nullopt, "mine"}));

    const BumpSessionEffects added{BumpSessionEffect::haptic(BumpHapticEvent::friendAdded), BumpSessionEffect::doneTag()};
    // An acceptance completes the friendship and clears the pending invite. From then on
    // markFriendAdded and further requests do nothing, which keeps the haptic and the done tag
    // from being repeated.
    EXPECT_EQ(session.receive(envelopeFrom("b", BumpBeatPayload{"acc-1", BumpBeatKind::friendAccept, {}, {}}), 4), added);
    EXPECT_FALSE(session.pendingFriendInviteFromPeer().has_value());
    EXPECT_TRUE(session.markFriendAdded().empty());
    EXPECT_TRUE(session.sendFriendRequest("mine", 5).empty());
}

// Width is held between 0.22 and 0.46 and speed between 0.08 and 0.85. A speed that is absent, not
// finite or as low as 0.05 is ignored and leaves the starting 0.36, whereas 0.06 is accepted and
// raised to 0.08. A width that is not a number becomes the lower bound.
TEST(BumpVisitSessionTest, StageMetricsAreKeptWithinTheirRanges) {
    struct Case {
        double width;
        std::optional<double> speed;
        double expectedWidth;
        double expectedSpeed;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Comparisons with NaN are false, so a plain clamp can let it through and spread it into
    // positions; it needs a check of its own.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& c : {Case{0.1, std::nullopt, 0.22, 0.36}, Case{0.5, 0.9, 0.46, 0.85}, Case{0.3, 0.05, 0.3, 0.36},
                          Case{nan, inf, 0.22, 0.36}, Case{0.3, nan, 0.3, 0.36}, Case{0.3, 0.06, 0.3, 0.08}}) {
        SessionUnderTest session;
        session.updateStageMetrics(c.width, c.speed);
        EXPECT_EQ(session.config().petBodyNormalizedWidth, c.expectedWidth);
        EXPECT_EQ(session.config().walkSpeedNormalizedPerSec, c.expectedSpeed);
    }
}

// Ultra-wideband counts as active when both devices have it, and here the peer does but this one
// does not. The samples at 0.05 span a full second, longer than the touch that links in the next
// test, and still change nothing.
TEST(BumpVisitSessionTest, WithoutUltraWidebandOnlyAManualBumpLinks) {
    SessionUnderTest session("a", "pet-a", false);
    EXPECT_EQ(session.distanceFilter().tier(), BumpProximityTier::unavailable());
    session.receive(envelopeFrom("b", helloFrom("b", "pet-b", std::nullopt, true)), 0);
    EXPECT_FALSE(session.uwbActive());
    EXPECT_TRUE(session.updateDistance(0.05, 1).empty());
    EXPECT_TRUE(session.updateDistance(0.05, 2).empty());
    EXPECT_EQ(session.stage().kind, Stage::approaching);
    EXPECT_FALSE(session.approachHaptic().has_value());
    EXPECT_FALSE(session.manualBump(3).empty());
    EXPECT_TRUE(session.isLinked());
}

TEST(BumpVisitSessionTest, DistanceSamplesLookOutLinkOnAHeldTouchAndSeparate) {
    SessionUnderTest session("a", "pet-a", true);
    EXPECT_TRUE(session.updateDistance(0.45, 0.5).empty());  // no peer yet
    session.receive(envelopeFrom("b", helloFrom("b", "pet-b", std::nullopt, true)), 0.5);
    ASSERT_TRUE(session.uwbActive());

    // The first close sample starts the approach: one line, and a lookout toward the right edge
    // that lasts 2 s, from 1.0 to 3.0.
    EXPECT_EQ(linesOf(session.updateDistance(0.45, 1.0)), std::vector<std::string>{"边上有人。"});
    EXPECT_EQ(session.localPets_.front().motion, BumpPetMotion::lookout(BumpEdge::right));
    EXPECT_EQ(session.localPets_.front().motionUntil, 3.0);
    ASSERT_TRUE(session.approachHaptic().has_value());
    EXPECT_NEAR(session.approachHaptic()->proximity, 0.35 / 0.65, 1e-12);
    EXPECT_TRUE(session.updateDistance(0.4, 1.1).empty());  // the line once per approach

    EXPECT_TRUE(session.updateDistance(0.1, 2.0).empty());  // the touch must hold
    // The touch that began at 2.0 has lasted 0.4 s here, which is enough to link. A single close
    // sample does not, so one stray reading cannot join two devices.
    const auto linked = session.updateDistance(0.1, 2.4);
    ASSERT_FALSE(linked.empty());
    EXPECT_EQ(linked[0], BumpSessionEffect::send(BumpEnvelope{1, 1, "a", BumpLinkPayload{BumpEdge::right, BumpLinkState::linked}}));
    EXPECT_TRUE(session.isLinked());
    EXPECT_FALSE(session.approachHaptic().has_value());

    // Flipping reports the other edge.
    const auto flipped = session.flipEdge(2.5);
    // The flip is announced as a linked message with the new edge, so no unlink is sent and the
    // link itself stays up.
    EXPECT_EQ(sentPayloads<BumpLinkPayload>(flipped), (std::vector<BumpLinkPayload>{{BumpEdge::left, BumpLinkState::linked}}));
    EXPECT_EQ(session.localEdge(), BumpEdge::left);

    EXPECT_TRUE(session.updateDistance(0.6, 3.0).empty());  // the separation must hold
    const auto apart = session.updateDistance(0.6, 4.0);
    // The unlink names the left edge because the flip moved the link there; the same edge is kept
    // as the last broken one.
    EXPECT_EQ(sentPayloads<BumpLinkPayload>(apart), (std::vector<BumpLinkPayload>{{BumpEdge::left, BumpLinkState::unlinked}}));
    EXPECT_EQ(linesOf(apart), std::vector<std::string>{"哎，怎么走远了。"});
    EXPECT_EQ(session.stage().kind, Stage::separated);
    EXPECT_EQ(session.lastBrokenEdge(), BumpEdge::left);
    // There is no edge to flip once the devices have separated, so the call returns nothing and
    // tells the peer nothing.
    EXPECT_TRUE(session.flipEdge(4.5).empty());

    // Coming close again starts a new approach with its line.
    EXPECT_EQ(linesOf(session.updateDistance(0.45, 5.0)), std::vector<std::string>{"边上有人。"});
    EXPECT_EQ(session.stage().kind, Stage::approaching);
}

TEST(BumpVisitSessionTest, CloseSaysByeOnlyToAKnownPeerAndAlwaysResets) {
    SessionUnderTest session;
    // A negative device count is stored as 0.
    session.setDiscoveredPeerCount(-3);
    EXPECT_EQ(session.discoveredPeerCount(), 0);
    // Without a peer there is nobody to say bye to, yet the stage is reset and the interaction
    // time is updated to 5.
    EXPECT_TRUE(session.close(BumpByeReason::userClosed, 5).empty());
    EXPECT_EQ(session.stage().kind, Stage::searching);
    EXPECT_EQ(session.lastInteractionAt(), 5);

    bumptest::greetAndLink(session, 6);
    const auto effects = session.close(BumpByeReason::userClosed, 7);
    EXPECT_EQ(sentPayloads<BumpByePayload>(effects), std::vector<BumpByePayload>{{BumpByeReason::userClosed}});
    EXPECT_FALSE(session.hasPeer());
    EXPECT_EQ(session.stage().kind, Stage::searching);
    // With the peer forgotten, the title falls back to a general one instead of keeping the last
    // pet's name.
    EXPECT_EQ(session.peerPetTitle(), "朋友的猫");
}

TEST(BumpVisitSessionTest, SeparatingLooksTowardTheBrokenEdgeAndDropsTheGuest) {
    SessionUnderTest session;
    bumptest::greetAndLink(session);
    session.receive(envelopeFrom("b", BumpHandoffPayload{"h-1", bumptest::petOf("pet-b", "b"), BumpEdge::right, 0.5,
                                                         BumpCrossStyle::walk}, 3),
                    1);
    // The guest has to be on the stage before the loss, or the later count of 1 would prove
    // nothing.
    ASSERT_EQ(session.localPets().size(), 2U);
    const auto effects = session.peerLost(2);
    EXPECT_EQ(bumptest::hapticsOf(effects), std::vector<BumpHapticEvent>{BumpHapticEvent::separated});
    EXPECT_EQ(linesOf(effects), std::vector<std::string>{"哎，怎么走远了。"});
    // The peer can no longer be reached, so no unlink is sent. Unlike a separation by distance,
    // which keeps the peer and ends in separated, a loss goes back to searching.
    EXPECT_TRUE(sentOf(effects).empty());
    EXPECT_EQ(session.localPets().size(), 1U);
    EXPECT_EQ(session.stage().kind, Stage::searching);
}

// --- Two sessions wired to each other through the wire format --------------------------

class WiredPair {
public:
    SessionUnderTest a{"a", "pet-a"};
    SessionUnderTest b{"b", "pet-b"};
    // Both sessions read this one clock, so neither runs ahead of the other.
    double now = 0;
    // When set, the next envelope of that kind from that side is lost.
    bool dropNextAckFromB = false;
    // Repeats are recorded too, which lets a test count how often a handoff was sent.
    std::vector<BumpEnvelope> handoffsSentByA;

    // Delivers every envelope among the effects to the other side (encoded and decoded like
    // a real transport), and that side's answers back, until nothing is left to deliver.
    void deliver(BumpSessionEffects fromA, BumpSessionEffects fromB = {}) {
        // The limit of 20 rounds ends the exchange even if the two sides keep answering each
        // other.
        for (int round = 0; round < 20 && (!fromA.empty() || !fromB.empty()); ++round) {
            BumpSessionEffects nextA;
            BumpSessionEffects nextB;
            for (const auto& envelope : sentOf(fromA)) {
                if (std::holds_alternative<BumpHandoffPayload>(envelope.message)) handoffsSentByA.push_back(envelope);
                // Answers are collected for the next round instead of being delivered at once, so
                // both sides' envelopes of one round go out before any reply to them.
                appendAll(nextB, b.receive(roundTrip(envelope), now));
            }
            for (const auto& envelope : sentOf(fromB)) {
                if (dropNextAckFromB && std::holds_alternative<BumpAckPayload>(envelope.message)) {
                    // The flag clears itself, so exactly one acknowledgement is lost. By then "b"
                    // has already taken the pet, and "a" does not know it.
                    dropNextAckFromB = false;
                    continue;
                }
                appendAll(nextA, a.receive(roundTrip(envelope), now));
            }
            fromA = std::move(nextA);
            fromB = std::move(nextB);
        }
    }

    void tick(double dt) {
        now += dt;
        // Both sessions tick before anything is delivered, so what "a" sends in a tick reaches "b"
        // after its own tick for the same time.
        auto fromA = a.tick(dt, now);
        auto fromB = b.tick(dt, now);
        deliver(std::move(fromA), std::move(fromB));
    }

private:
    static BumpEnvelope roundTrip(const BumpEnvelope& envelope) {
        auto decoded = decodeBumpEnvelope(encodeBumpEnvelope(envelope));
        EXPECT_TRUE(decoded.has_value());
        // If decoding fails, the expectation records it and the original envelope is passed on, so
        // the rest of the scenario still runs.
        return decoded.value_or(envelope);
    }
};

TEST(BumpVisitSessionTest, TwoSessionsHelloLinkHandOffWithALostAckRecallAndSayBye) {
    WiredPair pair;
    pair.deliver(pair.a.start(0), pair.b.start(0));
    EXPECT_EQ(pair.a.stage().kind, Stage::approaching);
    EXPECT_EQ(pair.b.stage().kind, Stage::approaching);
    EXPECT_EQ(pair.a.pairCode(), pair.b.pairCode());

    // Only "a" is bumped. "b" links because of the envelope it receives and takes the opposite
    // edge.
    pair.deliver(pair.a.manualBump(0.5));
    ASSERT_TRUE(pair.a.isLinked());
    ASSERT_TRUE(pair.b.isLinked());
    EXPECT_EQ(pair.a.localEdge(), BumpEdge::right);
    EXPECT_EQ(pair.b.localEdge(), BumpEdge::left);

    // a's pet walks out to the right; b's first acknowledgement is lost.
    pair.dropNextAckFromB = true;
    pair.deliver(pair.a.sendPetAcross(std::nullopt, std::nullopt, pair.now));
    // The pet counts as away once its handoff is acknowledged, not when it reaches the edge, so
    // the loop of up to 6 s covers the walk, the lost answer and the repeat.
    for (int i = 0; i < 60 && !pair.a.isHomePetAway(); ++i) pair.tick(0.1);
    ASSERT_TRUE(pair.a.isHomePetAway());
    ASSERT_EQ(pair.handoffsSentByA.size(), 2U);  // the second send got its ack
    // The messages are compared without their envelopes. The repeat must carry the same handoff id
    // so that "b" can recognise it: it acknowledges again but keeps one accepted id and one guest.
    EXPECT_EQ(pair.handoffsSentByA[0].message, pair.handoffsSentByA[1].message);
    EXPECT_EQ(pair.a.localPets().size(), 0U);
    ASSERT_EQ(pair.b.localPets().size(), 2U);
    EXPECT_EQ(pair.b.localPets()[1].petId(), "pet-a");
    EXPECT_EQ(pair.b.localPets()[1].motion.kind, BumpPetMotion::Case::entering);
    EXPECT_EQ(pair.b.handoffMachine().acceptedHandoffIds.size(), 1U);

    // Let it settle on b, then call it home from a.
    for (int i = 0; i < 20; ++i) pair.tick(0.1);
    // The recall is a beat that asks "b" to send the pet back. It stays away from "a" while it
    // walks out over there, and returns through a handoff in the other direction.
    const auto recall = pair.a.recallHomePet(pair.now);
    EXPECT_EQ(sentPayloads<BumpBeatPayload>(recall).size(), 1U);
    pair.deliver(recall);
    EXPECT_EQ(pair.b.localPets()[1].motion.kind, BumpPetMotion::Case::exiting);
    for (int i = 0; i < 60 && pair.a.isHomePetAway(); ++i) pair.tick(0.1);
    EXPECT_FALSE(pair.a.isHomePetAway());
    ASSERT_EQ(pair.a.localPets().size(), 1U);
    EXPECT_EQ(pair.a.localPets()[0].petId(), "pet-a");
    ASSERT_EQ(pair.b.localPets().size(), 1U);
    EXPECT_EQ(pair.b.localPets()[0].petId(), "pet-b");

    pair.deliver(pair.a.close(BumpByeReason::userClosed, pair.now));
    EXPECT_EQ(pair.a.stage().kind, Stage::searching);
    EXPECT_EQ(pair.b.stage().kind, Stage::searching);
    EXPECT_FALSE(pair.b.hasPeer());
}

TEST(BumpVisitSessionTest, AHandoffNeverAcknowledgedIsSentThreeTimesThenThePetComesBack) {
    WiredPair pair;
    pair.deliver(pair.a.start(0), pair.b.start(0));
    pair.deliver(pair.a.manualBump(0.5));
    // Every acknowledgement from b is lost.
    BumpSessionEffects fromA = pair.a.sendPetAcross(std::nullopt, std::nullopt, pair.now);
    int handoffSends = 0;
    bool returned = false;
    for (int i = 0; i < 80 && !returned; ++i) {
        pair.now += 0.1;
        // Here "a" is ticked directly and its envelopes are not passed to "b", so no
        // acknowledgement can come back.
        appendAll(fromA, pair.a.tick(0.1, pair.now));
        for (const auto& envelope : sentOf(fromA)) {
            if (std::holds_alternative<BumpHandoffPayload>(envelope.message)) ++handoffSends;
        }
        // Without clearing, the next round would count the same sends again.
        fromA.clear();
        // The waiting list is also empty while the pet is still walking out, so at least one send
        // is required before emptiness means that "a" has given up.
        returned = pair.a.handoffMachine().awaitingAckByHandoffId.empty() && handoffSends > 0;
    }
    // The three sends are the first one and two repeats.
    EXPECT_EQ(handoffSends, 3);
    EXPECT_FALSE(pair.a.isHomePetAway());
    ASSERT_EQ(pair.a.localPets().size(), 1U);
    // The pet is back on its own stage and heads for the middle. The target is checked instead of
    // x because it may still be walking there.
    EXPECT_EQ(pair.a.localPets()[0].targetX, 0.5);
}

}  // namespace
}  // namespace nappaw
