/*
 * Builds repeatable keys, states, events and messages, so a suite can compare what a peer received
 * with what was sent. Messages are assembled from the state and event builders, and nothing here
 * reads a clock or random source.
 */
#pragma once
// Identities and presence values shared by the LAN peer's suites.
#include <cstdint>
#include <string>

#include "crypto/Bytes.hpp"
#include "presence/PetEvent.hpp"
#include "presence/PetState.hpp"
#include "presence/lan/PresenceLANMessage.hpp"
#include "server/FriendsIdentity.hpp"

namespace nappaw::lan_testing {

// An identity from fixed raw keys: signing seed bytes first..first+31, box key bytes
// first+100..first+131.
inline FriendsIdentity identityFrom(std::uint8_t first) {
    Bytes seed(32), box(32);
    for (std::uint8_t i = 0; i < 32; ++i) {
        seed[i] = static_cast<std::uint8_t>(first + i);
        // The sum is an int, cut back to a byte: first = 50 gives 150..181, and a first above 124
        // wraps past 255.
        box[i] = static_cast<std::uint8_t>(first + 100 + i);
    }
    return FriendsIdentity{*Ed25519::PrivateKey::fromRaw(seed), *X25519::PrivateKey::fromRaw(box)};
}

// One device and one time stamp the place, skin and follow fields alike; a test that needs them to
// differ must change the result.
inline PetState stateAt(std::int64_t version, const std::string& by, double seconds) {
    PetState state;
    state.location = PetLocation::mac;
    state.holderDeviceId = by;
    state.version = version;
    state.updatedBy = by;
    state.updatedAt = PresenceDate::fromSeconds(seconds);
    state.activeSkinId = "cat";
    state.skinUpdatedAt = PresenceDate::fromSeconds(seconds);
    state.skinUpdatedBy = by;
    state.followUpdatedAt = PresenceDate::fromSeconds(seconds);
    state.followUpdatedBy = by;
    return state;
}

inline PetEvent eventAt(const std::string& id, std::int64_t millis, const std::string& device = "mac-a") {
    PetEvent event;
    event.id = id;
    event.type = PetEventType::moved;
    event.deviceId = device;
    event.at = PresenceDate::fromMillis(millis);
    return event;
}

inline PresenceLANMessage messageFrom(const std::string& sender, double sentAtSeconds = 1'765'000'000.5) {
    PresenceLANMessage message;
    message.senderDeviceId = sender;
    message.state = stateAt(4, sender, 1'765'000'000.0);
    // The same instant as the state's time, in milliseconds. Only sentAt follows the caller's
    // time, and the event id repeats in every message.
    message.events = {eventAt("e-1", 1'765'000'000'000, sender)};
    message.sentAt = PresenceDate::fromSeconds(sentAtSeconds);
    return message;
}

}  // namespace nappaw::lan_testing
