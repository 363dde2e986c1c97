/*
 * Builds the two sides of a visit for tests: a real session with its protected state opened up,
 * and a peer that exists only as hand-made envelopes. A test feeds these envelopes to the session
 * with a time of its choice and gets back a list of effects. The readers then pick one kind of
 * effect from that list, in its order, so a test can ignore the rest. Greeting must come before
 * linking, and the helper that does both keeps that order.
 */
#pragma once
// Shared rig of the visit session tests: pets, a session whose stage the tests may arrange,
// envelopes from the peer and readers of the effects.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "bump/BumpVisitSession.hpp"

namespace nappaw::bumptest {

// The home session is a parameter because it decides whose pet this is: the session's own id makes
// a local pet, the peer's id a guest.
inline BumpPetSnapshot petOf(const std::string& petId, const std::string& homeSessionId,
                             const std::string& nickname = "小林", const std::string& name = "团子") {
    return BumpPetSnapshot(petId, homeSessionId, nickname, name, "builtin.77art");
}

// A session whose stage and clock-free state a test may arrange directly.
class SessionUnderTest : public BumpVisitSession {
public:
    // The pet's home is set to the session's own id. Both constructor arguments need that id, so
    // it is copied, not moved.
    explicit SessionUnderTest(std::string sessionId = "a", std::string petId = "pet-a", bool uwb = false,
                              BumpSessionConfig config = {}, VisitBeats beats = defaultVisitBeats())
        : BumpVisitSession(sessionId, petOf(petId, sessionId), std::nullopt, uwb, config, std::move(beats)) {}
    // Takes a finished pet and a friend id for tests that care about them; configuration and beats
    // stay at the base class's defaults.
    SessionUnderTest(std::string sessionId, BumpPetSnapshot homePet, std::optional<std::string> friendId, bool uwb)
        : BumpVisitSession(std::move(sessionId), std::move(homePet), std::move(friendId), uwb) {}

    using BumpVisitSession::handoffMachine_;
    using BumpVisitSession::isHomePetAway_;
    using BumpVisitSession::lastInteractionAt_;
    using BumpVisitSession::localPets_;
    using BumpVisitSession::makeId;
    using BumpVisitSession::meetSessionId;
    using BumpVisitSession::coordinatorEdge;

    // Seq numbers of envelopes the fake peer sends.
    std::int64_t peerSeq = 0;
};

// The sequence number does not advance by itself, so a test that sends several envelopes numbers
// them.
inline BumpEnvelope envelopeFrom(const std::string& sender, BumpMessage message, std::int64_t seq = 1) {
    return BumpEnvelope{BumpVisitProtocol::version, seq, sender, std::move(message)};
}

// Nickname and pet name differ from the local pet's defaults, so a mix-up of guest and host shows
// in the texts.
inline BumpHelloPayload helloFrom(const std::string& sessionId, const std::string& petId,
                                  std::optional<std::string> friendId = std::nullopt, bool uwb = false) {
    return BumpHelloPayload{sessionId, petOf(petId, sessionId, "阿青", "豆包"), std::move(friendId), uwb};
}

// The session greeted by peer "b" and linked at its right edge (the peer reports its left).
inline void greetAndLink(SessionUnderTest& session, double now = 0, const std::string& peer = "b",
                         const std::string& peerPet = "pet-b") {
    // The effects of both calls are dropped, so a test that wants to check the greeting or the
    // link must send the envelopes itself.
    session.receive(envelopeFrom(peer, helloFrom(peer, peerPet)), now);
    session.receive(envelopeFrom(peer, BumpLinkPayload{BumpEdge::left, BumpLinkState::linked}, 2), now);
}

inline std::vector<std::string> linesOf(const BumpSessionEffects& effects) {
    std::vector<std::string> lines;
    for (const auto& effect : effects) {
        if (const auto* line = effect.as<BumpSessionEffect::ShowPaperLine>()) lines.push_back(line->line);
    }
    return lines;
}

// Envelopes are copied out, so the result may outlive the effects it was read from.
inline std::vector<BumpEnvelope> sentOf(const BumpSessionEffects& effects) {
    std::vector<BumpEnvelope> sent;
    for (const auto& effect : effects) {
        if (const auto* send = effect.as<BumpSessionEffect::Send>()) sent.push_back(send->envelope);
    }
    return sent;
}

// Name the payload type to get just those messages, as in sentPayloads<BumpAckPayload>(effects).
// The result is empty if none was sent, so check its size before reading an element.
template <class Payload>
std::vector<Payload> sentPayloads(const BumpSessionEffects& effects) {
    std::vector<Payload> payloads;
    for (const auto& envelope : sentOf(effects)) {
        if (const auto* payload = std::get_if<Payload>(&envelope.message)) payloads.push_back(*payload);
    }
    return payloads;
}

inline std::vector<BumpHapticEvent> hapticsOf(const BumpSessionEffects& effects) {
    std::vector<BumpHapticEvent> haptics;
    for (const auto& effect : effects) {
        if (const auto* haptic = effect.as<BumpSessionEffect::Haptic>()) haptics.push_back(haptic->event);
    }
    return haptics;
}

// Tells only whether a strip was shown, not how often or with what text.
inline bool hasNameStrip(const BumpSessionEffects& effects) {
    for (const auto& effect : effects) {
        if (effect.as<BumpSessionEffect::ShowNameStrip>()) return true;
    }
    return false;
}

}  // namespace nappaw::bumptest
