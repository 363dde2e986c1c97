// Pets crossing to the peer's screen and back: sending a pet across, completing its exit,
// the handoff machine's events as stage changes, arrivals making room, failed crossings
// returning, and calling the home pet back. Also the beats' actions and taps.
#include <algorithm>
#include <cmath>

#include "bump/BumpVisitSession.hpp"

namespace nappaw {
namespace {

using Motion = BumpPetMotion::Case;
using Stage = BumpConnectionStage::Case;

// Where a pet heads to leave the screen, and where an arriving or returning pet starts.
constexpr double kExitTargetLeftX = -0.06;
constexpr double kExitTargetRightX = 1.06;
constexpr double kEntryLeftX = -0.04;
constexpr double kEntryRightX = 1.04;
// Entering times.
constexpr double kArrivalEnterSeconds = 0.4;
constexpr double kFailedReturnEnterSeconds = 0.6;
constexpr double kHomeBackEnterSeconds = 0.65;
// Where a pet that failed to cross walks to when another pet is on the stage.
constexpr double kFailedReturnRightX = 0.72;
constexpr double kFailedReturnLeftX = 0.28;
// Landing beside another pet.
constexpr double kLandingOffsetShare = 0.52;
constexpr double kLandingLeftMaxX = 0.32;
constexpr double kLandingLeftMinX = 0.2;
constexpr double kLandingRightMinX = 0.68;
constexpr double kLandingRightMaxX = 0.8;
constexpr double kPushAsideShare = 1.04;
constexpr double kPushedRightMinX = 0.68;
constexpr double kPushedRightMaxX = 0.82;
constexpr double kPushedLeftMaxX = 0.32;
constexpr double kPushedLeftMinX = 0.18;
// A pet this close to the middle in x just stands when it turns back.
constexpr double kTurnBackStandDistance = 0.02;

// The added effects go at the end in their own order, since the host applies effects in sequence.
void appendCrossingEffects(BumpSessionEffects& effects, BumpSessionEffects more) {
    effects.insert(effects.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Turns a pet back toward the middle of the stage at height y.
void turnBackToMiddle(BumpStagePet& pet) {
    // Only x is retargeted; targetY stays as the caller left it, which is why recallHomePet sets
    // it just before calling this.
    pet.targetX = BumpStage::middleX;
    pet.facingRight = pet.x <= BumpStage::middleX;
    // A pet 0.01 from the middle just stands, while one 0.05 away walks there.
    pet.motion = std::abs(pet.x - BumpStage::middleX) > kTurnBackStandDistance ? BumpPetMotion::walking()
                                                                                 : BumpPetMotion::idle();
}

}  // namespace

// Works only while linked. The edge defaults to the linked one and the pet to the home pet; the
// walk itself, and any refusal, is left to startCrossToPeer.
BumpSessionEffects BumpVisitSession::sendPetAcross(std::optional<std::string> petId, std::optional<BumpEdge> edge,
                                                   double now) {
    if (!isLinked()) return {};
    BumpSessionEffects effects;
    BumpEdge crossEdge = BumpEdge::right;
    if (!edge) {
        if (!localEdge_) return {};
        crossEdge = *localEdge_;
    } else {
        crossEdge = *edge;
        // Choosing another edge moves the link there as well. The peer gets the link message
        // before any handoff, and completeExit later works out the entry edge from localEdge_, so
        // both must change before the pet sets off.
        if (localEdge_ != crossEdge) {
            localEdge_ = crossEdge;
            effects.push_back(sendMessage(BumpLinkPayload{crossEdge, BumpLinkState::linked}));
        }
    }
    std::optional<std::size_t> index;
    if (petId) {
        index = indexOfPet(*petId);
    } else {
        index = homePetIndex();
        // With the home pet off the stage, the first pet here goes instead, for example a guest.
        if (!index && !localPets_.empty()) index = 0;
    }
    // The link message may already be in effects, so an unknown pet id still returns it rather
    // than an empty list.
    if (!index) return effects;
    // The id is copied, so the view passed on does not depend on the list entry.
    const std::string crossingId = localPets_[*index].petId();
    appendCrossingEffects(effects, startCrossToPeer(crossingId, crossEdge, now));
    return effects;
}

// Starts the walk out; nothing is sent to the peer yet. The pet stays in localPets_ while movePet
// walks it to the edge and completeExit hands it over, and it leaves the list only when the
// handoff is confirmed.
BumpSessionEffects BumpVisitSession::startCrossToPeer(std::string_view petId, BumpEdge edge, double now) {
    const auto index = indexOfPet(petId);
    if (!index) return {};
    BumpStagePet& pet = localPets_[*index];
    // A pet that is down has to wake first. The exit travels with it as a follow-up, and
    // finishWake calls this method again once the pet is up.
    if (pet.motion.isDown()) return wakePetAt(*index, BumpWakeFollowUp::exit(edge), now);
    // The machine registers the exit before the pet changes, so a refused exit leaves the pet's
    // motion and target as they were.
    if (!handoffMachine_.beginExit(pet.snapshot, edge, pet.y, BumpCrossStyle::walk)) return {};
    pet.motion = BumpPetMotion::exiting(edge);
    pet.facingRight = edge == BumpEdge::right;
    // The target lies outside the visible range of 0 to 1, so the pet walks fully off the screen
    // instead of stopping at its border.
    pet.targetX = edge == BumpEdge::right ? kExitTargetRightX : kExitTargetLeftX;
    // Keeping the present height makes the pet walk straight out unless another pet is in its way.
    pet.targetY = pet.y;
    if (pet.petId() == homePet_.petId) return {BumpSessionEffect::paperLine(BumpSpeechLine::goingOver)};
    return {};
}

// Runs from movePet on each step the exiting pet spends beyond the exit line, so it has to cope
// with repeated calls: once startHandoff returns no payload, nothing more is sent.
BumpSessionEffects BumpVisitSession::completeExit(std::size_t index, double now) {
    if (!localEdge_) return {};
    // The counter advances even when the exit was already handed over.
    const std::string handoffId = makeId("handoff");
    // The screens touch at the linked edge, so the peer sees the pet enter at the opposite one:
    // out through the right edge here means in through the left edge there.
    const auto payload =
        handoffMachine_.startHandoff(localPets_[index].petId(), handoffId, opposite(*localEdge_), now);
    if (!payload) return {};
    return {sendMessage(*payload)};
}

BumpSessionEffects BumpVisitSession::handleHandoff(const BumpHandoffPayload& payload, double now) {
    // A third pet has no room here: it is neither shown nor acknowledged, so the sender's
    // crossing times out and the pet returns home there.
    const auto others = std::ranges::count_if(
        localPets_, [&](const BumpStagePet& pet) { return pet.petId() != payload.pet.petId; });
    // Pets with the arriving id are left out of the count, so a repeated handoff for a pet already
    // here still reaches the machine. With the home pet and one guest on stage, a pet with a third
    // id finds two others and is dropped.
    if (static_cast<std::size_t>(others) >= maxStagePets) return {};
    BumpSessionEffects effects;
    // One payload can yield several events; their effects keep the order in which the machine gave
    // them.
    for (const auto& event : handoffMachine_.receive(payload, now)) appendCrossingEffects(effects, applyHandoffEvent(event, now));
    return effects;
}

// An acknowledgement the machine does not match to a crossing changes nothing and yields no
// effects.
BumpSessionEffects BumpVisitSession::handleAck(const std::string& handoffId, double now) {
    const auto confirmed = handoffMachine_.receiveAck(handoffId);
    return confirmed ? applyHandoffEvent(*confirmed, now) : BumpSessionEffects{};
}

// Translates each machine event into a stage change, a message or both. The machine tracks the
// crossing, while this method and its helpers change localPets_ and isHomePetAway_.
BumpSessionEffects BumpVisitSession::applyHandoffEvent(const BumpHandoffEvent& event, double now) {
    if (const auto* resend = event.as<BumpHandoffEvent::SendHandoff>()) return {sendMessage(resend->payload)};
    if (const auto* ack = event.as<BumpHandoffEvent::SendAck>()) return {sendMessage(BumpAckPayload{ack->handoffId})};
    if (const auto* confirmed = event.as<BumpHandoffEvent::HandoffConfirmed>()) {
        // The pet is taken off the stage only now that the peer has confirmed it. Until this point
        // it is still in the list and can be turned back if the crossing fails.
        removePets(confirmed->petId);
        if (confirmed->petId != homePet_.petId) return {};
        // This has to be set before the delayed recall below, because recallHomePet returns
        // without effects when the home pet does not count as away.
        isHomePetAway_ = true;
        // Reading the flag also clears it, so one early recall leads to one recall message and
        // does not carry over to a later crossing.
        if (!std::exchange(pendingRecallAfterAck_, false)) return {};
        return recallHomePet(now);
    }
    if (const auto* failed = event.as<BumpHandoffEvent::HandoffFailedReturn>()) {
        returnFailedCrossing(*failed, now);
        return {};
    }
    if (const auto* arrival = event.as<BumpHandoffEvent::AcceptIncomingPet>()) return acceptIncomingPet(*arrival, now);
    // The remaining kind is taken without a test; std::get throws if a newly added event kind gets
    // this far, so a new kind needs its own branch above.
    const auto& bounce = std::get<BumpHandoffEvent::BounceIncomingPetImmediately>(event.value);
    if (!localEdge_) return {};
    // Sent straight back without appearing; no acknowledgement is awaited for it.
    return {sendMessage(BumpHandoffPayload{makeId("bounce"), bounce.pet, opposite(*localEdge_), bounce.y,
                                           BumpCrossStyle::walk})};
}

// Brings back a pet whose crossing failed. If it is still listed it turns around where it is;
// otherwise it is rebuilt from the event's snapshot and walks in from the edge it left by.
void BumpVisitSession::returnFailedCrossing(const BumpHandoffEvent::HandoffFailedReturn& failed, double now) {
    if (const auto index = indexOfPet(failed.pet.petId)) {
        turnBackToMiddle(localPets_[*index]);
    } else {
        // Read before the pet is added, since it decides whether the middle is free.
        const bool stageWasEmpty = localPets_.empty();
        BumpStagePet pet = BumpStagePet::at(failed.pet, failed.edge == BumpEdge::right ? kEntryRightX : kEntryLeftX,
                                            failed.y);
        // An empty stage gives the pet the middle. Otherwise it stops on the side it came from,
        // 0.72 for the right edge and 0.28 for the left, which leaves room for the pet already
        // there.
        pet.targetX = stageWasEmpty ? BumpStage::middleX
                                    : (failed.edge == BumpEdge::right ? kFailedReturnRightX : kFailedReturnLeftX);
        pet.facingRight = failed.edge == BumpEdge::left;
        pet.motion = BumpPetMotion::entering(failed.edge);
        pet.motionUntil = now + kFailedReturnEnterSeconds;
        localPets_.push_back(std::move(pet));
    }
    if (failed.pet.petId == homePet_.petId) isHomePetAway_ = false;
}

// Puts an arriving pet on the stage in three steps: choose a landing spot, send pets that are too
// close aside, then add the pet just outside its entry edge to walk in.
BumpSessionEffects BumpVisitSession::acceptIncomingPet(const BumpHandoffEvent::AcceptIncomingPet& arrival,
                                                       double now) {
    const std::string& petId = arrival.pet.petId;
    const bool fromLeft = arrival.entryEdge == BumpEdge::left;
    // The peer's entry height lands inside the band pets walk in; outside it the pet could
    // never reach its target and would stay entering for good.
    const double entryY = std::clamp(arrival.entryY, BumpStage::walkMinY, BumpStage::walkMaxY);
    // With the default config this is 0.32 * 1.28 = 0.4096.
    const double space = config_.petBodyNormalizedWidth * config_.personalSpaceBodies;

    // An entry with the arriving id does not count as company, because it is replaced further
    // down.
    const bool alone = std::ranges::none_of(localPets_, [&](const BumpStagePet& pet) { return pet.petId() != petId; });
    double landingX = BumpStage::middleX;
    if (!alone) {
        // With the default space and a middle of 0.5, the offset is about 0.213, so a pet from the
        // left lands near 0.287. The limits keep landings within 0.2 to 0.32 on the left and 0.68
        // to 0.8 on the right for other configs.
        const double offset = kLandingOffsetShare * space;
        landingX = fromLeft ? std::max(std::min(BumpStage::middleX - offset, kLandingLeftMaxX), kLandingLeftMinX)
                            : std::min(std::max(BumpStage::middleX + offset, kLandingRightMinX), kLandingRightMaxX);
        for (auto& pet : localPets_) {
            // Only a pet closer in x to the landing spot than one personal space has to move;
            // others keep what they are doing.
            if (pet.petId() == petId || std::abs(pet.x - landingX) >= space) continue;
            // For a landing at 0.287, a pet standing at 0.5 is sent to 0.287 + 1.04 * 0.4096,
            // about 0.713. The factor slightly above 1 leaves a little more than the personal
            // space, and the limits keep the pet from being pushed off the stage.
            pet.targetX = fromLeft ? std::min(std::max(landingX + kPushAsideShare * space, kPushedRightMinX),
                                              kPushedRightMaxX)
                                   : std::max(std::min(landingX - kPushAsideShare * space, kPushedLeftMaxX),
                                              kPushedLeftMinX);
            pet.targetY = entryY;
            pet.facingRight = pet.targetX >= pet.x;
            pet.motion = BumpPetMotion::walking();
        }
    }

    // Removing an older entry with this id first keeps one entry per pet when the same pet arrives
    // again.
    removePets(petId);
    BumpStagePet pet = BumpStagePet::at(arrival.pet, fromLeft ? kEntryLeftX : kEntryRightX, entryY);
    pet.targetX = landingX;
    pet.facingRight = fromLeft;
    pet.motion = BumpPetMotion::entering(arrival.entryEdge);
    // stepPets does not read this time for an entering pet; the entry ends when movePet finds it
    // close enough to its target.
    pet.motionUntil = now + kArrivalEnterSeconds;
    localPets_.push_back(std::move(pet));

    if (petId == homePet_.petId) isHomePetAway_ = false;
    // An arrival counts as an interaction, so the idle time handed to the beats starts again from
    // zero.
    lastInteractionAt_ = now;

    BumpSessionEffects effects{BumpSessionEffect::haptic(BumpHapticEvent::crossLand)};
    // The home session in the snapshot tells a returning pet from a visitor: our own pet gets the
    // return line, while a guest is introduced by its name strip before its line.
    if (arrival.pet.homeSessionId == localSessionId_) {
        effects.push_back(BumpSessionEffect::paperLine(BumpSpeechLine::cameBack));
    } else {
        effects.push_back(BumpSessionEffect::nameStrip(arrival.pet.nameStripText()));
        effects.push_back(BumpSessionEffect::paperLine(BumpSpeechLine::guestArrived));
    }
    return effects;
}

// Brings the home pet back without involving the peer, building it from the snapshot this session
// holds. Any listed copy is removed first, so the pet cannot appear twice.
void BumpVisitSession::placeHomePetBack(BumpEdge entryEdge, double now) {
    isHomePetAway_ = false;
    removePets(homePet_.petId);
    BumpStagePet pet = BumpStagePet::at(homePet_, entryEdge == BumpEdge::right ? kEntryRightX : kEntryLeftX,
                                        BumpStage::restingY);
    pet.targetX = BumpStage::middleX;
    pet.facingRight = entryEdge == BumpEdge::left;
    pet.motion = BumpPetMotion::entering(entryEdge);
    pet.motionUntil = now + kHomeBackEnterSeconds;
    localPets_.push_back(std::move(pet));
}

// Handles the home pet by how far its crossing has got: walking out, handed over but unconfirmed,
// or away. The first two must be checked before isHomePetAway_, which is set only on confirmation
// and would end the call too early.
BumpSessionEffects BumpVisitSession::recallHomePet(double now) {
    lastInteractionAt_ = now;
    const std::string& homeId = homePet_.petId;

    // Still walking out: turn back before anything was handed over.
    if (const auto exit = handoffMachine_.exitingByPetId.find(homeId); exit != handoffMachine_.exitingByPetId.end()) {
        // The height is read before the erase, which invalidates the iterator.
        const double exitY = exit->second.y;
        // Dropping the exit together with the turn keeps the machine and the stage in step, so the
        // pet is no longer registered as leaving.
        handoffMachine_.exitingByPetId.erase(exit);
        if (const auto index = homePetIndex()) {
            BumpStagePet& pet = localPets_[*index];
            pet.targetY = exitY;
            turnBackToMiddle(pet);
        }
        isHomePetAway_ = false;
        return {BumpSessionEffect::haptic(BumpHapticEvent::recall), BumpSessionEffect::paperLine(BumpSpeechLine::cameBack)};
    }

    // Handed over, not yet acknowledged: recall again once the acknowledgement arrives.
    if (std::ranges::any_of(handoffMachine_.awaitingAckByHandoffId,
                            [&](const auto& entry) { return entry.second.payload.pet.petId == homeId; })) {
        // Nothing is sent now; applyHandoffEvent repeats the recall when the confirmation comes
        // in. The user still gets the haptic at once.
        pendingRecallAfterAck_ = true;
        return {BumpSessionEffect::haptic(BumpHapticEvent::recall)};
    }

    if (!isHomePetAway_) return {};

    BumpSessionEffects effects{BumpSessionEffect::haptic(BumpHapticEvent::recall)};
    // With no linked peer to ask, the pet is restored here. It enters from the edge of the last
    // broken link, else from the current edge, else from the right.
    if (!peerHello_ || !isLinked()) {
        placeHomePetBack(lastBrokenEdge_.value_or(localEdge_.value_or(BumpEdge::right)), now);
        effects.push_back(BumpSessionEffect::paperLine(BumpSpeechLine::backToNest));
        return effects;
    }
    // The pet stays marked as away after this message; the mark is cleared when it arrives in
    // acceptIncomingPet.
    effects.push_back(sendMessage(BumpBeatPayload{makeId("recall"), BumpBeatKind::recall, homeId, std::nullopt}));
    return effects;
}

// The peer asks for a pet back. Depending on its state here, the pet walks out, wakes up first, or
// has its recall noted for a handoff still on the way.
BumpSessionEffects BumpVisitSession::handleRecallBeat(const std::optional<std::string>& petId,
                                                      std::string_view senderSessionId, double now) {
    if (!petId) return {};
    const auto index = indexOfPet(*petId);
    if (!index) {
        // Not here yet: a crossing of it that arrives within the grace is sent straight back.
        handoffMachine_.noteIncomingRecall(*petId, now);
        return {};
    }
    if (!BumpHandoffMachine::acceptsRecall(localPets_[*index].snapshot, senderSessionId, localSessionId_,
                                           homePet_.petId)) {
        return {};
    }
    // Without a linked edge there is nowhere to walk out, so the pet simply leaves this stage and
    // no handoff is sent.
    if (!localEdge_) {
        removePets(*petId);
        return {};
    }
    const BumpEdge edge = *localEdge_;
    if (localPets_[*index].motion.isDown()) {
        // The recalled pet wakes with the exit as its follow-up and crosses once it is up. The
        // others wake to idle, so none sleeps on beside the empty place.
        BumpSessionEffects effects = wakePetAt(*index, BumpWakeFollowUp::exit(edge), now);
        for (std::size_t i = 0; i < localPets_.size(); ++i) {
            if (localPets_[i].petId() != *petId) appendCrossingEffects(effects, wakePetAt(i, BumpWakeFollowUp::idle(), now));
        }
        return effects;
    }
    (void)wakeAll(BumpWakeFollowUp::idle(), now);
    // Waking everyone first turns a pet on its way to snuggle back to idle, so the exit starts
    // from a settled pose.
    return startCrossToPeer(*petId, edge, now);
}

// --- Beats ------------------------------------------------------------------------------

BumpBeatContext BumpVisitSession::makeBeatContext(double now, double dt) const {
    // Time since the last interaction is held at zero or above, so a now earlier than that moment
    // does not give the beats a negative idle time.
    return BumpBeatContext{now,
                           dt,
                           localSessionId_,
                           homePet_.petId,
                           isCoordinator(),
                           localEdge_,
                           isLinked(),
                           std::max(now - lastInteractionAt_, 0.0),
                           localPets_};
}

BumpSessionEffects BumpVisitSession::applyBeatAction(const BumpBeatAction& action, double now) {
    switch (action.kind) {
        case BumpBeatAction::Case::triggerNoseBoop:
            return noseBoop(action.broadcast, now);
        case BumpBeatAction::Case::startCrossToPeer:
            if (!localEdge_) return {};
            // The action names only the pet; the edge is the one linked at this moment, and
            // without one the action is dropped.
            return startCrossToPeer(action.petId, *localEdge_, now);
        case BumpBeatAction::Case::enterSnuggleSleep:
            enterSnuggleSleep(now);
            return {};
    }
    return {};
}

BumpSessionEffects BumpVisitSession::evaluateBeats(double dt, double now) {
    // One snapshot for every beat of the tick, taken before any action is applied.
    const BumpBeatContext context = makeBeatContext(now, dt);
    BumpSessionEffects effects;
    for (const auto& beat : beats_) {
        if (!beat) continue;
        // Actions run at once, so a later one can meet a stage that an earlier one changed.
        // startCrossToPeer looks the pet up again by id and does nothing if it is gone.
        for (const auto& action : beat->evaluate(context)) appendCrossingEffects(effects, applyBeatAction(action, now));
    }
    return effects;
}

// A tap either wakes sleeping pets or goes to the beats, never both.
BumpSessionEffects BumpVisitSession::tapPet(std::string_view petId, double now) {
    lastInteractionAt_ = now;
    // When any pet is down, the tap is spent on waking all of them, whichever pet was touched, and
    // the beats are not asked.
    if (anyPetDown()) {
        BumpSessionEffects effects = wakeAll(BumpWakeFollowUp::idle(), now);
        effects.push_back(BumpSessionEffect::haptic(BumpHapticEvent::noseboop));
        effects.push_back(BumpSessionEffect::paperLine(BumpSpeechLine::wokeUp));
        return effects;
    }
    (void)wakeAll(BumpWakeFollowUp::idle(), now);
    // Built after the wake and the new interaction time, so the beats see the stage as it now
    // stands, with an idle time of zero and no elapsed step.
    const BumpBeatContext context = makeBeatContext(now, 0);
    BumpSessionEffects effects;
    for (const auto& beat : beats_) {
        if (!beat) continue;
        for (const auto& action : beat->onTap(petId, context)) appendCrossingEffects(effects, applyBeatAction(action, now));
    }
    return effects;
}

}  // namespace nappaw
