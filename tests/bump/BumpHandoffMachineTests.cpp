// The handoff machine: exits, sends and re-sends, acknowledgements, duplicates, recalls
// that arrive before their pet, and giving every pet back when the visit ends.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bump/BumpHandoffMachine.hpp"

namespace nappaw {
namespace {

using Event = BumpHandoffEvent;

// The defaults describe the local device's own pet. Tests that need several pets vary only the id,
// so snapshots built from equal arguments can be compared with those in events.
BumpPetSnapshot crossingPet(const std::string& id = "pet-a", const std::string& home = "session-a") {
    return BumpPetSnapshot(id, home, "小林", "团子", "builtin.77art");
}

// A handoff as the other device would send it: the pet's home is session-b, and the entry height
// 0.5 is within the limits, so the constructor leaves it unchanged.
BumpHandoffPayload incoming(const std::string& handoffId, const std::string& petId = "pet-b") {
    return BumpHandoffPayload(handoffId, crossingPet(petId, "session-b"), BumpEdge::left, 0.5, BumpCrossStyle::walk);
}

TEST(BumpHandoffMachineTest, AHandoffIsResentTwiceThenGivenUp) {
    BumpHandoffMachine machine;
    ASSERT_TRUE(machine.beginExit(crossingPet(), BumpEdge::right, 0.5, BumpCrossStyle::jump));
    // Starting the handoff moves the pet from the exiting map to the awaiting one. It counts as in
    // flight throughout, and the style given at the exit is carried into the payload.
    auto payload = machine.startHandoff("pet-a", "h-1", BumpEdge::left, 0.0);
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(payload->handoffId, "h-1");
    EXPECT_EQ(payload->entryEdge, BumpEdge::left);
    EXPECT_EQ(payload->style, BumpCrossStyle::jump);
    EXPECT_TRUE(machine.exitingByPetId.empty());
    EXPECT_TRUE(machine.isPetInFlight("pet-a"));

    EXPECT_TRUE(machine.tick(0.5).empty());
    // The first send counts as attempt one, so the tick at 0.8 makes it two and the one at 1.6
    // three. Each resend repeats the same payload and id, which lets the receiver spot duplicates.
    EXPECT_EQ(machine.tick(0.8), std::vector<Event>{Event::SendHandoff{*payload}});
    EXPECT_EQ(machine.awaitingAckByHandoffId.at("h-1").attempts, 2);
    EXPECT_EQ(machine.tick(1.6), std::vector<Event>{Event::SendHandoff{*payload}});
    EXPECT_EQ(machine.awaitingAckByHandoffId.at("h-1").attempts, 3);
    // After three unanswered attempts the pet comes back at the edge and height where it left
    // (right, 0.5), not at the entry edge of the payload. The inner parentheses keep the macro
    // from splitting its arguments at the commas.
    EXPECT_EQ(machine.tick(2.4), std::vector<Event>{(Event::HandoffFailedReturn{crossingPet(), BumpEdge::right, 0.5})});
    EXPECT_TRUE(machine.awaitingAckByHandoffId.empty());
    // An acknowledgement that comes after giving up finds no entry and yields no event, so a pet
    // already returned is not also confirmed as gone.
    EXPECT_EQ(machine.receiveAck("h-1"), std::nullopt);
    EXPECT_FALSE(machine.isPetInFlight("pet-a"));
}

TEST(BumpHandoffMachineTest, AnAcknowledgementBetweenResendsConfirmsTheCrossing) {
    BumpHandoffMachine machine;
    machine.beginExit(crossingPet(), BumpEdge::right, 0.5, BumpCrossStyle::walk);
    machine.startHandoff("pet-a", "h-1", BumpEdge::left, 0.0);
    EXPECT_EQ(machine.tick(0.8).size(), 1u);
    // The acknowledgement matches by handoff id, not by attempt, so it settles the crossing after
    // a resend too. Later ticks then have nothing to send or return.
    EXPECT_EQ(machine.receiveAck("h-1"), std::optional<Event>(Event::HandoffConfirmed{"pet-a"}));
    EXPECT_TRUE(machine.tick(1.6).empty());
    EXPECT_TRUE(machine.tick(5.0).empty());
}

TEST(BumpHandoffMachineTest, ExitsAreRecordedOncePerPetAndOnlyAnExitStartsAHandoff) {
    BumpHandoffMachine machine;
    // Without a recorded exit there is no snapshot to send, so the call yields no payload and
    // leaves nothing to wait for.
    EXPECT_EQ(machine.startHandoff("pet-a", "h-0", BumpEdge::left, 0), std::nullopt);
    EXPECT_TRUE(machine.awaitingAckByHandoffId.empty());

    EXPECT_TRUE(machine.beginExit(crossingPet(), BumpEdge::right, 0.95, BumpCrossStyle::walk));
    // The refused second exit must not overwrite the first. The entry height shows this: 0.95 from
    // the first exit is clamped to 0.85, while 0.3 from the second would have stayed 0.3.
    EXPECT_FALSE(machine.beginExit(crossingPet(), BumpEdge::left, 0.3, BumpCrossStyle::walk));
    EXPECT_EQ(machine.startHandoff("pet-a", "h-1", BumpEdge::left, 0)->entryY, 0.85);
    // Still awaiting its acknowledgement: not again.
    EXPECT_FALSE(machine.beginExit(crossingPet(), BumpEdge::right, 0.5, BumpCrossStyle::walk));

    EXPECT_TRUE(machine.beginExit(crossingPet("pet-c"), BumpEdge::right, 0.1, BumpCrossStyle::walk));
    // The lower limit works the same way: an exit at 0.1 enters at 0.2.
    EXPECT_EQ(machine.startHandoff("pet-c", "h-2", BumpEdge::left, 0)->entryY, 0.2);
}

TEST(BumpHandoffMachineTest, ARepeatedHandoffIsAcknowledgedButNotAcceptedTwice) {
    BumpHandoffMachine machine;
    const auto payload = incoming("h-1");
    EXPECT_EQ(machine.receive(payload, 0),
              (std::vector<Event>{Event::SendAck{"h-1"},
                                  Event::AcceptIncomingPet{payload.pet, BumpEdge::left, 0.5, BumpCrossStyle::walk}}));
    // The repeat is acknowledged again because the sender resends until an acknowledgement reaches
    // it. Accepting again would put the same pet on stage twice.
    EXPECT_EQ(machine.receive(payload, 0.8), std::vector<Event>{Event::SendAck{"h-1"}});
}

TEST(BumpHandoffMachineTest, OnlyTheNewestSixtyFourHandoffIdsAreRemembered) {
    BumpHandoffMachine machine;
    machine.receive(incoming("h-first"), 0);
    // Together with h-first these are 65 ids, one over the limit, so the oldest is dropped. That
    // is why h-first then yields two events, acknowledgement and acceptance, as if it were new.
    for (int i = 0; i < 64; ++i) machine.receive(incoming("h-" + std::to_string(i)), 0);
    EXPECT_EQ(machine.acceptedHandoffIds.size(), BumpHandoffMachine::maxAcceptedHandoffIds);
    EXPECT_EQ(machine.receive(incoming("h-first"), 1).size(), 2u);
}

TEST(BumpHandoffMachineTest, ARecallWithinTheGraceBouncesTheArrivingPet) {
    BumpHandoffMachine machine;
    machine.noteIncomingRecall("pet-b", 10.0);
    const auto payload = incoming("h-1");
    // The pet arrives 2.9 s after its recall and is sent straight back. The handoff is still
    // acknowledged, or the sender would resend it, and the recall is used up.
    EXPECT_EQ(machine.receive(payload, 12.9),
              (std::vector<Event>{Event::SendAck{"h-1"},
                                  Event::BounceIncomingPetImmediately{payload.pet, BumpEdge::left, 0.5}}));
    EXPECT_TRUE(machine.pendingIncomingRecalls.empty());

    BumpHandoffMachine late;
    late.noteIncomingRecall("pet-b", 10.0);
    // At 3.1 s the recall is too old to bounce the pet. Receiving only ignores it; the next tick
    // removes it.
    EXPECT_NE(late.receive(payload, 13.1).back().as<Event::AcceptIncomingPet>(), nullptr);
    EXPECT_TRUE(late.pendingIncomingRecalls.contains("pet-b"));
    late.tick(13.1);
    EXPECT_TRUE(late.pendingIncomingRecalls.empty());
}

TEST(BumpHandoffMachineTest, AbandoningGivesEveryPetBackPendingExitsFirst) {
    BumpHandoffMachine machine;
    machine.beginExit(crossingPet("pet-z"), BumpEdge::left, 0.4, BumpCrossStyle::walk);
    machine.startHandoff("pet-z", "h-1", BumpEdge::right, 0);
    machine.beginExit(crossingPet("pet-a"), BumpEdge::right, 0.3, BumpCrossStyle::walk);
    machine.noteIncomingRecall("pet-b", 0);
    machine.receive(incoming("h-9"), 0);

    // The order depends on the stage reached, not on time: pet-z left first but already awaits its
    // acknowledgement, so pet-a, still exiting, comes before it. Each returns at its own exit edge
    // and height.
    EXPECT_EQ(machine.abandonAll(),
              (std::vector<Event>{Event::HandoffFailedReturn{crossingPet("pet-a"), BumpEdge::right, 0.3},
                                  Event::HandoffFailedReturn{crossingPet("pet-z"), BumpEdge::left, 0.4}}));
    EXPECT_TRUE(machine.exitingByPetId.empty());
    EXPECT_TRUE(machine.awaitingAckByHandoffId.empty());
    // Accepted ids survive the abandoning, so a late resend of h-9 is still known as a duplicate.
    EXPECT_EQ(machine.acceptedHandoffIds.size(), 1u);
}

TEST(BumpHandoffMachineTest, OnlyAPetsOwnHomeMayRecallIt) {
    const BumpPetSnapshot guest = crossingPet("pet-b", "session-b");
    // The sender of the recall must be the guest's home session. The last two arguments are the
    // local session and its own pet, which no recall may take.
    EXPECT_TRUE(BumpHandoffMachine::acceptsRecall(guest, "session-b", "session-a", "pet-a"));
    EXPECT_FALSE(BumpHandoffMachine::acceptsRecall(guest, "session-a", "session-a", "pet-a"));
    // The home matches the sender here, but the pet carries the local pet's id, and that alone is
    // enough to refuse.
    EXPECT_FALSE(BumpHandoffMachine::acceptsRecall(crossingPet("pet-a", "session-b"), "session-b", "session-a",
                                                   "pet-a"));
    EXPECT_FALSE(BumpHandoffMachine::acceptsRecall(guest, "session-c", "session-a", "pet-a"));
}

}  // namespace
}  // namespace nappaw
