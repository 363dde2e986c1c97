#pragma once
// What one device of the account tells the others on the same network: its id, the
// shared pet's state, the events of the change and when the message was made. Its JSON
// is the body of one sealed frame of the LAN peer.
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/JsonRead.hpp"
#include "presence/PetEvent.hpp"
#include "presence/PetState.hpp"
#include "presence/PresenceDate.hpp"
#include "presence/PresenceJson.hpp"

namespace nappaw {

struct PresenceLANMessage {
    std::string senderDeviceId;
    PetState state;
    std::vector<PetEvent> events;
    PresenceDate sentAt;

    friend bool operator==(const PresenceLANMessage&, const PresenceLANMessage&) = default;
};

// The compact JSON: "senderDeviceId", "state", "events", "sentAt", in that order, dates
// as whole milliseconds.
std::expected<std::string, PresenceEncodeError> encodePresenceLANMessage(const PresenceLANMessage& message) noexcept;

// Reading a peer's message never throws. All four keys are required; unknown keys are
// ignored; events of kinds this build does not know are skipped, as in every event list.
using PresenceLANDecodeError = std::variant<JsonParseError, PresenceDecodeError>;
std::expected<PresenceLANMessage, PresenceLANDecodeError> decodePresenceLANMessage(std::string_view json) noexcept;

}  // namespace nappaw
