#pragma once
// The two inbox helpers that speak in presence values: when the account's phone was last
// active, and the event payload that records a friend's leftover note.
#include <optional>
#include <string_view>
#include <vector>

#include "presence/DeviceRegistry.hpp"
#include "presence/PetEvent.hpp"

namespace nappaw {

// The latest activity (seenAt, else lastActiveAt) of the iPhones in the list; nothing
// when there is none. A later date wins only when strictly later.
std::optional<PresenceDate> latestDeviceActivityDate(const std::vector<RegisteredDevice>& devices);

// A payload with only friendId, friendName and note set (name and note as leftoverNote).
PetEventPayload leftoverNotePayload(std::string_view friendID, std::string_view friendName,
                                    std::string_view text);

}  // namespace nappaw
