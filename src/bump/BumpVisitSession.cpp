// The session itself: construction, the stages of the connection, incoming messages,
// distance samples, user requests, linking, separating, resetting, closing, friends and the
// order of work in each tick. Stage pets, beats and crossings live in their own files.
#include "bump/BumpVisitSession.hpp"

#include <algorithm>
#include <cmath>

#include "base/Text.hpp"
#include "bump/BumpPeerNegotiation.hpp"

namespace nappaw {
namespace {

using Stage = BumpConnectionStage::Case;

// Length of the session id's head that goes into the ids this session makes.
constexpr std::size_t kIdSessionPrefixCharacters = 6;
// How long the home pet looks toward the peer on a lookout during an approach.
constexpr double kApproachLookoutSeconds = 2.0;
// Stage limits of updateStageMetrics.
constexpr double kMinBodyWidth = 0.22;
constexpr double kMaxBodyWidth = 0.46;
// A reported speed at or below this is ignored and the earlier one stays. Anything above is
// clamped, so 0.06 is accepted and becomes 0.08.
constexpr double kMinAcceptedWalkSpeed = 0.05;
constexpr double kMinWalkSpeed = 0.08;
constexpr double kMaxWalkSpeed = 0.85;

}  // namespace

BumpVisitSession::BumpVisitSession(std::string localSessionId, BumpPetSnapshot homePet,
                                   std::optional<std::string> myFriendIdentityId, bool localUWBAvailable,
                                   BumpSessionConfig config, VisitBeats beats)
    : localSessionId_(std::move(localSessionId)),
      homePet_(std::move(homePet)),
      myFriendIdentityId_(std::move(myFriendIdentityId)),
      config_(config),
      beats_(std::move(beats)),
      distanceFilter_(BumpDistanceConfig{}, localUWBAvailable),
      handoffMachine_(BumpHandoffConfig{}),
      localUWBAvailable_(localUWBAvailable) {
    // The stage begins with the same layout that reset restores: one fresh home pet and no guest.
    localPets_.push_back(freshHomePet());
}

// --- Plumbing -------------------------------------------------------------------------

BumpSessionEffect BumpVisitSession::sendMessage(BumpMessage message) {
    // Raised before use, so every new envelope carries a higher number than the last. reset leaves
    // the counter alone, so numbering runs on into the next visit.
    seqCounter_ += 1;
    return BumpSessionEffect::send(
        BumpEnvelope{BumpVisitProtocol::version, seqCounter_, localSessionId_, std::move(message)});
}

// With prefix "friend", session id "ABCDEFGH" and a counter that has just reached 3, the id is
// "friend-ABCDEF-3". One counter serves all prefixes and survives reset, so later ids do not
// repeat earlier ones.
std::string BumpVisitSession::makeId(std::string_view prefix) {
    idCounter_ += 1;
    std::string id(prefix);
    id += '-';
    id += truncateGraphemes(localSessionId_, kIdSessionPrefixCharacters);
    id += '-';
    id += std::to_string(idCounter_);
    return id;
}

// The ids are put in sorted order so that both devices build the same text: sessions "A" and "B"
// give "bump-A-B" whichever side computes it.
std::string BumpVisitSession::meetSessionId(std::string_view peerSessionId) const {
    const std::string_view own = localSessionId_;
    const bool ownFirst = BumpPeerNegotiation::sessionIdSortsBefore(own, peerSessionId);
    std::string id = "bump-";
    id += ownFirst ? own : peerSessionId;
    id += '-';
    id += ownFirst ? peerSessionId : own;
    return id;
}

// Until a hello has arrived there is nobody to compare with, and this device counts as
// coordinator.
bool BumpVisitSession::isCoordinator() const {
    return !peerHello_ || BumpPeerNegotiation::isCoordinator(localSessionId_, peerHello_->sessionId);
}

// One side answers right and the other left, so two devices that link on their own already have
// facing edges.
BumpEdge BumpVisitSession::coordinatorEdge() const { return isCoordinator() ? BumpEdge::right : BumpEdge::left; }

std::string BumpVisitSession::peerPetTitle() const {
    return peerHello_ ? peerHello_->pet.nameStripText() : bumpDefaultPeerPetTitle();
}

std::optional<BumpApproachHaptic> BumpVisitSession::approachHaptic() const {
    return distanceFilter_.approachHaptic(stage_.kind == Stage::approaching);
}

// --- Host calls -----------------------------------------------------------------------

BumpSessionEffects BumpVisitSession::start(double now) {
    lastInteractionAt_ = now;
    // Only the hello goes out. The stage does not move until the peer's hello reaches handleHello.
    return {sendMessage(BumpHelloPayload{localSessionId_, homePet_, myFriendIdentityId_, distanceFilter_.uwbAvailable()})};
}

BumpSessionEffects BumpVisitSession::receive(const BumpEnvelope& envelope, double now) {
    // Comes before any state change, so an echo or another version does not even refresh
    // lastInteractionAt_.
    if (!bumpEnvelopeIsForReceiver(envelope, localSessionId_)) return {};
    const auto& message = envelope.message;
    if (const auto* hello = std::get_if<BumpHelloPayload>(&message)) {
        handleHello(*hello, now);
        return {};
    }
    if (const auto* link = std::get_if<BumpLinkPayload>(&message)) return handleLink(*link, now);
    if (const auto* handoff = std::get_if<BumpHandoffPayload>(&message)) return handleHandoff(*handoff, now);
    if (const auto* ack = std::get_if<BumpAckPayload>(&message)) return handleAck(ack->handoffId, now);
    if (const auto* beat = std::get_if<BumpBeatPayload>(&message))
        return handleBeat(*beat, envelope.senderSessionId, now);
    // The other five alternatives have returned by now, so only a bye is left.
    const auto& bye = std::get<BumpByePayload>(message);
    switch (bye.reason) {
        case BumpByeReason::separated:
            // The peer already knows, so no unlink is sent. peerHello_ stays, which lets the same
            // two devices link again without a new hello.
            return separate(false, now);
        case BumpByeReason::userClosed: {
            BumpSessionEffects effects;
            // separate has to run before reset, which wipes the edge and pets it works on. Its
            // effects are still returned, so the user notices the parting although the stage ends
            // up as searching.
            if (isLinked()) effects = separate(false, now);
            reset(now);
            return effects;
        }
    }
    return {};
}

void BumpVisitSession::handleHello(const BumpHelloPayload& hello, double now) {
    peerHello_ = hello;
    lastInteractionAt_ = now;
    // Both ends must support UWB; one side without it turns it off here too.
    distanceFilter_.setUWBAvailable(localUWBAvailable_ && hello.supportsUWB);
    pairCode_ = BumpPeerNegotiation::bumpPairCode(localSessionId_, hello.sessionId);
    // A confirmation lasts until reset, so a repeated hello in the same visit does not ask again.
    if (!BumpPeerNegotiation::needsPairCodeConfirmation(discoveredPeerCount_) || pairConfirmedByMe_) {
        stage_ = BumpConnectionStage::of(Stage::approaching);
    } else {
        stage_ = BumpConnectionStage::confirmingMultiPeer(*pairCode_, hello.pet.nameStripText());
    }
}

BumpSessionEffects BumpVisitSession::handleLink(const BumpLinkPayload& link, double now) {
    switch (link.state) {
        case BumpLinkState::unlinked:
            // Also drops an edge parked during confirmation; otherwise confirmPairCode would link
            // to a peer that has already let go.
            pendingPeerLinkEdge_.reset();
            return isLinked() ? separate(false, now) : BumpSessionEffects{};
        case BumpLinkState::linked:
            break;
    }
    // The peer names the edge on its own screen. Its right edge touches this device's left one, so
    // the value is flipped.
    const BumpEdge edge = opposite(link.senderEdge);
    switch (stage_.kind) {
        case Stage::searching:
        case Stage::approaching:
        case Stage::separated:
            return linkUp(edge, false, now);
        case Stage::linked:
            // Already linked, so only the edge moves and none of the linkUp effects repeat. A
            // peer's flipEdge arrives this way, as does its link message when both sides linked by
            // themselves.
            localEdge_ = edge;
            return {BumpSessionEffect::haptic(BumpHapticEvent::crossLand)};
        case Stage::confirmingMultiPeer:
            // The user has not confirmed the pair code yet, so the edge waits for confirmPairCode.
            pendingPeerLinkEdge_ = edge;
            return {};
    }
    return {};
}

void BumpVisitSession::rememberBeat(const std::string& beatId, double now) {
    // Only an unknown id needs room; refreshing a known one never pushes another out.
    if (!seenBeatIds_.contains(beatId) && seenBeatIds_.size() >= maxSeenBeatIds) {
        // Full: the oldest entry goes (the first in key order among equal times).
        const auto oldest = std::ranges::min_element(
            seenBeatIds_, [](const auto& a, const auto& b) { return a.second < b.second; });
        seenBeatIds_.erase(oldest);
    }
    seenBeatIds_.insert_or_assign(beatId, now);
}

BumpSessionEffects BumpVisitSession::handleBeat(const BumpBeatPayload& beat, std::string_view senderSessionId,
                                                double now) {
    // A repeat inside the window is dropped without renewing its time, so a steadily resent beat
    // is accepted again once the window counted from its first acceptance has passed.
    if (const auto seen = seenBeatIds_.find(beat.beatId);
        seen != seenBeatIds_.end() && now - seen->second <= config_.beatDedupWindowSeconds) {
        return {};
    }
    rememberBeat(beat.beatId, now);
    lastInteractionAt_ = now;
    switch (beat.kind) {
        case BumpBeatKind::noseboop:
            return noseBoop(false, now);
        case BumpBeatKind::recall:
            return handleRecallBeat(beat.petId, senderSessionId, now);
        case BumpBeatKind::friendRequest:
            // The newest request wins: one without a code clears an invite kept earlier.
            pendingFriendInviteFromPeer_ = beat.inviteCode;
            return {};
        case BumpBeatKind::friendAccept:
            // Shares its flag with markFriendAdded, so whichever comes first gives the haptic and
            // the tag, and the other does nothing until reset.
            if (friendAddedThisSession_) return {};
            friendAddedThisSession_ = true;
            pendingFriendInviteFromPeer_.reset();
            return {BumpSessionEffect::haptic(BumpHapticEvent::friendAdded), BumpSessionEffect::doneTag()};
    }
    return {};
}

BumpSessionEffects BumpVisitSession::confirmPairCode(double now) {
    if (stage_.kind != Stage::confirmingMultiPeer) return {};
    pairConfirmedByMe_ = true;
    stage_ = BumpConnectionStage::of(Stage::approaching);
    lastInteractionAt_ = now;
    // The peer may have linked while the code was on screen. Its parked edge is taken out and used
    // now, and the link is sent so that the peer learns this side has joined.
    if (const auto edge = std::exchange(pendingPeerLinkEdge_, std::nullopt)) return linkUp(*edge, true, now);
    return {};
}

BumpSessionEffects BumpVisitSession::updateDistance(std::optional<double> distanceMeters, double now) {
    // Samples count only once the peer is known and, by the switch below, while no pair code is
    // waiting, so distance alone cannot skip the confirmation.
    if (!peerHello_) return {};
    switch (stage_.kind) {
        case Stage::approaching:
        case Stage::linked:
        case Stage::separated:
            break;
        case Stage::searching:
        case Stage::confirmingMultiPeer:
            return {};
    }
    // Read before update, so the checks below compare the new tier with the link state that held
    // before this sample.
    const bool wasLinked = distanceFilter_.isLinked();
    const BumpProximityTier tier = distanceFilter_.update(distanceMeters, now);
    switch (tier.kind) {
        case BumpProximityTier::Kind::unavailable:
        case BumpProximityTier::Kind::far:
            return {};
        case BumpProximityTier::Kind::touch:
            // Both flags must be clear, because a link made by a message or by hand may already
            // stand; a touch then must not replay linkUp.
            if (!wasLinked && !isLinked()) return linkUp(coordinatorEdge(), true, now);
            return {};
        case BumpProximityTier::Kind::separated:
            // Either flag is enough to part, and the peer is told because this side noticed the
            // distance first.
            if (wasLinked || isLinked()) return separate(true, now);
            return {};
        case BumpProximityTier::Kind::approaching:
            break;
    }
    // A linked pair that drifts back only as far as the approaching tier stays linked.
    if (wasLinked) return {};
    // With the home pet away the stage stays separated, because the automatic return in tick
    // depends on that stage and on separatedAt_.
    if (stage_.kind == Stage::separated && !isHomePetAway_) {
        stage_ = BumpConnectionStage::of(Stage::approaching);
        didShowLookoutLine_ = false;
        separatedAt_.reset();
    }
    BumpSessionEffects effects;
    if (stage_.kind == Stage::approaching && tier.shouldLookout) {
        lookOut(coordinatorEdge(), now + kApproachLookoutSeconds);
        // The pose may repeat with later samples, but the line is said once per approach; coming
        // back from separated allows it again.
        if (!didShowLookoutLine_) {
            didShowLookoutLine_ = true;
            effects.push_back(BumpSessionEffect::paperLine(BumpSpeechLine::someoneNearby));
        }
    }
    return effects;
}

BumpSessionEffects BumpVisitSession::manualBump(double now) {
    if (!peerHello_ || stage_.kind == Stage::confirmingMultiPeer) return {};
    lastInteractionAt_ = now;
    // The same request means a nose boop when linked and a link when not, so a visit can start
    // without any distance sample.
    if (isLinked()) return noseBoop(true, now);
    return linkUp(coordinatorEdge(), true, now);
}

BumpSessionEffects BumpVisitSession::flipEdge(double now) {
    if (!isLinked() || !localEdge_) return {};
    // The peer mirrors what it receives: flipping right to left here sends left, and handleLink
    // over there settles on right.
    localEdge_ = opposite(*localEdge_);
    lastInteractionAt_ = now;
    return {sendMessage(BumpLinkPayload{*localEdge_, BumpLinkState::linked}),
            BumpSessionEffect::haptic(BumpHapticEvent::crossLand)};
}

BumpSessionEffects BumpVisitSession::linkUp(BumpEdge edge, bool sendLink, double now) {
    // A home pet still marked away from an earlier link is brought back before the new one begins.
    // One in flight is left to the handoff machine.
    if (isHomePetAway_ && !handoffMachine_.isPetInFlight(homePet_.petId)) placeHomePetBack(edge, now);
    localEdge_ = edge;
    lastBrokenEdge_.reset();
    separatedAt_.reset();
    pendingPeerLinkEdge_.reset();
    stage_ = BumpConnectionStage::of(Stage::linked);
    // Links made by a message, by hand or after a confirmation do not start in the filter, so it
    // has to be told.
    distanceFilter_.setLinked(true);
    lastInteractionAt_ = now;

    BumpSessionEffects effects;
    if (sendLink) effects.push_back(sendMessage(BumpLinkPayload{edge, BumpLinkState::linked}));
    effects.push_back(BumpSessionEffect::haptic(BumpHapticEvent::linkSnap));
    effects.push_back(BumpSessionEffect::doneTag());
    takeLinkPose(edge, now);
    effects.push_back(BumpSessionEffect::noseMark(edge));
    // A link message is accepted while searching, before any hello, and then there is no name to
    // show and no friend to record.
    if (peerHello_) {
        effects.push_back(BumpSessionEffect::nameStrip(peerHello_->pet.nameStripText()));
        effects.push_back(BumpSessionEffect::paperLine(BumpSpeechLine::firstNoseBoop));
        const auto& friendId = peerHello_->friendIdentityId;
        // Recorded once per visit, even when the pair separates and links again. Without a friend
        // id the flag stays clear, so a later linkUp can still record the meeting.
        if (!didRecordMeet_ && friendId && !friendId->empty()) {
            didRecordMeet_ = true;
            effects.push_back(BumpSessionEffect::friendMeet(*friendId, meetSessionId(peerHello_->sessionId)));
        }
    }
    return effects;
}

BumpSessionEffects BumpVisitSession::separate(bool sendUnlink, double now) {
    // Saved before it is cleared, because the automatic return in tick later brings the pet back
    // through this edge.
    lastBrokenEdge_ = localEdge_;
    localEdge_.reset();
    stage_ = BumpConnectionStage::of(Stage::separated);
    separatedAt_ = now;
    distanceFilter_.setLinked(false);

    // Right stands in when no edge was set.
    const BumpEdge brokenEdge = lastBrokenEdge_.value_or(BumpEdge::right);
    BumpSessionEffects effects;
    if (sendUnlink) effects.push_back(sendMessage(BumpLinkPayload{brokenEdge, BumpLinkState::unlinked}));
    effects.push_back(BumpSessionEffect::haptic(BumpHapticEvent::separated));
    effects.push_back(BumpSessionEffect::paperLine(BumpSpeechLine::driftedApart));
    // Open handoffs are settled before guests are removed and isHomePetAway_ is read, so whatever
    // their events change is already counted below.
    for (const auto& event : handoffMachine_.abandonAll()) {
        auto more = applyHandoffEvent(event, now);
        effects.insert(effects.end(), more.begin(), more.end());
    }
    // Guests vanish at once instead of walking out; only the pet with the home id may stay.
    std::erase_if(localPets_, [&](const BumpStagePet& pet) { return pet.petId() != homePet_.petId; });
    if (!isHomePetAway_) {
        auto more = takeSeparationPose(brokenEdge, now);
        effects.insert(effects.end(), more.begin(), more.end());
    }
    return effects;
}

// Forgets the peer but not the session: the counters, stage metrics, discovered peer count and
// local UWB setting stay. handoffMachine_ is not touched here; separate and close empty it through
// abandonAll.
void BumpVisitSession::reset(double now) {
    peerHello_.reset();
    localEdge_.reset();
    lastBrokenEdge_.reset();
    pairCode_.reset();
    pendingPeerLinkEdge_.reset();
    pendingFriendInviteFromPeer_.reset();
    separatedAt_.reset();
    pairConfirmedByMe_ = false;
    didRecordMeet_ = false;
    friendAddedThisSession_ = false;
    didShowLookoutLine_ = false;
    pendingRecallAfterAck_ = false;
    isHomePetAway_ = false;
    lastInteractionAt_ = now;
    seenBeatIds_.clear();
    distanceFilter_.reset();
    // handleHello may have turned this off for a peer without UWB. With that peer forgotten, only
    // the local setting counts.
    distanceFilter_.setUWBAvailable(localUWBAvailable_);
    stage_ = BumpConnectionStage::of(Stage::searching);
    localPets_ = {freshHomePet()};
}

BumpSessionEffects BumpVisitSession::close(BumpByeReason reason, double now) {
    BumpSessionEffects effects;
    // Must come before reset, which clears peerHello_. With no peer heard from, nothing is sent.
    // The events of abandoned handoffs are dropped because reset rebuilds the stage anyway.
    if (peerHello_) effects.push_back(sendMessage(BumpByePayload{reason}));
    (void)handoffMachine_.abandonAll();
    reset(now);
    return effects;
}

BumpSessionEffects BumpVisitSession::peerLost(double now) {
    BumpSessionEffects effects;
    // Ends the visit just as a userClosed bye does, and sends nothing to the lost peer.
    if (isLinked()) effects = separate(false, now);
    reset(now);
    return effects;
}

BumpSessionEffects BumpVisitSession::sendFriendRequest(std::string inviteCode, double now) {
    // Needs a known peer, and stops once a friend has been added in this visit.
    if (!peerHello_ || friendAddedThisSession_) return {};
    lastInteractionAt_ = now;
    return {sendMessage(BumpBeatPayload{makeId("friend"), BumpBeatKind::friendRequest, std::nullopt,
                                        std::move(inviteCode)})};
}

// The local counterpart of a friendAccept beat; it sends nothing to the peer.
BumpSessionEffects BumpVisitSession::markFriendAdded() {
    if (friendAddedThisSession_) return {};
    friendAddedThisSession_ = true;
    pendingFriendInviteFromPeer_.reset();
    return {BumpSessionEffect::haptic(BumpHapticEvent::friendAdded), BumpSessionEffect::doneTag()};
}

// Negative counts become 0. The count is consulted when a hello arrives, so changing it leaves the
// current stage alone.
void BumpVisitSession::setDiscoveredPeerCount(std::int64_t count) { discoveredPeerCount_ = std::max<std::int64_t>(count, 0); }

void BumpVisitSession::setLocalUWBAvailable(bool available) {
    localUWBAvailable_ = available;
    // A peer not yet heard from counts as able to measure.
    const bool peerSupports = !peerHello_ || peerHello_->supportsUWB;
    distanceFilter_.setUWBAvailable(available && peerSupports);
}

void BumpVisitSession::updateStageMetrics(double petBodyNormalizedWidth,
                                          std::optional<double> walkSpeedNormalizedPerSec) {
    // NaN is handled apart because std::clamp would hand it straight back. Other widths are
    // clamped, so 0.5 becomes 0.46.
    config_.petBodyNormalizedWidth =
        std::isnan(petBodyNormalizedWidth) ? kMinBodyWidth : std::clamp(petBodyNormalizedWidth, kMinBodyWidth, kMaxBodyWidth);
    if (walkSpeedNormalizedPerSec && std::isfinite(*walkSpeedNormalizedPerSec) &&
        *walkSpeedNormalizedPerSec > kMinAcceptedWalkSpeed) {
        config_.walkSpeedNormalizedPerSec = std::clamp(*walkSpeedNormalizedPerSec, kMinWalkSpeed, kMaxWalkSpeed);
    }
}

BumpSessionEffects BumpVisitSession::tick(double dt, double now) {
    // A negative (or not-a-number) step would walk pets backwards or out of the stage.
    if (!(dt >= 0)) return {};
    // The order below matters: handoff timeouts, the automatic return, movement, spacing, then
    // beats, so each step works on the pets as the one before left them.
    BumpSessionEffects effects;
    const auto append = [&effects](BumpSessionEffects more) {
        effects.insert(effects.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    };

    for (const auto& event : handoffMachine_.tick(now)) append(applyHandoffEvent(event, now));

    // A home pet left on the other screen comes home by itself once, after a separation.
    if (stage_.kind == Stage::separated && isHomePetAway_ && separatedAt_ &&
        now - *separatedAt_ >= config_.autoReturnAfterSeparateSeconds) {
        placeHomePetBack(lastBrokenEdge_.value_or(BumpEdge::right), now);
        effects.push_back(BumpSessionEffect::haptic(BumpHapticEvent::recall));
        effects.push_back(BumpSessionEffect::paperLine(BumpSpeechLine::backToNest));
    }

    append(stepPets(dt, now));
    // Runs after movement so that it spaces the positions pets have reached in this tick.
    resolveSpacing();

    if (isLinked()) append(evaluateBeats(dt, now));

    // Uses the same limit as handleBeat: an id exactly as old as the window is kept and still
    // refused, and only an older one is forgotten.
    std::erase_if(seenBeatIds_, [&](const auto& entry) { return now - entry.second > config_.beatDedupWindowSeconds; });
    return effects;
}

}  // namespace nappaw
