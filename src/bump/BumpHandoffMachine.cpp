/*
 * Tracks pets crossing to and from the peer device and answers with events the caller acts on. On
 * the way out, beginExit records the pet, startHandoff moves that record into the waiting map, and
 * receiveAck, tick or abandonAll ends it. On the way in, receive checks the handoff id against
 * those already accepted and the pet against the noted recalls. All times must come from one
 * clock, because they are subtracted from each other, and re-sends happen only when tick is
 * called.
 */
#include "bump/BumpHandoffMachine.hpp"

#include <algorithm>

namespace nappaw {

namespace {

// Ticks scheduled exactly one time-out apart must see it elapsed: 2.4 − 1.6 is a hair below
// 0.8 in binary floating point.
constexpr double kTimeSlackSeconds = 1e-9;

}  // namespace

BumpHandoffMachine::BumpHandoffMachine(BumpHandoffConfig config) : config(config) {}

bool BumpHandoffMachine::isPetInFlight(std::string_view petId) const {
    // Exits are keyed by pet id and can be looked up directly; the waiting map is keyed by handoff
    // id, so the pet has to be searched for.
    if (exitingByPetId.contains(petId)) return true;
    return std::ranges::any_of(awaitingAckByHandoffId,
                               [&](const auto& entry) { return entry.second.payload.pet.petId == petId; });
}

bool BumpHandoffMachine::beginExit(const BumpPetSnapshot& pet, BumpEdge exitEdge, double y, BumpCrossStyle style) {
    if (isPetInFlight(pet.petId)) return false;
    exitingByPetId.insert_or_assign(pet.petId, PendingExit{pet, exitEdge, y, style});
    return true;
}

std::optional<BumpHandoffPayload> BumpHandoffMachine::startHandoff(std::string_view petId,
                                                                   const std::string& handoffId, BumpEdge entryEdge,
                                                                   double now) {
    auto it = exitingByPetId.find(petId);
    if (it == exitingByPetId.end()) return std::nullopt;
    // Taken out before the erase destroys the entry. The pet still counts as in flight afterwards,
    // through the waiting map filled below.
    PendingExit exit = std::move(it->second);
    exitingByPetId.erase(it);
    // The payload's constructor keeps y within the entry band.
    BumpHandoffPayload payload(handoffId, exit.pet, entryEdge, exit.y, exit.style);
    // The 1 counts the send the caller makes with the returned payload. The id must not belong to
    // another waiting handoff, as insert_or_assign would replace that entry.
    awaitingAckByHandoffId.insert_or_assign(handoffId, AwaitingAck{payload, exit.exitEdge, 1, now});
    return payload;
}

std::optional<BumpHandoffEvent> BumpHandoffMachine::receiveAck(std::string_view handoffId) {
    auto it = awaitingAckByHandoffId.find(handoffId);
    if (it == awaitingAckByHandoffId.end()) return std::nullopt;
    // Taken before the erase, because the entry owns the string.
    std::string petId = it->second.payload.pet.petId;
    awaitingAckByHandoffId.erase(it);
    return BumpHandoffEvent::HandoffConfirmed{std::move(petId)};
}

std::vector<BumpHandoffEvent> BumpHandoffMachine::receive(const BumpHandoffPayload& payload, double now) {
    // Every handoff is acknowledged, a repeat too: the first acknowledgement may be lost.
    std::vector<BumpHandoffEvent> events{BumpHandoffEvent::SendAck{payload.handoffId}};
    if (std::ranges::find(acceptedHandoffIds, payload.handoffId) != acceptedHandoffIds.end()) return events;

    // Remembered before the recall check, so a bounced handoff also counts as accepted and its
    // re-send yields only an acknowledgement. The 65th id pushes out the oldest.
    acceptedHandoffIds.push_back(payload.handoffId);
    while (acceptedHandoffIds.size() > maxAcceptedHandoffIds) acceptedHandoffIds.pop_front();

    auto recall = pendingIncomingRecalls.find(payload.pet.petId);
    // With the default 3 seconds, a recall noted at 10.0 bounces a pet arriving at 13.0 but not
    // one at 13.5. Bouncing uses the recall up.
    if (recall != pendingIncomingRecalls.end() && now - recall->second <= config.incomingRecallGraceSeconds) {
        pendingIncomingRecalls.erase(recall);
        events.emplace_back(
            BumpHandoffEvent::BounceIncomingPetImmediately{payload.pet, payload.entryEdge, payload.entryY});
        return events;
    }
    // An expired recall stays until the next tick drops it.
    events.emplace_back(
        BumpHandoffEvent::AcceptIncomingPet{payload.pet, payload.entryEdge, payload.entryY, payload.style});
    return events;
}

void BumpHandoffMachine::noteIncomingRecall(const std::string& petId, double now) {
    pendingIncomingRecalls.insert_or_assign(petId, now);
}

std::vector<BumpHandoffEvent> BumpHandoffMachine::tick(double now) {
    std::vector<BumpHandoffEvent> events;
    for (auto it = awaitingAckByHandoffId.begin(); it != awaitingAckByHandoffId.end();) {
        AwaitingAck& awaiting = it->second;
        // With the defaults, a handoff started at 0 is re-sent at 0.8 and 1.6, which makes three
        // attempts, and is given up at 2.4.
        if (now - awaiting.lastSentAt + kTimeSlackSeconds < config.ackTimeoutSeconds) {
            ++it;
            continue;
        }
        if (awaiting.attempts < config.maxRetries) {
            awaiting.attempts += 1;
            awaiting.lastSentAt = now;
            events.emplace_back(BumpHandoffEvent::SendHandoff{awaiting.payload});
            ++it;
            continue;
        }
        events.emplace_back(BumpHandoffEvent::HandoffFailedReturn{awaiting.payload.pet, awaiting.exitEdge,
                                                                  awaiting.payload.entryY});
        it = awaitingAckByHandoffId.erase(it);
    }
    std::erase_if(pendingIncomingRecalls,
                  [&](const auto& entry) { return now - entry.second > config.incomingRecallGraceSeconds; });
    return events;
}

std::vector<BumpHandoffEvent> BumpHandoffMachine::abandonAll() {
    std::vector<BumpHandoffEvent> events;
    for (const auto& [petId, exit] : exitingByPetId) {
        // No payload exists yet, so this y is the one given to beginExit; the waiting handoffs
        // below return the payload's entryY.
        events.emplace_back(BumpHandoffEvent::HandoffFailedReturn{exit.pet, exit.exitEdge, exit.y});
    }
    exitingByPetId.clear();
    for (const auto& [handoffId, awaiting] : awaitingAckByHandoffId) {
        events.emplace_back(
            BumpHandoffEvent::HandoffFailedReturn{awaiting.payload.pet, awaiting.exitEdge, awaiting.payload.entryY});
    }
    awaitingAckByHandoffId.clear();
    return events;
}

bool BumpHandoffMachine::acceptsRecall(const BumpPetSnapshot& pet, std::string_view senderSessionId,
                                       std::string_view localSessionId, std::string_view homePetId) {
    return senderSessionId != localSessionId && pet.petId != homePetId && pet.homeSessionId == senderSessionId;
}

}  // namespace nappaw
